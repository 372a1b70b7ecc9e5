/*
 * Holds the process-wide settings and counters through which tests steer the file layer. The
 * functions in seam write the settings, and those in detail let the file calls ask about them and
 * report what they did. Settings are read and written under one mutex, while the counters are
 * atomics that need no lock to increment. Without test settings the tables point at the system's
 * own paths and no failure or delay applies. A reset returns to that state.
 */
#include "platform/files/TestSeam.h"
#include "platform/files/WinFiles.h"
#include "platform/files/detail/FileSeamState.h"
#include "platform/files/detail/PathPrefix.h"

#include <atomic>
#include <map>
#include <mutex>

namespace platform {

namespace {

const char* const defaultFileSystemTable = "/etc/fstab";
const char* const defaultMountTable = "/proc/self/mountinfo";
const char* const defaultBlockDeviceFolder = "/sys/dev/block";

// The mutex guards the settings and is not recursive, so no function here may call another locking
// one while holding it.
struct SeamState {
    std::mutex mutex;
    std::filesystem::path remoteRoot;
    std::map<char16_t, win::UINT> driveTypes;
    // Empty means that reads do not fail; failuresLeft has a meaning only while this is set.
    std::optional<std::uint64_t> failFrom;
    std::uint64_t failuresLeft = 0;
    std::filesystem::path failingFolder;
    std::optional<std::uint64_t> failingWalkEntry;
    std::filesystem::path fileSystemTable = defaultFileSystemTable;
    std::filesystem::path mountTable = defaultMountTable;
    std::filesystem::path blockDeviceFolder = defaultBlockDeviceFolder;
    std::filesystem::path slowPath;
    std::chrono::milliseconds readDelay{0};
    std::atomic<std::uint64_t> createFileCalls{0};
    std::atomic<std::uint64_t> readFileCalls{0};
    std::atomic<std::uint64_t> largestRead{0};
    std::atomic<std::uint64_t> wfopenCalls{0};
    std::atomic<std::uint64_t> regularFileOpens{0};
};

// Never destroyed: a detached job may still open files while the exit handlers run.
SeamState& state()
{
    static SeamState* instance = new SeamState;
    return *instance;
}

char16_t upperLetter(char16_t letter)
{
    return (letter >= u'a' && letter <= u'z') ? char16_t(letter - u'a' + u'A') : letter;
}

}  // namespace

namespace seam {

void setRemoteRoot(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::lock_guard lock(state().mutex);
    // Stored absolute and normalized, because underRemoteRoot compares it with a normalized
    // absolute path.
    state().remoteRoot =
        folder.empty() ? std::filesystem::path() : std::filesystem::absolute(folder, ec).lexically_normal();
}

void setDriveType(char16_t letter, win::UINT type)
{
    std::lock_guard lock(state().mutex);
    // Erasing the entry makes declaredDriveType return nullopt for the letter, rather than an
    // explicit DRIVE_NO_ROOT_DIR.
    if (type == win::DRIVE_NO_ROOT_DIR)
        state().driveTypes.erase(upperLetter(letter));
    else
        state().driveTypes[upperLetter(letter)] = type;
}

void failReadsFrom(std::optional<std::uint64_t> offset, std::uint64_t failures)
{
    std::lock_guard lock(state().mutex);
    state().failFrom = offset;
    state().failuresLeft = failures;
}

void failDirectoryOpen(const std::filesystem::path& folder)
{
    std::lock_guard lock(state().mutex);
    // Normalized but not made absolute: a relative folder here does not match an absolute one
    // given to directoryOpenFails.
    state().failingFolder = folder.lexically_normal();
}

void failWalkAfterEntry(std::optional<std::uint64_t> entry)
{
    std::lock_guard lock(state().mutex);
    state().failingWalkEntry = entry;
}

void setFileSystemTable(const std::filesystem::path& table)
{
    std::lock_guard lock(state().mutex);
    state().fileSystemTable = table;
}

void setMountTable(const std::filesystem::path& table)
{
    std::lock_guard lock(state().mutex);
    state().mountTable = table;
}

void setBlockDeviceFolder(const std::filesystem::path& folder)
{
    std::lock_guard lock(state().mutex);
    state().blockDeviceFolder = folder;
}

void slowReadsOf(const std::filesystem::path& path, std::chrono::milliseconds delay)
{
    std::error_code ec;
    std::lock_guard lock(state().mutex);
    // An empty path leaves slowPath in place and sets just the delay to zero, which is what
    // reaches reads of handles already marked as slowed.
    if (!path.empty())
        state().slowPath = std::filesystem::absolute(path, ec).lexically_normal();
    state().readDelay = path.empty() ? std::chrono::milliseconds(0) : delay;
}

FileCallCounts fileCallCounts()
{
    // The counters are loaded one after another, so the result is a consistent picture only when
    // no file call runs meanwhile.
    return {state().createFileCalls.load(), state().readFileCalls.load(), state().largestRead.load(),
            state().wfopenCalls.load(), state().regularFileOpens.load()};
}

void resetFileSeam()
{
    std::lock_guard lock(state().mutex);
    state().remoteRoot.clear();
    state().driveTypes.clear();
    // failuresLeft may keep its old value, since failReadsFrom sets it anew together with the
    // offset.
    state().failFrom.reset();
    state().failingFolder.clear();
    state().failingWalkEntry.reset();
    state().fileSystemTable = defaultFileSystemTable;
    state().mountTable = defaultMountTable;
    state().blockDeviceFolder = defaultBlockDeviceFolder;
    state().slowPath.clear();
    state().readDelay = std::chrono::milliseconds(0);
    state().createFileCalls = 0;
    state().readFileCalls = 0;
    state().largestRead = 0;
    state().wfopenCalls = 0;
    state().regularFileOpens = 0;
}

}  // namespace seam

namespace detail {

bool underRemoteRoot(const std::filesystem::path& absolutePath)
{
    std::lock_guard lock(state().mutex);
    const std::filesystem::path& root = state().remoteRoot;
    // Without this test an unset root would go to pathContains as an empty path.
    if (root.empty())
        return false;
    return pathContains(root, absolutePath.lexically_normal());
}

std::optional<win::UINT> declaredDriveType(char16_t letter)
{
    std::lock_guard lock(state().mutex);
    auto found = state().driveTypes.find(upperLetter(letter));
    // No entry means that no test declared the letter, which the caller can tell apart from a
    // declared type.
    if (found == state().driveTypes.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::uint64_t> readFailureOffset()
{
    std::lock_guard lock(state().mutex);
    return state().failFrom;
}

bool slowedPath(const std::filesystem::path& path)
{
    std::lock_guard lock(state().mutex);
    if (state().slowPath.empty())
        return false;
    std::error_code ec;
    return std::filesystem::absolute(path, ec).lexically_normal() == state().slowPath;
}

std::chrono::milliseconds slowReadDelay()
{
    std::lock_guard lock(state().mutex);
    return state().readDelay;
}

void countReadFailure()
{
    std::lock_guard lock(state().mutex);
    // With two failures set, the first call takes the count from 2 to 1 and the second to 0, which
    // clears the offset so that later reads succeed. A count that starts at 0 is not decremented,
    // so the offset then stays until it is set again or reset.
    if (state().failuresLeft > 0 && --state().failuresLeft == 0)
        state().failFrom.reset();
}

bool directoryOpenFails(const std::filesystem::path& folder)
{
    std::lock_guard lock(state().mutex);
    return !state().failingFolder.empty() && folder.lexically_normal() == state().failingFolder;
}

bool walkFailsAfterEntry(std::uint64_t entry)
{
    std::lock_guard lock(state().mutex);
    // An empty optional equals no number, so an unset entry never fails a walk.
    return state().failingWalkEntry == entry;
}

// Returned by value, as a reference would be read after the lock is released.
std::filesystem::path fileSystemTable()
{
    std::lock_guard lock(state().mutex);
    return state().fileSystemTable;
}

std::filesystem::path mountTable()
{
    std::lock_guard lock(state().mutex);
    return state().mountTable;
}

std::filesystem::path blockDeviceFolder()
{
    std::lock_guard lock(state().mutex);
    return state().blockDeviceFolder;
}

void countCreateFile()
{
    ++state().createFileCalls;
}

void countWfopen()
{
    ++state().wfopenCalls;
}

void countRegularFileOpen()
{
    ++state().regularFileOpens;
}

void countReadFile(std::uint64_t bytesToRead)
{
    ++state().readFileCalls;
    std::uint64_t seen = state().largestRead.load();
    // A failed exchange reloads seen, so the loop ends once this size is stored or another thread
    // has stored one at least as large. Asking for 8192 against 4096 retries; if 16384 appears
    // meanwhile, it stops and keeps that.
    while (bytesToRead > seen && !state().largestRead.compare_exchange_weak(seen, bytesToRead)) {
    }
}

}  // namespace detail

}  // namespace platform
