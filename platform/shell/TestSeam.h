// Test seam of the shell layer: a fault for the next file SHFileOperationW deletes, the log of
// the files it was asked to delete, and the desktop's handler the layer runs. Set and read by the
// test's thread; guarded by a mutex, so the call may run on any thread. The drive table is the
// file layer's (platform/files).
#pragma once

#include "platform/text/WinTypes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace platform::seam {

enum class DeleteFault {
    trashRefused,        // the trash takes nothing, as on a drive without a Recycle Bin
    failsAfterDeleting,  // the file goes, and the call reports failure all the same
};
// The next file SHFileOperationW deletes meets FAULT; the one after it is deleted normally.
void failNextDelete(DeleteFault fault);

struct ShellDelete {
    std::u16string path;
    win::WORD flags = 0;
    // Descriptors this process held open on the file when it was asked to delete it: Windows
    // refuses to delete a file that is still open, this system does not.
    int openDescriptors = 0;
};
std::vector<ShellDelete> shellDeletes();

// Descriptors this process holds open on the file at PATH (0 when there is none).
int openDescriptorsOn(const std::filesystem::path& path);

// The program run as the desktop's handler of files and folders in place of the one the layer
// finds ("xdg-open" on PATH); it gets the URL as its one argument. A path where nothing can be
// started stands for a handler that cannot start.
void scriptDesktopHandler(std::filesystem::path program);

// No fault, an empty log, the desktop's handler found as usual.
void resetShellSeam();

}  // namespace platform::seam
