// MainWindow: the snapshot of the picture on screen and the contact sheet of the open file. Both
// name their file on the GUI thread, write it on a detached thread and report in the message
// line; a result that finds the window gone is dropped.
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "media/export/PngWriter.h"
#include "tools/contactsheet/ContactSheet.h"
#include "ui/jobs/DetachedJob.h"
#include "window/main/PictureNames.h"
#include "window/main/SnapshotWriter.h"

#include <QDir>

#include <new>
#include <stdexcept>
#include <utility>

namespace CorvelaneVideo {

namespace {

// Message durations in milliseconds. A saved file's message stays longest because it carries the
// path to be read.
constexpr int kShortMs = 1800;
constexpr int kFailureMs = 4000;
constexpr int kSnapshotSavedMs = 5000;
constexpr int kSheetSavedMs = 6000;
constexpr int kSheetTileWidth = 320;

}  // namespace

void MainWindow::makeSnapshot()
{
    // The shared pointer keeps this frame alive for the worker thread, even if the controller
    // moves on to another picture meanwhile.
    std::shared_ptr<const VideoFrame> picture = controller->lastShownPicture();
    if (!picture) {
        showMessage(translateUi(QStringLiteral("No frame to capture")), kShortMs);
        return;
    }
    // The name is made before the job starts because picture is moved into the job below and
    // picture->time could not be read after that.
    const QString path = snapshotFileName(picturesFolder(), pictureBaseName(QString::fromStdWString(currentPath)),
                                          snapshotTimeStamp(picture->time), reservedPictureNames);
    // The file does not exist until the worker writes it, so the name is held here. Without that,
    // two snapshots taken at 10 s would both get "name 00-00-10.png"; with it the second becomes
    // "name 00-00-10 (2).png".
    reservedPictureNames.insert(path);
    showMessage(translateUi(QStringLiteral("Saving the snapshot…")), kShortMs);
    QPointer<MainWindow> guard(this);
    // A job that does not start never posts a result, so the failure is reported directly. That
    // also releases the reserved name.
    if (!startDetachedJob([guard, picture = std::move(picture), path] { runSnapshot(guard, picture, path); }))
        snapshotDone(false, path);
}

// Runs on the worker thread and touches no member of the window. The guard is only passed along,
// and the window is reached again through postToGuiFor.
void MainWindow::runSnapshot(QPointer<MainWindow> window, std::shared_ptr<const VideoFrame> picture, QString path)
{
    const bool saved = writeSnapshot(*picture, path);
    postToGuiFor(std::move(window), [saved, path = std::move(path)](MainWindow* target) {
        target->snapshotDone(saved, path);
    });
}

void MainWindow::snapshotDone(bool saved, const QString& path)
{
    // Released on success and failure alike: a saved file now blocks the name by existing, and a
    // failed one leaves it free for the next try.
    reservedPictureNames.remove(path);
    if (saved)
        showMessage(translateUi(QStringLiteral("Snapshot saved: ")) + QDir::toNativeSeparators(path), kSnapshotSavedMs);
    else
        showMessage(translateUi(QStringLiteral("The snapshot could not be saved")), kFailureMs);
}

void MainWindow::makeContactSheet(int columns, int rows)
{
    if (currentPath.empty()) {
        showMessage(translateUi(QStringLiteral("Open a video first")), kShortMs);
        return;
    }
    if (contactSheetRunning) {
        showMessage(translateUi(QStringLiteral("A contact sheet is already being made")), kShortMs);
        return;
    }
    // Set before the job starts and cleared only in contactSheetDone, so each path from here on
    // has to end there or later requests are refused.
    contactSheetRunning = true;
    // The job reads this same flag as its stop signal; a true left from before would reach the new
    // sheet.
    cancelFlag->store(false);
    const QString path =
        contactSheetFileName(picturesFolder(), pictureBaseName(QString::fromStdWString(currentPath)), reservedPictureNames);
    reservedPictureNames.insert(path);
    showMessage(translateUi(QStringLiteral("Contact sheet: 0 of %1…")).arg(columns * rows), 0);
    QPointer<MainWindow> guard(this);
    // The job gets its own copies of the path and the grid, since currentPath may change while it
    // runs. Sharing the flag's pointer keeps the flag alive even if the window goes first.
    if (!startDetachedJob([guard, stop = cancelFlag, video = currentPath, path, columns, rows] {
            runContactSheet(guard, stop, video, path, columns, rows);
        }))
        contactSheetDone(false, false, path);
}

void MainWindow::runContactSheet(QPointer<MainWindow> window, std::shared_ptr<std::atomic<bool>> stop,
                                 std::wstring video, QString path, int columns, int rows)
{
    // The guard is copied at each progress step, not moved, because later steps and the final
    // result need it too.
    const ContactSheetProgress progress = [window](int done, int total) {
        postToGuiFor(window, [done, total](MainWindow* target) { target->contactSheetProgress(done, total); });
    };
    bool made = false;
    bool written = false;
    // Running out of memory must still reach the post below, or contactSheetRunning would stay
    // true. Thrown while rendering, it leaves made false; thrown while writing the PNG, it leaves
    // made true and written false, which picks the "could not be saved" message.
    try {
        ContactSheetImage image;
        std::string error;
        made = renderContactSheet(video, {columns, rows, kSheetTileWidth}, &image, &error, stop.get(), progress);
        written = made && writePng(path.toStdU16String(), image.width, image.height, image.pixels.data());
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    postToGuiFor(std::move(window), [made, written, path = std::move(path)](MainWindow* target) {
        target->contactSheetDone(made, written, path);
    });
}

void MainWindow::contactSheetProgress(int done, int total)
{
    // Progress queued behind the result finds the flag already clear.
    if (contactSheetRunning)
        showMessage(translateUi(QStringLiteral("Contact sheet: %1 of %2…"))
                        .arg(QString::number(done), QString::number(total)),
                    0);
}

void MainWindow::contactSheetDone(bool made, bool written, const QString& path)
{
    reservedPictureNames.remove(path);
    contactSheetRunning = false;
    // written implies made, so it is tested first; made alone means the picture was rendered but
    // not stored.
    if (written)
        showMessage(translateUi(QStringLiteral("Contact sheet saved: ")) + QDir::toNativeSeparators(path), kSheetSavedMs);
    else if (made)
        showMessage(translateUi(QStringLiteral("The contact sheet could not be saved")), kFailureMs);
    else
        showMessage(translateUi(QStringLiteral("The contact sheet could not be made")), kFailureMs);
}

}  // namespace CorvelaneVideo
