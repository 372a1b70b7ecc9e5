/*
 * Lays out the playback controls in two rows and translates between widget signals and the bar's
 * own request signals. User input flows outwards only: a click emits a request and leaves the
 * bar's look unchanged, until the window calls back through a setter such as setPlaying or
 * setMuted. The position and duration are kept here as well as in the seek slider, because the two
 * time labels are rebuilt from them. Icons are redrawn in the accent or text colour to show state.
 */
#include "window/controls/ControlBar.h"

#include "i18n/Translate.h"
#include "window/controls/SeekSlider.h"
#include "window/texts/TimeTexts.h"
#include "window/theme/Icons.h"
#include "window/theme/ThemeColors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace CorvelaneVideo {

ControlBar::ControlBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("controlBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 6, 14, 8);
    column->setSpacing(2);

    auto* seekRow = new QHBoxLayout;
    positionLabel_ = new QLabel(this);
    positionLabel_->setObjectName(QStringLiteral("timeLabel"));
    durationLabel_ = new QLabel(this);
    durationLabel_->setObjectName(QStringLiteral("timeLabel"));
    seekSlider_ = new SeekSlider(this);
    seekRow->addWidget(positionLabel_);
    // The stretch goes to the seek slider alone, so it takes the spare width while the labels keep
    // their natural size.
    seekRow->addWidget(seekSlider_, 1);
    seekRow->addWidget(durationLabel_);
    column->addLayout(seekRow);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    previousButton_ = iconButton(Previous, translateUi(QStringLiteral("There is no previous file")));
    playButton_ = iconButton(Play, translateUi(QStringLiteral("Play (Space)")));
    QToolButton* stopButton = iconButton(Stop, translateUi(QStringLiteral("Stop")));
    nextButton_ = iconButton(Next, translateUi(QStringLiteral("There is no next file")));
    muteButton_ = iconButton(Volume, translateUi(QStringLiteral("Mute (M)")));
    volumeSlider_ = new QSlider(Qt::Horizontal, this);
    volumeSlider_->setRange(0, 100);
    volumeSlider_->setFixedWidth(96);
    // Without keyboard focus the slider can't swallow arrow keys and other shortcuts meant for the
    // window; the buttons on this bar do the same.
    volumeSlider_->setFocusPolicy(Qt::NoFocus);
    audioButton_ = iconButton(AudioTracks, translateUi(QStringLiteral("Audio track")));
    subtitleButton_ = iconButton(Subtitles, translateUi(QStringLiteral("Subtitles")));
    speedButton_ = new QToolButton(this);
    speedButton_->setObjectName(QStringLiteral("speedButton"));
    speedButton_->setText(QStringLiteral("1×"));
    speedButton_->setFocusPolicy(Qt::NoFocus);
    QToolButton* formatButton = iconButton(PictureFormat, translateUi(QStringLiteral("Picture format")));
    fullScreenButton_ = iconButton(FullScreen, translateUi(QStringLiteral("Full screen (F)")));
    // No neighbours are known yet; setNeighbours enables these and replaces their tool tips.
    previousButton_->setEnabled(false);
    nextButton_->setEnabled(false);

    // The casts give the braced list a single element type, which it needs because buttons and
    // slider are different classes.
    for (QWidget* w : {static_cast<QWidget*>(previousButton_), static_cast<QWidget*>(playButton_),
                       static_cast<QWidget*>(stopButton), static_cast<QWidget*>(nextButton_),
                       static_cast<QWidget*>(muteButton_), static_cast<QWidget*>(volumeSlider_)})
        row->addWidget(w);
    row->addStretch(1);
    for (QWidget* w : {static_cast<QWidget*>(audioButton_), static_cast<QWidget*>(subtitleButton_),
                       static_cast<QWidget*>(speedButton_), static_cast<QWidget*>(formatButton),
                       static_cast<QWidget*>(fullScreenButton_)})
        row->addWidget(w);
    column->addLayout(row);

    connect(seekSlider_, &SeekSlider::seekRequested, this, &ControlBar::seekRequested);
    // The slider reports x in its own coordinates. It is mapped to the bar and then to the screen,
    // so a receiver can place a preview in either system without knowing the slider.
    connect(seekSlider_, &SeekSlider::hoverMoved, this, [this](double seconds, int x) {
        const QPoint onBar = seekSlider_->mapTo(this, QPoint(x, 0));
        emit previewHover(seconds, onBar, mapToGlobal(onBar));
    });
    connect(seekSlider_, &SeekSlider::hoverEnded, this, &ControlBar::previewEnded);
    connect(playButton_, &QToolButton::clicked, this, &ControlBar::playPauseRequested);
    connect(stopButton, &QToolButton::clicked, this, &ControlBar::stopRequested);
    connect(previousButton_, &QToolButton::clicked, this, &ControlBar::previousRequested);
    connect(nextButton_, &QToolButton::clicked, this, &ControlBar::nextRequested);
    connect(muteButton_, &QToolButton::clicked, this, &ControlBar::muteToggled);
    // The slider's whole percents become a gain from 0 to 1, so 37 is emitted as 0.37.
    connect(volumeSlider_, &QSlider::valueChanged, this, [this](int value) { emit volumeChanged(value / 100.0f); });
    connect(audioButton_, &QToolButton::clicked, this, &ControlBar::audioTracksRequested);
    connect(subtitleButton_, &QToolButton::clicked, this, &ControlBar::subtitlesRequested);
    connect(speedButton_, &QToolButton::clicked, this, &ControlBar::speedRequested);
    connect(formatButton, &QToolButton::clicked, this, &ControlBar::formatRequested);
    connect(fullScreenButton_, &QToolButton::clicked, this, &ControlBar::fullscreenRequested);

    // These need the widgets created above, so they come last. They bring icons, tool tips and
    // time labels to the idle state by the same path as later updates, which is how the play
    // button gets its accent colour from the start.
    setPlaying(false);
    setMuted(false);
    setSubtitlesActive(false);
    refreshTimes();
}

