/*
 * Builds the trim dialog's controls and turns their contents into the values a job needs. The
 * combo's row is the only record of the mode; updateHint reads it, together with the time fields
 * and the running flag, to decide what is visible, enabled and said in the hint. The track widgets
 * carry stream indexes as item data, so a choice leads back to an entry in info.streams. The
 * output path is proposed from the source name, the mode and the chosen track's codec. Controls
 * must exist before the output path or the hint is computed, which sets the order in the
 * constructor.
 */
#include "tools/dialogs/TrimDialog.h"

#include "i18n/Translate.h"
#include "tools/dialogs/detail/DialogParts.h"
#include "ui/texts/MediaNames.h"
#include "ui/texts/TimeTexts.h"
#include "ui/theme/WidgetFactories.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace CorvelaneVideo {

namespace {

QString ui(const char* text) { return translateUi(QString::fromUtf8(text)); }

// Puts the caption and the content into one box, so that hiding the box in updateHint hides both.
// The content is created without a parent and gets the box as its owner here.
QWidget* captionedBox(const QString& caption, QWidget* content, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeEyebrowLabel(caption, box));
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

}  // namespace

QString audioExtensionForCodec(const std::string& codec)
{
    static const std::pair<const char*, const char*> table[] = {
        {"aac", ".m4a"}, {"ac3", ".ac3"},   {"eac3", ".eac3"}, {"dts", ".dts"},
        {"mp3", ".mp3"}, {"flac", ".flac"}, {"opus", ".opus"}, {"truehd", ".thd"},
    };
    for (const auto& [name, extension] : table) {
        if (codec == name)
            return ui(extension);
    }
    // PCM codec names share a prefix and differ in sample format, so "pcm_s16le" and "pcm_f32le"
    // both give ".wav" without a table row each.
    if (codec.rfind("pcm_", 0) == 0)
        return ui(".wav");
    return ui(".mka");
}

