/*
 * Asks the platform at each call, the file first and its folder only if the file is not
 * write-protected, to pick between two fixed sentences.
 */
#include "library/database/LibraryMessages.h"

#include "platform/files/FileInfo.h"

namespace CorvelaneVideo {

bool libraryFileIsWriteProtected(const std::filesystem::path& file)
{
    return platform::isWriteProtected(file) || platform::isWriteProtected(file.parent_path());
}

std::string changeFailureText(const std::filesystem::path& file)
{
    return libraryFileIsWriteProtected(file) ? kLibraryReadOnlyText : kLibraryNotChangedText;
}

}  // namespace CorvelaneVideo
