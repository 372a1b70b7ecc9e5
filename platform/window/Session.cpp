#include "platform/text/Unicode.h"
#include "platform/window/TestSeam.h"
#include "platform/window/detail/Session.h"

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
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '-' || c == '_';
        out.push_back(keep ? c : '_');
    }
    return out;
}

std::string environmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string channelFileName(const std::u16string& name, const char* suffix)
{
    return fileSafe(windowseam::sessionName()) + "." + fileSafe(platform::utf16ToUtf8(name)) + suffix;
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
    return "/tmp/corvelane-video-" + std::to_string(static_cast<unsigned long>(getuid()));
}

std::string channelPath(const std::u16string& name)
{
    return runtimeFolder() + "/" + channelFileName(name, ".sock");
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
    const std::string folder = windowseam::runtimeFolder();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

}  // namespace detail
}  // namespace win