// The button is a child of the bar but is in no layout yet; the caller adds it to a row.
QToolButton* ControlBar::iconButton(int kind, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setIcon(makeIcon(kind, textColor()));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void ControlBar::refreshTimes()
{
    positionLabel_->setText(formatTime(position_));
    durationLabel_->setText(formatTime(duration_));
}

// The slider needs the duration to turn pixels into seconds, so it is told along with the label.
void ControlBar::setDuration(double seconds)
{
    duration_ = seconds;
    seekSlider_->setDuration(seconds);
    refreshTimes();
}

void ControlBar::setPosition(double seconds)
{
    position_ = seconds;
    seekSlider_->setPosition(seconds);
    refreshTimes();
}

// Icon and tool tip name what a click will do next, not the current state: while playing, both say
// pause.
void ControlBar::setPlaying(bool playing)
{
    playButton_->setIcon(makeIcon(playing ? Pause : Play, accentColor()));
    playButton_->setToolTip(translateUi(playing ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)")));
}

void ControlBar::setMuted(bool muted)
{
    muteButton_->setIcon(makeIcon(muted ? Muted : Volume, muted ? accentColor() : textColor()));
}

// The blocker keeps valueChanged from firing; otherwise setting the volume from outside would come
// back as a volumeChanged request, rounded to a whole percent.
void ControlBar::setVolume(float gain)
{
    const QSignalBlocker blocker(volumeSlider_);
    // Adding 0.5 before the cast rounds to the nearest percent: 0.375 gives 37.5 + 0.5, so 38. A
    // gain above 1 stops at the slider's maximum of 100.
    volumeSlider_->setValue(static_cast<int>(gain * 100 + 0.5f));
}

void ControlBar::setSpeedText(const QString& text) { speedButton_->setText(text); }

void ControlBar::setSubtitlesActive(bool active)
{
    subtitleButton_->setIcon(makeIcon(Subtitles, active ? accentColor() : textColor()));
}

void ControlBar::setAudioTracksEnabled(bool enabled) { audioButton_->setEnabled(enabled); }

// Enabled state and tool tip change together, so a greyed button explains why it is grey and an
// active one shows its shortcut.
void ControlBar::setNeighbours(bool hasPrevious, bool hasNext)
{
    previousButton_->setEnabled(hasPrevious);
    nextButton_->setEnabled(hasNext);
    previousButton_->setToolTip(translateUi(hasPrevious ? QStringLiteral("Previous file in the folder (PgUp)")
                                                        : QStringLiteral("There is no previous file")));
    nextButton_->setToolTip(translateUi(hasNext ? QStringLiteral("Next file in the folder (PgDn)")
                                                : QStringLiteral("There is no next file")));
}

void ControlBar::setFullScreen(bool fullScreen)
{
    fullScreenButton_->setIcon(makeIcon(fullScreen ? LeaveFullScreen : FullScreen, textColor()));
    fullScreenButton_->setToolTip(translateUi(fullScreen ? QStringLiteral("Leave full screen (Esc)")
                                                         : QStringLiteral("Full screen (F)")));
}

void ControlBar::setFloating(bool floating)
{
    // Qt evaluates property selectors when a widget is polished, so changing the property alone
    // would leave the old look; unpolish and polish apply the style sheet again.
    setProperty("floating", floating);
    style()->unpolish(this);
    style()->polish(this);
}

// Sends the slider a synthetic leave event, for when hovering must end though the mouse hasn't
// left. It runs through the slider's leaveEvent and hoverEnded and comes out of this bar as
// previewEnded. The event can live on the stack because sendEvent delivers it before returning.
void ControlBar::endHover()
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(seekSlider_, &leave);
}

}  // namespace CorvelaneVideo
