// MainWindow: the tool windows for the open file (analyzer, converter, trim, multi-view).
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "playback/controller/PlaybackController.h"
#include "tools/analysis/AnalysisReport.h"
#include "tools/dialogs/AnalyzerDialog.h"
#include "tools/dialogs/ConvertDialog.h"
#include "tools/dialogs/MultiViewWindow.h"
#include "tools/dialogs/TrimDialog.h"

#include <QPointer>

namespace CorvelaneVideo {

namespace {

// The dialog takes the size its contents ask for, but never less than a size it was given:
// the analyzer is made 640x560, and its text box alone would ask for about half of that.
void adjustToContents(QWidget* dialog)
{
    const QSize given = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : QSize();
    dialog->adjustSize();
    dialog->resize(dialog->size().expandedTo(given));
}

// Centred on the window: its centre in screen coordinates, minus half the dialog's size.
void centreOn(QWidget* window, QWidget* dialog)
{
    adjustToContents(dialog);
    const QPoint centre = window->mapToGlobal(window->rect().center());
    dialog->move(centre.x() - dialog->width() / 2, centre.y() - dialog->height() / 2);
}

void showRaised(QWidget* window, QWidget* dialog)
{
    centreOn(window, dialog);
    dialog->show();
    dialog->raise();
}

}  // namespace

PlaybackStats MainWindow::currentPlaybackStats()
{
    PlaybackStats stats;
    stats.decoder = QString::fromStdString(controller->decoderDescription());
    stats.speed = controller->speed;
    stats.framesShown = controller->picturesShown;
    stats.framesDropped = controller->picturesDropped;
    stats.maxAvOffsetMs = controller->largestOffset * 1000.0;
    return stats;
}

void MainWindow::showAnalyzer()
{
    if (currentPath.empty()) {
        showMessage(translateUi("Open a video first"), 1800);
        return;
    }
    if (!analyzerDialog)
        analyzerDialog = new AnalyzerDialog(this);
    analyzerDialog->showReading();
    showRaised(this, analyzerDialog);
    analyzerDialog->analyze(currentPath, currentPlaybackStats());
}

void MainWindow::showConverter()
{
    if (!convertDialog)
        convertDialog = new ConvertDialog(this);
    if (!currentPath.empty())
        convertDialog->queueFiles({currentPath});
    showRaised(this, convertDialog);
}

void MainWindow::showTrim()
{
    if (currentPath.empty()) {
        showMessage(translateUi("Open a video first"), 1800);
        return;
    }
    if (trimDialog) {
        trimDialog->raise();
        trimDialog->activateWindow();
        return;
    }
    auto* dialog = new TrimDialog(currentPath, controller->mediaInfo, controller->position(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PlaybackController> playback = controller.get();
    dialog->currentPosition = [playback] { return playback ? playback->position() : 0.0; };
    trimDialog = dialog;
    centreOn(this, dialog);
    dialog->show();
}

void MainWindow::showMultiView()
{
    if (multiView) {
        multiView->raise();
        multiView->activateWindow();
        return;
    }
    const double position = controller->position();
    if (controller->state == PlaybackController::Playing)
        controller->pause();
    // Without a parent, so that it is a window of its own; closing the player deletes it.
    multiView = new MultiViewWindow(nullptr, {});
    multiView->setAttribute(Qt::WA_DeleteOnClose);
    if (!currentPath.empty())
        multiView->loadIntoTile(0, currentPath, position);
    multiView->show();
    multiView->raise();
    multiView->activateWindow();
}

}  // namespace CorvelaneVideo
