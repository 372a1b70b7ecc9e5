// The transport bar: the seek bar with the elapsed and remaining time above the buttons
// (previous, play/pause, stop, next, speed, subtitles, picture format, audio tracks, mute,
// volume, full screen). GUI thread. It only emits requests; its owner tells it the state through
// the setters, none of which emits a signal. It owns all its widgets.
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
    ~ControlBar() override;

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
    // The owner opens its menus next to these.
    QToolButton* speedButton() const { return speedButton_; }
    QToolButton* subtitlesButton() const { return subtitleButton_; }
    QToolButton* formatButton() const { return formatButton_; }
    QToolButton* audioTracksButton() const { return audioButton_; }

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
    QToolButton* makeToolButton(int kind, int iconSize, const QString& tip);
    void updateTimeLabels();

    SeekSlider* seekSlider_ = nullptr;
    QLabel* elapsedLabel_ = nullptr;
    QLabel* remainingLabel_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QToolButton* muteButton_ = nullptr;
    QToolButton* audioButton_ = nullptr;
    QToolButton* subtitleButton_ = nullptr;
    QToolButton* speedButton_ = nullptr;
    QToolButton* formatButton_ = nullptr;
    QToolButton* fullScreenButton_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    double duration_ = 0.0;
    double position_ = 0.0;
};

}  // namespace CorvelaneVideo
