// The seek bar: position, duration and chapter marks; a click or drag asks for a seek, hovering
// reports the time under the mouse. GUI thread; told its state through setters.
#pragma once

#include <QWidget>

#include <vector>

namespace CorvelaneVideo {

class SeekSlider : public QWidget {
    Q_OBJECT

public:
    explicit SeekSlider(QWidget* parent = nullptr);

    void setDuration(double seconds);
    void setPosition(double seconds);
    void setMarks(const std::vector<double>& seconds);
    double secondsAt(int x) const;

    QSize sizeHint() const override;

signals:
    void seekRequested(double seconds);
    void hoverMoved(double seconds, int x);
    void hoverEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double duration_ = 0.0;
    double position_ = 0.0;
    std::vector<double> marks_;
    bool dragging_ = false;
};

}  // namespace CorvelaneVideo