TrimDialog::TrimDialog(const std::wstring& path, const MediaInfo& info, double position, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      path(path),
      info(info),
      position(position),
      stopFlag(std::make_shared<std::atomic<bool>>(false))
{
    setWindowTitle(ui("Trim and audio without re-encoding"));
    setMinimumWidth(520);
    buildControls();
    // defaultOutputPath reads the mode and sound-track combos, and updateHint reads nearly all
    // controls, so both must follow buildControls.
    outputField->setText(defaultOutputPath());
    updateHint();
}

// The flag is shared with the worker and outlives the dialog, so a job still running can see the
// request after the window is gone.
TrimDialog::~TrimDialog() { stopFlag->store(true); }

void TrimDialog::buildControls()
{
    QVBoxLayout* layout = toolCardLayout(this, ui("TOOLS"), ui("Trim and extract audio"));
    QWidget* card = layout->parentWidget();

    modeCombo = new QComboBox(card);
    modeCombo->addItem(ui("Cut a clip (video, sound, subtitles)"));
    modeCombo->addItem(ui("Audio only (one track into a separate file)"));
    layout->addWidget(modeCombo);
    layout->addWidget(buildTimeGrid(card));
    layout->addWidget(buildTrackBoxes(card));
    layout->addWidget(makeEyebrowLabel(ui("SAVE AS"), card));
    auto* outputRow = new QHBoxLayout;
    outputField = new QLineEdit(card);
    QPushButton* browse = toolButton(ui("Browse…"), nullptr, card);
    outputRow->addWidget(outputField, 1);
    outputRow->addWidget(browse);
    layout->addLayout(outputRow);

    progressBar = jobProgressBar(card);
    layout->addWidget(progressBar);
    statusLabel = hintLabel(card);
    layout->addWidget(statusLabel);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    saveButton = toolButton(ui("Save"), "primary", card);
    stopButton = toolButton(ui("Stop"), "ghost", card);
    QPushButton* close = toolButton(ui("Close"), "ghost", card);
    for (QPushButton* button : {saveButton, stopButton, close})
        actions->addWidget(button);
    layout->addLayout(actions);
    // The sound-track box is shorter than the track list: in either mode the rows keep their
    // places, and the height the dialog has to spare stays below the card.
    qobject_cast<QBoxLayout*>(this->layout())->addStretch(1);

    // The signals are connected last: filling the combos and fields above would otherwise call
    // updateHint while buttons and boxes it uses are still null.
    connect(modeCombo, &QComboBox::currentIndexChanged, this, &TrimDialog::updateHint);
    connect(fromField, &QLineEdit::textChanged, this, &TrimDialog::updateHint);
    connect(toField, &QLineEdit::textChanged, this, &TrimDialog::updateHint);
    connect(soundTrackCombo, &QComboBox::currentIndexChanged, this, &TrimDialog::onAudioTrackChanged);
    connect(browse, &QPushButton::clicked, this, &TrimDialog::browseOutput);
    connect(saveButton, &QPushButton::clicked, this, &TrimDialog::start);
    // Stop only raises the flag. The dialog stays in its running state until the worker's result
    // arrives in showResult.
    connect(stopButton, &QPushButton::clicked, this, [this] { stopFlag->store(true); });
    connect(close, &QPushButton::clicked, this, &TrimDialog::onCloseClicked);
}

QWidget* TrimDialog::buildTimeGrid(QWidget* card)
{
    auto* holder = new QWidget(card);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(makeEyebrowLabel(ui("FROM THE FILE"), holder), 0, 0, 1, 3);
    fromField = new QLineEdit(formatTimePrecise(position), holder);
    toField = new QLineEdit(formatTimePrecise(info.duration), holder);
    int row = 1;
    for (auto [caption, field] : {std::pair{"From", fromField}, std::pair{"To", toField}}) {
        QPushButton* current = toolButton(ui("Current position"), nullptr, holder);
        grid->addWidget(new QLabel(ui(caption), holder), row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(current, row, 2);
        // The field is captured by value under a new name, so each button keeps its own target
        // after the loop has ended.
        connect(current, &QPushButton::clicked, this, [this, target = field] { setToCurrent(target); });
        ++row;
    }
    timeHint = hintLabel(holder);
    grid->addWidget(timeHint, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    return holder;
}

QWidget* TrimDialog::buildTrackBoxes(QWidget* card)
{
    auto* holder = new QWidget(card);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    trackList = new QListWidget;
    trackList->setMaximumHeight(130);
    soundTrackCombo = new QComboBox;
    // A sound track appears twice: in the ticked list for clips and in the combo for audio only.
    // Subtitles go into the list alone, and other kinds, video included, are not offered; buildJob
    // adds the video itself. The stored stream.index, not the row, identifies the track, since
    // skipped streams make the two differ.
    for (const StreamInfo& stream : info.streams) {
        QString text;
        if (stream.kind == StreamKind::Audio) {
            text = audioTrackText(stream);
            soundTrackCombo->addItem(text, stream.index);
        } else if (stream.kind == StreamKind::Subtitle) {
            const QString codec = QString::fromStdString(stream.codec);
            text = ui("Subtitles · ")
                   + (stream.language.empty() ? codec
                                              : QString::fromStdString(stream.language) + ui(" · ") + codec);
        } else {
            continue;
        }
        auto* item = new QListWidgetItem(text, trackList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, stream.index);
    }
    tracksBox = captionedBox(ui("TRACKS"), trackList, holder);
    soundTrackBox = captionedBox(ui("TRACK"), soundTrackCombo, holder);
    layout->addWidget(tracksBox);
    layout->addWidget(soundTrackBox);
    return holder;
}

void TrimDialog::setMode(int mode)
{
    const Mode chosen = mode == static_cast<int>(Mode::AudioOnly) ? Mode::AudioOnly : Mode::Clip;
    modeCombo->setCurrentIndex(static_cast<int>(chosen));
    // The proposal replaces whatever stood in the output field, a typed name included.
    outputField->setText(defaultOutputPath());
}

TrimDialog::Mode TrimDialog::mode() const
{
    return modeCombo->currentIndex() == static_cast<int>(Mode::AudioOnly) ? Mode::AudioOnly : Mode::Clip;
}

// Runs after each change of the mode, the times or the running flag. It only informs: start checks
// the times again before a job begins.
void TrimDialog::updateHint()
{
    const bool clip = mode() == Mode::Clip;
    tracksBox->setVisible(clip);
    soundTrackBox->setVisible(!clip);
    saveButton->setEnabled(!running);
    stopButton->setEnabled(running);
    double from = 0.0;
    double to = 0.0;
    if (!parseTime(fromField->text(), &from) || !parseTime(toField->text(), &to))
        timeHint->setText(ui("Enter the time as 1:23:45, 12:34 or in seconds."));
    else if (from >= to)
        timeHint->setText(ui("The end must be after the start."));
    else
        timeHint->setText(ui("Clip length: %1. The start moves back to the nearest key frame: this way the "
                             "video is not re-encoded and loses no quality.")
                              .arg(formatTime(to - from)));
}

double TrimDialog::endTime() const
{
    // The result 0.0 stands for the end of the file. With a duration of 100 s, 99.995 lies within
    // the 0.01 s margin and gives 0.0, while 99.5 is returned as it is. The margin absorbs the
    // rounding of the time shown in the field. When the duration is unknown (0), the typed time is
    // kept.
    double to = 0.0;
    if (!parseTime(toField->text(), &to))
        return 0.0;
    if (info.duration > 0.0 && to >= info.duration - 0.01)
        return 0.0;
    return to;
}

QString TrimDialog::defaultOutputPath() const
{
    const QFileInfo source(QString::fromStdWString(path));
    // Only the last suffix is cut off: "talk.part1.mp4" gives the stem "talk.part1", and a clip is
    // then named "talk.part1 (clip).mp4".
    const QString stem = source.absolutePath() + QLatin1Char('/') + source.completeBaseName();
    if (mode() == Mode::Clip) {
        const QString suffix = source.suffix();
        return stem + ui(" (clip).") + (suffix.isEmpty() ? ui("mkv") : suffix);
    }
    std::string codec;
    // Without a choice in the combo, -1 makes the loop take the first sound track. If there is
    // none, the codec stays empty and the extension falls back to ".mka".
    const int chosen = soundTrackCombo->currentIndex() >= 0 ? soundTrackCombo->currentData().toInt() : -1;
    for (const StreamInfo& stream : info.streams) {
        if (stream.kind == StreamKind::Audio && (chosen < 0 || stream.index == chosen)) {
            codec = stream.codec;
            break;
        }
    }
    return stem + ui(" (audio)") + audioExtensionForCodec(codec);
}

void TrimDialog::onAudioTrackChanged()
{
    // The extension depends on the track only in audio mode; in clip mode the user's output name
    // must stay untouched.
    if (mode() == Mode::AudioOnly)
        outputField->setText(defaultOutputPath());
}

void TrimDialog::setToCurrent(QLineEdit* field)
{
    // Without a callback from the owner, the position given at construction is used.
    field->setText(formatTimePrecise(currentPosition ? currentPosition() : position));
}

void TrimDialog::browseOutput()
{
    const QString chosen = QFileDialog::getSaveFileName(this, ui("Save as"), outputField->text());
    if (!chosen.isEmpty())
        outputField->setText(chosen);
}

void TrimDialog::onCloseClicked()
{
    // The Close button does nothing while a job runs; the job has to end or be stopped first.
    if (!running)
        close();
}

}  // namespace CorvelaneVideo
