/*
 * Derives the per-session names and private folders behind the lock file and the channel sockets,
 * and holds the call log and the deadline scale. Building a path touches no disk, so a caller runs
 * the matching ensure function before it opens the path. One mutex guards the session name, scale
 * and log; the pointer to the local property table is a separate atomic.
 */
#include "platform/text/Unicode.h"
#include "platform/window/TestSeam.h"
#include "platform/window/detail/PropertyTable.h"
#include "platform/window/detail/Session.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

struct SessionState {
    std::mutex mutex;
    std::string sessionName;
    double deadlineScale = 1.0;
    std::vector<std::string> log;
};

SessionState& state()
{
    static SessionState s;
    return s;
}

// Names become file names: keep letters, digits, '.', '-' and '_', replace the rest.
std::string fileSafe(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // The test is per byte, so the output is as long as the input: ":0" becomes "_0", and a
        // two-byte UTF-8 letter becomes "__". A '/' is replaced too, so a name cannot add a folder
        // level.
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '-' || c == '_';
        out.push_back(keep ? c : '_');
    }
    return out;
}

std::string environmentText(const char* name)
{
    // getenv gives null for an unset variable, which std::string must not be built from; callers
    // see unset and empty alike.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string channelFileName(const std::u16string& name, const char* suffix)
{
    return fileSafe(windowseam::sessionName()) + "." + fileSafe(platform::utf16ToUtf8(name)) + suffix;
}

// A local socket's path holds at most 107 bytes: the session's sockets are named by a digest.
std::string digestOf(const std::string& text)
{
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    // Unsigned, so a byte of 0x80 or more is not sign-extended into the upper bits of the hash.
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits and the terminator. The zero padding keeps the width fixed, which the
    // length count in socketFolder relies on.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

constexpr std::size_t kSocketPathLimit = 107;

std::string fallbackFolder()
{
    return "/tmp/corvelane-video-" + std::to_string(static_cast<unsigned long>(getuid()));
}

// A folder of ours alone: made 0700, and refused when someone else made it or opened it up.
bool ensurePrivateFolder(const std::string& folder)
{
    // An existing folder is not an error here, but mkdir leaves its owner and mode as they were,
    // so the checks below decide.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link fails S_ISDIR. Mode 0700 passes; 0750 is
    // refused.
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

std::string socketFolder()
{
    const std::string folder = windowseam::runtimeFolder();
    // Measures with a dummy digest, so the choice is the same for every property name. With a
    // 16-byte session part, 39 bytes follow the folder, and a folder of up to 68 bytes stays.
    const std::string longest = folder + "/" + windowseam::sessionName().substr(0, 16) + ".0123456789abcdef.sock";
    return longest.size() <= kSocketPathLimit ? folder : fallbackFolder();
}

}  // namespace

namespace windowseam {

void setSessionName(const std::string& name)
{
    std::lock_guard lock(state().mutex);
    state().sessionName = name;
}

std::string sessionName()
{
    {
        // The block releases the lock before the environment is read. The mutex is not recursive,
        // so this must not be called with it held.
        std::lock_guard lock(state().mutex);
        if (!state().sessionName.empty())
            return state().sessionName;
    }
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const std::string value = environmentText(variable);
        if (!value.empty())
            return value;
    }
    return "console";
}

std::string runtimeFolder()
{
    const std::string runtime = environmentText("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime + "/corvelane-video";
    return fallbackFolder();
}

std::string channelPath(const std::u16string& name)
{
    return socketFolder() + "/" + channelPrefix() + digestOf(platform::utf16ToUtf8(name)) + ".sock";
}

std::string channelPrefix()
{
    // The closing dot separates sessions: "_1." does not match a file that starts with "_10.".
    return fileSafe(sessionName()).substr(0, 16) + ".";
}

void setDeadlineScale(double scale)
{
    std::lock_guard lock(state().mutex);
    state().deadlineScale = scale;
}

std::vector<std::string> callLog()
{
    std::lock_guard lock(state().mutex);
    return state().log;
}

void clearCallLog()
{
    std::lock_guard lock(state().mutex);
    state().log.clear();
}

}  // namespace windowseam

namespace detail {

void logCall(const std::string& line)
{
    std::lock_guard lock(state().mutex);
    state().log.push_back(line);
}

bool ensureRuntimeFolder()
{
    return ensurePrivateFolder(windowseam::runtimeFolder());
}

bool ensureChannelFolder()
{
    // The lock file stays in the runtime folder even when the sockets fall back to the other one,
    // so both are checked.
    return ensureRuntimeFolder() && ensurePrivateFolder(socketFolder());
}

std::string lockPath(const std::u16string& name)
{
    return windowseam::runtimeFolder() + "/" + channelFileName(name, ".lock");
}

double deadlineScale()
{
    std::lock_guard lock(state().mutex);
    return state().deadlineScale;
}

namespace {

// Only the pointer is kept, so the table must outlive every later lookup.
std::atomic<const LocalTable*> localTable{nullptr};

}  // namespace

void setLocalTable(const LocalTable* table)
{
    localTable.store(table);
}

HANDLE localProperty(HWND window, LPCWSTR name)
{
    const LocalTable* table = localTable.load();
    return table ? table->property(window, name) : nullptr;
}

std::vector<HWND> localWindows()
{
    const LocalTable* table = localTable.load();
    return table ? table->windows() : std::vector<HWND>{};
}

}  // namespace detail
}  // namespace win
