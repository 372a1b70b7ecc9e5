// The bubble above the seek bar that shows a preview picture and its time. GUI thread.
#pragma once

#include <QImage>
#include <QWidget>

namespace CorvelaneVideo {

class PreviewPopup : public QWidget {
    Q_OBJECT

public:
    explicit PreviewPopup(QWidget* parent = nullptr);

    void setPreview(const QImage& image, const QString& time);
    // Shows the bubble centred above GLOBALPOINT.
    void showAt(const QPoint& globalPoint);
};

}  // namespace CorvelaneVideo
