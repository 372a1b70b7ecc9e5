/*
 * Builds the bar's widgets and layout in the constructor, connects them to the bar's own signals,
 * and afterwards only restyles them through the setters. Control runs in a loop through the owner:
 * a click leaves as a request, and the play or mute icon changes only when the owner answers with
 * setPlaying or setMuted. The bar keeps position_ and duration_ for its two time labels and passes
 * both on to the seek slider. Give the duration before the position, because the slider drops a
 * position while its duration is zero.
 */
#include "ui/controls/ControlBar.h"

#include "i18n/Translate.h"
#include "ui/controls/SeekSlider.h"
#include "ui/texts/TimeTexts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeColors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace CorvelaneVideo {

namespace {

// The minimum width keeps short times from shrinking the label and so moving the ends of the
// slider beside it. Callers pass only the horizontal side, as the vertical centring is added here.
QLabel* makeTimeLabel(const QString& text, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("timeLabel"));
    label->setMinimumWidth(52);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

}  // namespace

ControlBar::ControlBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("controlBar"));
    // Set before the style first polishes the bar, so no refresh is needed here; a later change
    // has to go through setFloating.
    setProperty("floating", false);

    elapsedLabel_ = makeTimeLabel(translateUi(QStringLiteral("0:00")), Qt::AlignRight, this);
    seekSlider_ = new SeekSlider(this);
    remainingLabel_ = makeTimeLabel(translateUi(QStringLiteral("-0:00")), Qt::AlignLeft, this);

    previousButton_ = makeToolButton(Previous, 22, translateUi(QStringLiteral("Previous (comes with the playlist)")));
    playButton_ = makeToolButton(Play, 28, translateUi(QStringLiteral("Play (Space)")));
    playButton_->setIcon(makeIcon(Play, accentColor()));
    // Kept only as a local because its look never changes later; the bar still owns it as its
    // parent.
    QToolButton* stopButton = makeToolButton(Stop, 22, translateUi(QStringLiteral("Stop")));
    nextButton_ = makeToolButton(Next, 22, translateUi(QStringLiteral("Next (comes with the playlist)")));
    // Both stay disabled until the owner reports through setNeighbours that there is a file to go
    // to.
    previousButton_->setEnabled(false);
    nextButton_->setEnabled(false);

    // Built by hand because it shows text instead of an icon; focus policy and cursor must match
    // what makeToolButton sets.
    speedButton_ = new QToolButton(this);
    speedButton_->setObjectName(QStringLiteral("speedButton"));
    speedButton_->setText(translateUi(QStringLiteral("1×")));
    speedButton_->setMinimumWidth(44);
    speedButton_->setFocusPolicy(Qt::NoFocus);
    speedButton_->setCursor(Qt::PointingHandCursor);
    speedButton_->setToolTip(translateUi(QStringLiteral("Playback speed ([ ] slower / faster, Backspace normal)")));
    speedButton_->setAccessibleName(translateUi(QStringLiteral("Playback speed")));
    subtitleButton_ = makeToolButton(Subtitles, 22, translateUi(QStringLiteral("Subtitles (S)")));
    formatButton_ = makeToolButton(
        PictureFormat, 22, translateUi(QStringLiteral("Picture format: fit, fill the screen, stretch, original size (R)")));
    audioButton_ = makeToolButton(AudioTracks, 22, translateUi(QStringLiteral("Audio tracks (A)")));
    audioButton_->setEnabled(false);
    muteButton_ = makeToolButton(Volume, 22, translateUi(QStringLiteral("Mute (M)")));
    volumeSlider_ = new QSlider(Qt::Horizontal, this);
    volumeSlider_->setRange(0, 100);
    volumeSlider_->setFixedWidth(96);
    volumeSlider_->setFocusPolicy(Qt::NoFocus);
    volumeSlider_->setAccessibleName(translateUi(QStringLiteral("Volume")));
    fullScreenButton_ = makeToolButton(FullScreen, 22, translateUi(QStringLiteral("Full screen (F)")));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 10);
    column->setSpacing(4);
    // The rows are created without a parent; addLayout hands each one to the column, which then
    // owns it.
    auto* seekRow = new QHBoxLayout;
    seekRow->setSpacing(10);
    seekRow->addWidget(elapsedLabel_);
    // The stretch factor of 1 gives the slider all the spare width, while the labels keep their
    // own.
    seekRow->addWidget(seekSlider_, 1);
    seekRow->addWidget(remainingLabel_);
    column->addLayout(seekRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(4);
    for (QWidget* widget : {previousButton_, playButton_, stopButton, nextButton_})
        buttonRow->addWidget(widget);
    // The stretch takes the free space, holding the transport buttons at the left and the rest at
    // the right.
    buttonRow->addStretch(1);
    for (QWidget* widget : {speedButton_, subtitleButton_, formatButton_, audioButton_})
        buttonRow->addWidget(widget);
    buttonRow->addSpacing(8);
    buttonRow->addWidget(muteButton_);
    buttonRow->addWidget(volumeSlider_);
    buttonRow->addSpacing(8);
    buttonRow->addWidget(fullScreenButton_);
    column->addLayout(buttonRow);

    connect(seekSlider_, &SeekSlider::seekRequested, this, &ControlBar::seekRequested);
    // The slider reports x in its own coordinates. The same point on its top edge goes out twice,
    // relative to the bar and in screen coordinates, so a receiver can place a preview drawn
    // inside the window or one in a window of its own.
    connect(seekSlider_, &SeekSlider::hoverMoved, this, [this](double seconds, int x) {
        const QPoint onBar = seekSlider_->mapTo(this, QPoint(x, 0));
        emit previewHover(seconds, onBar, seekSlider_->mapToGlobal(QPoint(x, 0)));
    });
    connect(seekSlider_, &SeekSlider::hoverEnded, this, &ControlBar::previewEnded);
    connect(playButton_, &QToolButton::clicked, this, &ControlBar::playPauseRequested);
    connect(stopButton, &QToolButton::clicked, this, &ControlBar::stopRequested);
    connect(previousButton_, &QToolButton::clicked, this, &ControlBar::previousRequested);
    connect(nextButton_, &QToolButton::clicked, this, &ControlBar::nextRequested);
    connect(speedButton_, &QToolButton::clicked, this, &ControlBar::speedRequested);
    connect(subtitleButton_, &QToolButton::clicked, this, &ControlBar::subtitlesRequested);
    connect(formatButton_, &QToolButton::clicked, this, &ControlBar::formatRequested);
    connect(audioButton_, &QToolButton::clicked, this, &ControlBar::audioTracksRequested);
    connect(muteButton_, &QToolButton::clicked, this, &ControlBar::muteToggled);
    // Turns the slider's 0 to 100 into a gain of 0 to 1, so 55 goes out as 0.55. setVolume blocks
    // this signal, which leaves changes made by the user.
    connect(volumeSlider_, &QSlider::valueChanged, this, [this](int value) { emit volumeChanged(value / 100.0f); });
    connect(fullScreenButton_, &QToolButton::clicked, this, &ControlBar::fullscreenRequested);
}

