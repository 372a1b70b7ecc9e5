/*
 * Walks a folder tree depth first with a stack of directory iterators, one for each open level.
 * next() hands out an entry and merely notes that it is a folder; the descent waits for the
 * following call, so the caller can cancel it with skipFolder() in between.
 */
#include "platform/files/DirectoryWalk.h"

#include "platform/files/detail/FileSeamState.h"

namespace platform {

DirectoryWalk::DirectoryWalk(const std::filesystem::path& root)
{
    isStarted = openFolder(root);
}

bool DirectoryWalk::openFolder(const std::filesystem::path& folder)
{
    if (detail::directoryOpenFails(folder))
        return false;
    std::error_code error;
    std::filesystem::directory_iterator iterator(folder, error);
    if (error)
        return false;
    stack.push_back(std::move(iterator));
    return true;
}

DirectoryWalk::Step DirectoryWalk::next()
{
    if (advanceFailed)
        return Step::failed;
    if (descendPending) {
        descendPending = false;
        // The current entry still names this folder for the caller's report, and the next call
        // carries on with its siblings.
        if (!openFolder(current.path()))
            return Step::unopenedFolder;
    }
    while (!stack.empty()) {
        std::filesystem::directory_iterator& top = stack.back();
        if (top == std::filesystem::directory_iterator()) {
            stack.pop_back();
            continue;
        }
        // Copied first, since the increment moves the iterator off this entry.
        current = *top;
        std::error_code error;
        top.increment(error);
        // A failed advance still hands out the entry in hand; the walk ends at the next call.
        advanceFailed = error || detail::walkFailsAfterEntry(++entriesWalked);
        std::error_code kindError;
        descendPending = current.is_directory(kindError) && !current.is_symlink(kindError);
        return Step::entry;
    }
    return Step::end;
}

}  // namespace platform
