// A word-wrapping label that reports left clicks, for check rows whose text wraps. GUI thread.
#pragma once

#include <QLabel>

namespace CorvelaneVideo {

class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace CorvelaneVideo
