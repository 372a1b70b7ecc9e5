// MainWindow: the actions on media files: deleting one from disk (the open file or any file of
// the library), copying the open file's path and showing it in its folder.
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "library/database/LibraryDatabase.h"
#include "library/database/LibraryPath.h"
#include "library/history/PlayHistory.h"
#include "library/pages/LibraryView.h"
#include "library/service/LibraryService.h"
#include "media/input/NetworkPath.h"
#include "platform/files/WinFiles.h"
#include "platform/shell/DesktopHandler.h"
#include "platform/shell/Explorer.h"
#include "platform/shell/WinShell.h"
#include "platform/text/Paths.h"
#include "ui/controls/ControlBar.h"
#include "ui/controls/SeekSlider.h"
#include "ui/controls/TimelinePreviews.h"
#include "ui/jobs/DetachedJob.h"
#include "ui/theme/ThemedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <filesystem>

namespace CorvelaneVideo {

namespace {

constexpr win::FILEOP_FLAGS kDeleteFlags =
    win::FOF_ALLOWUNDO | win::FOF_NOCONFIRMATION | win::FOF_SILENT | win::FOF_NOERRORUI;

// The root GetDriveTypeW is asked about: "X:\" for a drive letter; a path of this system's own
// absolute form is judged by the volume it lies on, so it stands for its own root.
std::u16string driveRoot(const std::u16string& path)
{
    if (path.size() >= 2 && path[1] == u':')
        return {path[0], u':', u'\\'};
    if (platform::isSystemAbsolutePath(path))
        return path;
    return {};
}

// Only a path that is not there counts as gone: a status that cannot be read may hide a file
// that is still there.
bool nothingAt(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
}

// The shell's delete; true when the file is gone.
bool deleteThroughShell(const std::u16string& path)
{
    std::u16string list = path;
    list.append(2, u'\0');
    win::SHFILEOPSTRUCTW operation;
    operation.wFunc = win::FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = kDeleteFlags;
    const bool failed = win::SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted;
    return !failed || nothingAt(platform::pathFromUtf16(path));
}

}  // namespace

bool isFixedLocalDrive(const std::u16string& path)
{
    if (isNetworkPath(platform::pathFromUtf16(path)))
        return false;
    const std::u16string root = driveRoot(path);
    return !root.empty() && win::GetDriveTypeW(root.c_str()) == win::DRIVE_FIXED;
}

void MainWindow::deleteFromDisk(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const std::u16string file = path.toStdU16String();
    const bool recycle = isFixedLocalDrive(file);
    const QString hint =
        recycle ? translateUi(QStringLiteral("The file goes to the Recycle Bin. It also leaves the library and every playlist."))
                : translateUi(QStringLiteral("This drive has no Recycle Bin: the file is deleted for good and cannot be "
                                             "restored. It also leaves the library and every playlist."));
    if (!confirmDialog(this, translateUi(QStringLiteral("Delete from disk")),
                       translateUi(QStringLiteral("Delete “%1” from the disk?")).arg(name), hint,
                       translateUi(QStringLiteral("Delete")), true))
        return;
    const bool wasOpen = !currentPath.empty() && libraryPath(platform::pathFromWide(currentPath)) ==
                                                     libraryPath(platform::pathFromUtf16(file));
    if (wasOpen)
        releaseOpenFile();
    if (!deleteThroughShell(file)) {
        // Not through translateError: its "in use by another program" would turn this into the
        // advice for a busy sound device.
        showErrorText(translateUi(QStringLiteral("Could not delete “%1”: %2"))
                          .arg(name, QStringLiteral("Windows could not delete the file (it may be in use by another program).")));
        return;
    }
    const bool forgotten = library->database().removePathEverywhere(platform::pathFromUtf16(file));
    libraryView->refresh();
    if (wasOpen)
        showLibrary(true);
    const QString done = (recycle ? translateUi(QStringLiteral("Moved to the Recycle Bin: %1"))
                                  : translateUi(QStringLiteral("Deleted: %1")))
                             .arg(name);
    // The file is gone either way; the user learns that the library still lists it.
    if (!forgotten)
        showErrorText(done + QStringLiteral(" ") + translateUi(library->changeFailureText()));
    else
        showMessage(done, 4000);
}

// Windows deletes no file that is still open: the play state is stored and every reader of the
// file let go before the shell is asked.
void MainWindow::releaseOpenFile()
{
    playHistory->close();
    if (fullScreen)
        setFullScreen(false);
    timelinePreviews->setSource(QString(), 0.0);
    controller->close();
    currentPath.clear();
    setWindowTitle(translateUi(QStringLiteral("Corvelane Video %1")).arg(QCoreApplication::applicationVersion()));
    controlBar->setPosition(0.0);
    controlBar->setDuration(0.0);
    controlBar->seekSlider()->setMarks({});
    updateNeighbours();
}

void MainWindow::copyFilePath()
{
    const QString path = QDir::toNativeSeparators(QFileInfo(QString::fromStdWString(currentPath)).absoluteFilePath());
    QApplication::clipboard()->setText(path);
    showMessage(translateUi(QStringLiteral("Full file path copied to clipboard.")), 1800);
}

void MainWindow::showInFolder()
{
    const QString path = QString::fromStdWString(currentPath);
    if (platform::startExplorer({QStringLiteral("/select,"), QDir::toNativeSeparators(path)}))
        return;
    const auto notShown = [](MainWindow* window) {
        window->showError(translateUi(QStringLiteral("The folder could not be shown.")));
    };
    // The handler may fail only after it started; that word comes from the layer's watcher.
    const QPointer<MainWindow> guard(this);
    const bool started = platform::openWithDesktopHandler(QUrl::fromLocalFile(QFileInfo(path).absolutePath()),
                                                          [guard, notShown] { postToGuiFor(guard, notShown); });
    if (!started)
        notShown(this);
}

}  // namespace CorvelaneVideo
