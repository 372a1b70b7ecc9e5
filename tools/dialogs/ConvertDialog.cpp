/*
 * Builds the converter window, keeps the queue of source files and decides which controls can be
 * used. The paths and the rows of the list run in parallel, row 0 showing the first path, so both
 * must be changed together and in the same order. Changes to the queue or the preset end in
 * updateControls, which works out the enabled states afresh from the preset, the running flag and
 * the queue. A stop is only a request, raised in a flag held through a shared pointer.
 */
#include "tools/dialogs/ConvertDialog.h"

#include "i18n/Translate.h"
#include "tools/dialogs/detail/DialogParts.h"
#include "ui/theme/WidgetFactories.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace CorvelaneVideo {

namespace {

// The literals contain characters beyond ASCII, such as arrows and dashes, so they are read as
// UTF-8.
QString ui(const char* text) { return translateUi(QString::fromUtf8(text)); }

// A path's elements, and whether it begins with a separator.
std::pair<bool, std::vector<std::wstring_view>> elementsOf(std::wstring_view path, const platform::FileNameRules& rules)
{
    const auto separates = [&](wchar_t c) { return rules.separates(static_cast<char32_t>(c)); };
    std::vector<std::wstring_view> elements;
    std::size_t at = 0;
    while (at < path.size()) {
        // Skips a whole run of separators, so doubled and trailing ones add no empty elements.
        while (at < path.size() && separates(path[at]))
            ++at;
        std::size_t end = at;
        while (end < path.size() && !separates(path[end]))
            ++end;
        // Nothing is left after a trailing separator, and no element is added for it. The views
        // point into the caller's text and must not outlive it.
        if (end > at)
            elements.push_back(path.substr(at, end - at));
        at = end;
    }
    // The flag keeps a path with a leading separator apart from a relative one with the same
    // elements.
    return {!path.empty() && separates(path.front()), std::move(elements)};
}

QComboBox* comboOf(QWidget* parent, const std::vector<std::pair<const char*, QVariant>>& items)
{
    auto* combo = new QComboBox(parent);
    for (const auto& [text, data] : items)
        combo->addItem(ui(text), data);
    return combo;
}

}  // namespace

// Compares spelling only, without asking the file system: where / is a separator, a//b and a/b are
// the same, but a/./b is not, and letter case counts.
bool sameSourcePath(const std::wstring& a, const std::wstring& b, const platform::FileNameRules& rules)
{
    return elementsOf(a, rules) == elementsOf(b, rules);
}

ConvertDialog::ConvertDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      stopFlag(std::make_shared<std::atomic<bool>>(false))
{
    setWindowTitle(ui("Converter"));
    setMinimumSize(560, 520);
    // Must come before updateControls, which uses the widgets made here.
    buildControls();
    updateControls();
}

// Whoever shares the flag sees the stop request, and can still read it after the dialog is gone.
ConvertDialog::~ConvertDialog() { stopFlag->store(true); }

