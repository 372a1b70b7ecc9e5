/*
 * Builds the multi-view window and keeps its tiles, their grid and their labels in step. The
 * constructor makes the controls first, then four tiles, then the connections. A change of count
 * goes through setWindowCount to rebuildTiles, which adds or drops tiles at the end and then
 * redoes the grid, labels and bar. The selected and maximised indices are shared by these steps
 * and must fit the new count before the grid is laid out. Wherever a tile goes, its controller is
 * destroyed before the frame that holds its renderer.
 */
#include "tools/dialogs/MultiViewWindow.h"

#include "i18n/Translate.h"
#include "playback/controller/PlaybackController.h"
#include "render/widget/VideoRenderer.h"
#include "sound/output/WasapiSharedBackend.h"
#include "tools/dialogs/detail/DialogParts.h"
#include "ui/controls/ControlBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace CorvelaneVideo {

namespace {

QString ui(const char* text) { return translateUi(QString::fromUtf8(text)); }

// The #tile selector matches the object name given in makeTile. Without it the border would also
// appear on the label inside, since QLabel is itself a QFrame.
const QString plainFrameStyle =
    QStringLiteral("QFrame#tile { background:#0b0c0e; border:2px solid #2a2620; border-radius:6px; }");
const QString selectedFrameStyle =
    QStringLiteral("QFrame#tile { background:#0b0c0e; border:2px solid #d6a46d; border-radius:6px; }");

// Two and four tiles take two columns, six take three, which gives grids of 2×1, 2×2 and 3×2.
int columnsFor(int count)
{
    switch (count) {
    case 1: return 1;
    case 6: return 3;
    default: return 2;
    }
}

}  // namespace

std::unique_ptr<Corvelane::IAudioBackend> MultiViewWindow::defaultBackendFactory()
{
    return std::make_unique<Corvelane::WasapiSharedBackend>();
}

MultiViewWindow::MultiViewWindow(QWidget* parent, SoundOutputFactory outputs)
    : QWidget(parent, Qt::Window),
      backendFactory(outputs ? std::move(outputs) : SoundOutputFactory(&MultiViewWindow::defaultBackendFactory))
{
    setWindowTitle(ui("Multi-View — Corvelane Video"));
    resize(1280, 800);
    setAcceptDrops(true);
    // Must precede rebuildTiles, which fills the grid made here and refreshes the bar.
    buildControls();
    bar->setNeighbours(false, false);
    rebuildTiles(4);
    connect(countCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!syncingCombo)
            setWindowCount(countCombo->currentData().toInt());
    });
    connect(seekTogetherBox, &QCheckBox::toggled, this, [this](bool on) { seekTogether = on; });
    connectBar();
    firstPictureWait.setInterval(4);
    connect(&firstPictureWait, &QTimer::timeout, this, &MultiViewWindow::playWhenFirstPicturesShown);
    bar->setVolume(0.8f);
    // Installed on the application so that keys work whichever child of the window has the focus.
    qApp->installEventFilter(this);
    refreshBar();
}

MultiViewWindow::~MultiViewWindow()
{
    // Removed first, so that no event is looked up among tiles that are being taken down.
    qApp->removeEventFilter(this);
    // The controllers present to the renderers: they go first, with their threads.
    for (const auto& tile : tiles)
        tile->controller.reset();
    tiles.clear();
}

void MultiViewWindow::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 8);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    countCombo = new QComboBox(this);
    for (auto [text, count] : {std::pair{"1 window", 1}, {"2 windows", 2}, {"4 windows", 4}, {"6 windows", 6}})
        countCombo->addItem(ui(text), count);
    // Entry 2 is "4 windows", matching the constructor's rebuildTiles(4). Its signal is not
    // connected yet, so nothing is rebuilt here.
    countCombo->setCurrentIndex(2);
    countCombo->setFocusPolicy(Qt::NoFocus);
    QPushButton* add = toolButton(ui("Add files…"), nullptr, this);
    connect(add, &QPushButton::clicked, this, &MultiViewWindow::addFiles);
    seekTogetherBox = new QCheckBox(ui("Seek all together"), this);
    seekTogetherBox->setFocusPolicy(Qt::NoFocus);
    hintLabel = new QLabel(ui("Sound comes from the selected window (frame). Click selects a window, double click "
                              "makes it fill the area, right click opens the menu, files can be dropped."),
                           this);
    hintLabel->setObjectName(QStringLiteral("hint"));
    // On one line the hint alone would make the window's minimum wider than its 1280 pixels.
    hintLabel->setWordWrap(true);
    top->addWidget(countCombo);
    top->addWidget(add);
    top->addWidget(seekTogetherBox);
    top->addWidget(hintLabel, 1);
    layout->addLayout(top);

    auto* gridHolder = new QWidget(this);
    grid = new QGridLayout(gridHolder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    layout->addWidget(gridHolder, 1);

    bar = new ControlBar(this);
    layout->addWidget(bar, 0);
}

