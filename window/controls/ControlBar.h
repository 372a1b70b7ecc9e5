// The bar under the picture: play and stop, previous and next, the seek bar with its times,
// volume and mute, the track, subtitle, speed and picture-format menus and full screen. GUI
// thread. It only emits requests; the window tells it its state through the setters, none of
// which emits a signal.
#pragma once

#include <QFrame>
#include <QPoint>
#include <QString>

class QLabel;
class QSlider;
class QToolButton;

namespace CorvelaneVideo {

class SeekSlider;

class ControlBar : public QFrame {
    Q_OBJECT

public:
    explicit ControlBar(QWidget* parent = nullptr);

    void setDuration(double seconds);
    void setPosition(double seconds);
    void setPlaying(bool playing);
    void setMuted(bool muted);
    void setVolume(float gain);
    void setSpeedText(const QString& text);
    void setSubtitlesActive(bool active);
    void setAudioTracksEnabled(bool enabled);
    void setNeighbours(bool hasPrevious, bool hasNext);
    void setFullScreen(bool fullScreen);
    void setFloating(bool floating);
    void endHover();

    SeekSlider* seekSlider() const { return seekSlider_; }

signals:
    void seekRequested(double seconds);
    void playPauseRequested();
    void stopRequested();
    void volumeChanged(float gain);
    void muteToggled();
    void audioTracksRequested();
    void subtitlesRequested();
    void speedRequested();
    void formatRequested();
    void previousRequested();
    void nextRequested();
    void fullscreenRequested();
    void previewHover(double seconds, QPoint onBar, QPoint onScreen);
    void previewEnded();

private:
    QToolButton* iconButton(int kind, const QString& tip);
    void refreshTimes();

    SeekSlider* seekSlider_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QLabel* durationLabel_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QToolButton* muteButton_ = nullptr;
    QToolButton* audioButton_ = nullptr;
    QToolButton* subtitleButton_ = nullptr;
    QToolButton* speedButton_ = nullptr;
    QToolButton* fullScreenButton_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    double duration_ = 0.0;
    double position_ = 0.0;
};

}  // namespace CorvelaneVideo