void ConvertDialog::buildControls()
{
    QVBoxLayout* layout = toolCardLayout(this, ui("TOOLS"), ui("Converter"));
    QWidget* card = layout->parentWidget();

    layout->addWidget(makeEyebrowLabel(ui("FILES"), card));
    fileList = new QListWidget(card);
    fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(fileList, 1);
    auto* fileRow = new QHBoxLayout;
    addButton = toolButton(ui("Add files…"), nullptr, card);
    removeButton = toolButton(ui("Remove selected"), nullptr, card);
    fileRow->addWidget(addButton);
    fileRow->addWidget(removeButton);
    fileRow->addStretch();
    layout->addLayout(fileRow);

    layout->addWidget(makeEyebrowLabel(ui("RESULT"), card));
    // The numbers are the data that updateControls reads: those below 2 have a picture, the others
    // are sound only. A new preset with a picture needs a number that keeps to this split or a
    // change to that test.
    presetList = comboOf(card, {{"Video → MP4 (H.264 + AAC)", 0}, {"Video → MKV (H.264 + AAC)", 1},
                                {"Audio only → AAC (.m4a)", 2}, {"Audio only → FLAC (lossless)", 3},
                                {"Audio only → AC-3", 4}, {"Audio only → MP3", 5}});
    layout->addWidget(presetList);
    // The data is a height in lines, with 0 for the source's own size.
    sizeList = comboOf(card, {{"Same size as the source", 0}, {"1080p", 1080}, {"720p", 720}, {"480p", 480}});
    // These entries carry no data, so only their position tells them apart; index 1, chosen below,
    // is medium.
    qualityList = comboOf(card, {{"Quality: low", {}}, {"Quality: medium", {}}, {"Quality: high", {}}});
    qualityList->setCurrentIndex(1);
    soundList = comboOf(card, {{"Sound: stereo", true}, {"Sound: channels as they are (up to 5.1)", false}});
    auto* optionRow = new QHBoxLayout;
    for (QComboBox* combo : {sizeList, qualityList, soundList})
        optionRow->addWidget(combo);
    layout->addLayout(optionRow);

    auto* folderRow = new QHBoxLayout;
    folderField = new QLineEdit(card);
    folderField->setPlaceholderText(ui("Output folder: next to the source file"));
    folderButton = toolButton(ui("Folder…"), nullptr, card);
    folderRow->addWidget(folderField, 1);
    folderRow->addWidget(folderButton);
    layout->addLayout(folderRow);

    progressBar = jobProgressBar(card);
    layout->addWidget(progressBar);
    summaryLabel = hintLabel(card);
    layout->addWidget(summaryLabel);

    auto* actionRow = new QHBoxLayout;
    actionRow->addStretch();
    startButton = toolButton(ui("Start"), "primary", card);
    stopButton = toolButton(ui("Stop"), "ghost", card);
    closeButton = toolButton(ui("Close"), "ghost", card);
    for (QPushButton* button : {startButton, stopButton, closeButton})
        actionRow->addWidget(button);
    layout->addLayout(actionRow);

    // Connected after the lists are filled: adding the first preset already changes the current
    // index, and updateControls would then run before the buttons exist.
    connect(addButton, &QPushButton::clicked, this, &ConvertDialog::addFiles);
    connect(removeButton, &QPushButton::clicked, this, &ConvertDialog::removeSelected);
    connect(folderButton, &QPushButton::clicked, this, &ConvertDialog::chooseFolder);
    connect(presetList, &QComboBox::currentIndexChanged, this, &ConvertDialog::updateControls);
    connect(startButton, &QPushButton::clicked, this, &ConvertDialog::start);
    // Only raises the flag; the controls stay as they are until updateControls runs again.
    connect(stopButton, &QPushButton::clicked, this, [this] { stopFlag->store(true); });
    connect(closeButton, &QPushButton::clicked, this, [this] {
        // The click does nothing during a run, as updateControls leaves this button enabled.
        if (!running)
            hide();
    });
}

void ConvertDialog::queueFiles(const std::vector<std::wstring>& newPaths)
{
    for (const std::wstring& path : newPaths) {
        // Looks through the paths added earlier in this same call as well, so a file named twice
        // in one selection is queued once.
        const auto listed = std::any_of(paths.begin(), paths.end(), [&](const std::wstring& known) {
            return sameSourcePath(known, path, platform::nativeFileNameRules());
        });
        if (listed)
            continue;
        paths.push_back(path);
        fileList->addItem(fileNameOf(path) + ui("  —  waiting"));
    }
    updateControls();
}

void ConvertDialog::addFiles()
{
    // A cancelled dialog gives an empty list, and the queue then stays as it is.
    const QStringList chosen = QFileDialog::getOpenFileNames(this, ui("What to convert"));
    std::vector<std::wstring> newPaths;
    for (const QString& name : chosen)
        newPaths.push_back(name.toStdWString());
    queueFiles(newPaths);
}

void ConvertDialog::removeSelected()
{
    if (running)
        return;
    std::vector<int> rows;
    for (QListWidgetItem* item : fileList->selectedItems())
        rows.push_back(fileList->row(item));
    // Sorting through reverse iterators puts the highest row first. With rows 1 and 3 of four
    // selected, removing 3 leaves row 1 in place; the other way round, row 3 would no longer exist
    // at its turn.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete fileList->takeItem(row);
        paths.erase(paths.begin() + row);
    }
    updateControls();
}

void ConvertDialog::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, ui("Output folder"), folderField->text(),
                                                             QFileDialog::ShowDirsOnly);
    // An empty result means that the dialog was cancelled, and the folder entered before is kept.
    if (!folder.isEmpty())
        folderField->setText(folder);
}

void ConvertDialog::updateControls()
{
    // Size and quality matter only for a picture, so presets 2 to 5 disable both even when nothing
    // is running.
    const bool picture = presetList->currentData().toInt() < 2;
    sizeList->setEnabled(picture && !running);
    qualityList->setEnabled(picture && !running);
    soundList->setEnabled(!running);
    presetList->setEnabled(!running);
    startButton->setEnabled(!running && !paths.empty());
    stopButton->setEnabled(running);
    addButton->setEnabled(!running);
    removeButton->setEnabled(!running);
}

// Rebuilds the whole line from the path, so the new status replaces the old one. A row outside the
// list has no item and is ignored.
void ConvertDialog::setItemStatus(int row, const QString& status)
{
    QListWidgetItem* item = fileList->item(row);
    if (item && row < static_cast<int>(paths.size()))
        item->setText(fileNameOf(paths[static_cast<std::size_t>(row)]) + ui("  —  ") + status);
}

}  // namespace CorvelaneVideo