ControlBar::~ControlBar() = default;

// The button takes no focus, so a key such as Space is not caught by the button clicked last.
QToolButton* ControlBar::makeToolButton(int kind, int iconSize, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setIcon(makeIcon(kind, textColor()));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Without a positive duration, which includes NaN, the remaining time is a fixed text and
// formatRemaining is not called.
void ControlBar::updateTimeLabels()
{
    elapsedLabel_->setText(formatTime(position_));
    remainingLabel_->setText(duration_ > 0 ? formatRemaining(duration_, position_) : QStringLiteral("-0:00"));
}

void ControlBar::setDuration(double seconds)
{
    duration_ = seconds;
    seekSlider_->setDuration(seconds);
    updateTimeLabels();
}

// During a drag the slider ignores the new position, but the elapsed and remaining labels go on
// following it.
void ControlBar::setPosition(double seconds)
{
    position_ = seconds;
    seekSlider_->setPosition(seconds);
    updateTimeLabels();
}

// The icon names what a click will do, not the present state: Pause while playing, Play otherwise.
void ControlBar::setPlaying(bool playing)
{
    playButton_->setIcon(makeIcon(playing ? Pause : Play, accentColor()));
    playButton_->setToolTip(translateUi(playing ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)")));
}

void ControlBar::setMuted(bool muted)
{
    muteButton_->setIcon(makeIcon(muted ? Muted : Volume, muted ? accentColor() : textColor()));
}

void ControlBar::setVolume(float gain)
{
    // Without the blocker setValue would emit valueChanged, and the owner would get its own volume
    // back as a user request.
    const QSignalBlocker blocker(volumeSlider_);
    // Adding 0.5 before the cast rounds to the nearest step: a gain of 0.456 becomes 46.1 and then
    // 46. The slider's range holds larger results at 100.
    volumeSlider_->setValue(static_cast<int>(gain * 100 + 0.5f));
}

void ControlBar::setSpeedText(const QString& text)
{
    speedButton_->setText(text);
}

void ControlBar::setSubtitlesActive(bool active)
{
    subtitleButton_->setIcon(makeIcon(Subtitles, active ? accentColor() : textColor()));
}

void ControlBar::setAudioTracksEnabled(bool enabled)
{
    audioButton_->setEnabled(enabled);
}

void ControlBar::setNeighbours(bool hasPrevious, bool hasNext)
{
    // The tool tips change along with the enabled state, so a disabled button says why it cannot
    // be used.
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
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the bar is
    // unpolished and polished again to pick up the rules for the new value.
    setProperty("floating", floating);
    style()->unpolish(this);
    style()->polish(this);
}

// Drawn as an overlay the bar never sees the mouse leave, so the hover is ended by hand.
void ControlBar::endHover()
{
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // It ends in SeekSlider::leaveEvent, which emits hoverEnded, and so previewEnded here, unless
    // a drag is running or nothing is hovered.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(seekSlider_, &leave);
}

}  // namespace CorvelaneVideo
