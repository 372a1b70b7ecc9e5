// Small pictures of the open file along its timeline, made by a worker of their own for the
// seek bar's hover. GUI thread for every call; ready is emitted on the GUI thread.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

namespace CorvelaneVideo {

class TimelinePreviews : public QObject {
    Q_OBJECT

public:
    explicit TimelinePreviews(QObject* parent = nullptr);
    ~TimelinePreviews() override;

    // An empty path forgets the source.
    void setSource(const QString& path, double duration);
    // The picture nearest SECONDS, null while none is made.
    QImage previewAt(double seconds) const;

signals:
    void ready();

private:
    QString path_;
    double duration_ = 0.0;
};

}  // namespace CorvelaneVideo