// Makes a free tile, without a controller. The label and the renderer are children of the frame,
// so deleting the frame deletes them too; the Tile's plain pointers own nothing.
std::unique_ptr<MultiViewWindow::Tile> MultiViewWindow::makeTile()
{
    auto tile = std::make_unique<Tile>();
    tile->frame = new QFrame(this);
    tile->frame->setObjectName(QStringLiteral("tile"));
    tile->frame->setStyleSheet(plainFrameStyle);
    auto* layout = new QVBoxLayout(tile->frame);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    tile->label = new QLabel(tile->frame);
    tile->label->setObjectName(QStringLiteral("hint"));
    tile->renderer = new VideoRenderer(tile->frame);
    layout->addWidget(tile->label, 0);
    layout->addWidget(tile->renderer, 1);
    // Brings the mouse events of the picture to takeTileMouse.
    tile->renderer->installEventFilter(this);
    return tile;
}

// Works at the end of the list, so tiles with lower numbers keep their controllers and files when
// the count changes.
void MultiViewWindow::rebuildTiles(int count)
{
    while (static_cast<int>(tiles.size()) < count)
        tiles.push_back(makeTile());
    while (static_cast<int>(tiles.size()) > count) {
        Tile& last = *tiles.back();
        // The controller presents to the renderer inside the frame, so it has to end before the
        // frame is deleted.
        last.controller.reset();
        delete last.frame;
        tiles.pop_back();
    }
    // The selected tile may just have gone: from six tiles to two with index 4 selected, the
    // selection returns to 0.
    if (selected >= count)
        selected = 0;
    if (maximised >= count)
        maximised = -1;
    layoutGrid();
    refreshTileLabels();
    refreshBar();
}

// Takes the count from the list or from a caller. Any other number returns false and changes
// nothing; an accepted one also ends the maximised state.
bool MultiViewWindow::setWindowCount(int count)
{
    if (count != 1 && count != 2 && count != 4 && count != 6)
        return false;
    maximised = -1;
    rebuildTiles(count);
    // Setting the index emits currentIndexChanged, whose handler would call this method again; the
    // flag makes it do nothing.
    syncingCombo = true;
    countCombo->setCurrentIndex(countCombo->findData(count));
    syncingCombo = false;
    // Dropping tiles can move the selection, and the sound has to follow it.
    applyVolumes();
    return true;
}

void MultiViewWindow::layoutGrid()
{
    // takeAt hands over the layout item; deleting that leaves the frame itself alive.
    while (grid->count() > 0)
        delete grid->takeAt(0);
    const int count = tileCount();
    const int columns = columnsFor(count);
    // Rounds up: six tiles in three columns give (6 + 2) / 3 = 2 rows, two tiles in two columns
    // give 3 / 2 = 1.
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        QFrame* frame = tiles[static_cast<std::size_t>(i)]->frame;
        const bool visible = maximised < 0 || maximised == i;
        // While one tile is maximised the others are hidden and left out of the grid, but their
        // controllers are not touched.
        frame->setVisible(visible);
        if (!visible)
            continue;
        if (maximised >= 0)
            grid->addWidget(frame, 0, 0);
        else
            grid->addWidget(frame, i / columns, i % columns);
    }
    // A grid layout remembers stretch factors after its items are gone, so all three possible
    // columns and rows are set each time. Going from six tiles to two, column 2 must drop to 0 or
    // it would still claim a share of the width.
    for (int k = 0; k < 3; ++k) {
        grid->setColumnStretch(k, k < (maximised >= 0 ? 1 : columns) ? 1 : 0);
        grid->setRowStretch(k, k < (maximised >= 0 ? 1 : rows) ? 1 : 0);
    }
}

void MultiViewWindow::refreshTileLabels()
{
    for (int i = 0; i < tileCount(); ++i) {
        Tile& tile = *tiles[static_cast<std::size_t>(i)];
        const bool isSelected = i == selected;
        const QString name = tile.path.empty() ? ui("empty: drop a file or press O") : fileNameOf(tile.path);
        const QString sound = isSelected && !tile.path.empty() ? ui("   ♪ sound") : QString();
        // All three values are put in by one arg call, so a file name that contains "%3" is shown
        // as it is and not filled in.
        tile.label->setText(ui("%1 · %2%3").arg(QString::number(i + 1), name, sound));
        tile.frame->setStyleSheet(isSelected ? selectedFrameStyle : plainFrameStyle);
    }
}

// The same index again restores the grid; another index switches straight to that tile.
void MultiViewWindow::toggleMaximised(int index)
{
    maximised = maximised == index ? -1 : index;
    layoutGrid();
}

void MultiViewWindow::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

}  // namespace CorvelaneVideo
