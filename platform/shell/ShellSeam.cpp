/*
 * Keeps one mutex-guarded state shared by the tests and the shell layer. Tests arm a fault or name
 * a handler; a delete then logs itself and uses up the fault, while the launcher lookup reads the
 * handler. Readers get copies, so nothing refers to the state once the lock is released.
 */
#include "platform/shell/TestSeam.h"
#include "platform/shell/detail/ShellSeamState.h"

#include "platform/text/Paths.h"

#include <filesystem>
#include <mutex>
#include <utility>
#include <sys/stat.h>

namespace platform {

namespace {

struct SeamState {
    std::mutex mutex;
    std::optional<seam::DeleteFault> nextFault;
    std::vector<seam::ShellDelete> deletes;
    std::optional<std::filesystem::path> desktopHandler;
};

SeamState& state()
{
    static SeamState instance;
    return instance;
}

}  // namespace

namespace seam {

// The entries of /proc/self/fd that lead to the same file as PATH.
int openDescriptorsOn(const std::filesystem::path& path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return 0;
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error)) {
        struct stat open {};
        // stat follows the /proc link to the open file, so device and inode match even when the
        // descriptor was opened through another name, such as a hard link.
        if (::stat(entry->path().c_str(), &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino)
            ++count;
    }
    return count;
}

void failNextDelete(DeleteFault fault)
{
    std::lock_guard lock(state().mutex);
    state().nextFault = fault;
}

std::vector<ShellDelete> shellDeletes()
{
    std::lock_guard lock(state().mutex);
    return state().deletes;
}

void scriptDesktopHandler(std::filesystem::path program)
{
    std::lock_guard lock(state().mutex);
    state().desktopHandler = std::move(program);
}

void resetShellSeam()
{
    std::lock_guard lock(state().mutex);
    state().nextFault.reset();
    state().deletes.clear();
    state().desktopHandler.reset();
}

}  // namespace seam

namespace detail {

std::optional<seam::DeleteFault> takeDeleteFault(std::u16string_view path, win::WORD flags)
{
    // Counted before locking, so the walk through /proc does not hold up other threads.
    const int descriptors = seam::openDescriptorsOn(pathFromUtf16(path));
    std::lock_guard lock(state().mutex);
    state().deletes.push_back({std::u16string(path), flags, descriptors});
    // Read and cleared under one lock, so a fault reaches a single delete.
    return std::exchange(state().nextFault, std::nullopt);
}

std::optional<std::filesystem::path> scriptedDesktopHandler()
{
    std::lock_guard lock(state().mutex);
    return state().desktopHandler;
}

}  // namespace detail

}  // namespace platform
