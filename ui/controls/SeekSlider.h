// The seek bar: a slider over the file's duration (values 0..10000) with chapter marks and a
// hover time bubble. A press and drag seeks once, at the release; hovering reports the time
// under the mouse. GUI thread; told its state through setters, none of which emits a signal.
#pragma once

#include <QSlider>

#include <vector>

namespace CorvelaneVideo {

class SeekSlider : public QSlider {
    Q_OBJECT

public:
    explicit SeekSlider(QWidget* parent = nullptr);
    ~SeekSlider() override;

    void setDuration(double seconds);
    void setPosition(double seconds);
    void setMarks(const std::vector<double>& seconds);
    double secondsAt(int x) const;

    double duration() const { return duration_; }
    bool dragging() const { return dragging_; }
    int hoverX() const { return hoverX_; }

signals:
    void seekRequested(double seconds);
    void hoverMoved(double seconds, int x);
    void hoverEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showSeconds(double seconds);
    void endHoverNow();
    void paintMarks(QPainter& painter) const;
    void paintBubble(QPainter& painter) const;

    double duration_ = 0.0;
    std::vector<double> marks_;
    bool dragging_ = false;
    int hoverX_ = -1;
};

}  // namespace CorvelaneVideo
