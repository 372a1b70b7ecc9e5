// The small floating window above the seek bar that shows one preview picture with its time.
// GUI thread; a tool-tip window of the main window that never takes focus or mouse events.
// render is also the full-screen overlay's way to draw the same bubble.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace CorvelaneVideo {

class PreviewPopup : public QWidget {
    Q_OBJECT

public:
    static constexpr int popupWidth = 242;
    static constexpr int popupHeight = 137;

    explicit PreviewPopup(QWidget* parent = nullptr);
    ~PreviewPopup() override;

    // The bubble at device pixel ratio RATIO: the picture (a dark frame while it is null) and
    // the time label, in a rounded outline.
    static QImage render(const QImage& picture, const QString& time, double ratio);
    // Composes, then shows the bubble centred above ANCHOR (screen coordinates), on its screen.
    void showAt(const QImage& picture, const QString& time, const QPoint& anchor);

    // The same in two calls: the picture and text first, then the place.
    void setPreview(const QImage& picture, const QString& time);
    void showAt(const QPoint& anchor) { showAt(picture_, time_, anchor); }

    const QImage& composed() const { return composed_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage composed_;
    QImage picture_;
    QString time_;
};

}  // namespace CorvelaneVideo
