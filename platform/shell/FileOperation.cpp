/*
 * Deletes a list of paths one after another and stops at the first error, so earlier paths stay
 * deleted and later ones are untouched. Each path first goes through the test seam, which logs it
 * and may hand back a fault, then to the trash or to permanent removal. A path listed twice fails
 * the second time, as its file is already gone.
 */
#include "platform/shell/WinShell.h"

#include "platform/files/WinFiles.h"
#include "platform/shell/detail/ShellSeamState.h"
#include "platform/text/Paths.h"

#include <QFile>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

namespace {

using platform::seam::DeleteFault;

// For "a\0bc\0\0" the pointer advances by 2, then by 3, and lands on the empty entry that ends the
// loop. The views point into the caller's list, which must outlive them.
std::vector<std::u16string_view> pathList(PCZZWSTR list)
{
    std::vector<std::u16string_view> paths;
    for (std::u16string_view path(list); !path.empty(); path = std::u16string_view(list)) {
        paths.push_back(path);
        list += path.size() + 1;
    }
    return paths;
}

bool movedToTrash(std::u16string_view path)
{
    return QFile::moveToTrash(QString::fromStdU16String(std::u16string(path)));
}

bool onFixedDrive(const std::filesystem::path& file)
{
    std::error_code error;
    const std::u16string absolute = platform::pathToUtf16(std::filesystem::absolute(file, error));
    return !error && GetDriveTypeW(absolute.c_str()) == DRIVE_FIXED;
}

DWORD removed(const std::filesystem::path& file)
{
    std::error_code error;
    const auto count = std::filesystem::remove_all(file, error);
    if (error)
        return error == std::errc::no_such_file_or_directory ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    // remove_all returns 0 without an error for a path that does not exist, so the count tells a
    // missing file from a deleted one.
    return count == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

DWORD deleteOne(std::u16string_view path, FILEOP_FLAGS flags)
{
    // Taken before anything is deleted, because the seam counts the descriptors open on a file
    // that must still exist.
    const std::optional<DeleteFault> fault = platform::detail::takeDeleteFault(path, flags);
    const std::filesystem::path file = platform::pathFromUtf16(path);
    const bool toTrash = (flags & FOF_ALLOWUNDO) != 0;
    DWORD result = ERROR_SUCCESS;
    if (toTrash && fault != DeleteFault::trashRefused && movedToTrash(path))
        result = ERROR_SUCCESS;
    else if (toTrash && onFixedDrive(file))
        return ERROR_ACCESS_DENIED;  // the user was told the file can be restored: it stays
    else
        result = removed(file);
    if (result == ERROR_SUCCESS && fault == DeleteFault::failsAfterDeleting)
        return ERROR_ACCESS_DENIED;
    return result;
}

}  // namespace

int SHFileOperationW(LPSHFILEOPSTRUCTW operation)
{
    if (!operation || operation->wFunc != FO_DELETE || !operation->pFrom)
        return static_cast<int>(ERROR_INVALID_PARAMETER);
    operation->fAnyOperationsAborted = FALSE;
    for (std::u16string_view path : pathList(operation->pFrom)) {
        const DWORD error = deleteOne(path, operation->fFlags);
        if (error != ERROR_SUCCESS)
            return static_cast<int>(error);
    }
    return 0;
}

}  // namespace win
