#include "platform/net/detail/NetSeam.h"

#include "platform/net/detail/CallGuard.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct SeamState {
    std::mutex mutex;
    std::map<std::string, std::pair<int, unsigned long>, std::less<>> failures;
    std::vector<std::string> log;
    std::string caFile;
    std::optional<int> timeout;
};

SeamState& state()
{
    static SeamState s;
    return s;
}

}  // namespace

namespace net {

std::optional<win::DWORD> enterNetCall(std::string_view kind, std::string_view details)
{
    SeamState& s = state();
    std::lock_guard lock(s.mutex);
    std::string line(kind);
    if (!details.empty())
        line.append(" ").append(details);
    s.log.push_back(std::move(line));
    auto it = s.failures.find(kind);
    if (it == s.failures.end() || it->second.first <= 0)
        return std::nullopt;
    --it->second.first;
    return static_cast<win::DWORD>(it->second.second);
}

std::string seamCaFile()
{
    std::lock_guard lock(state().mutex);
    return state().caFile;
}

std::optional<int> seamTimeout()
{
    std::lock_guard lock(state().mutex);
    return state().timeout;
}

}  // namespace net

namespace seam {

void failNetCalls(const std::string& kind, int count, unsigned long errorCode)
{
    std::lock_guard lock(state().mutex);
    state().failures[kind] = {count, errorCode};
}

std::vector<std::string> netCallLog()
{
    std::lock_guard lock(state().mutex);
    return state().log;
}

void clearNetCallLog()
{
    std::lock_guard lock(state().mutex);
    state().log.clear();
}

void setNetCaFile(const std::string& pemFile)
{
    std::lock_guard lock(state().mutex);
    state().caFile = pemFile;
}

void setNetTimeout(std::optional<int> milliseconds)
{
    std::lock_guard lock(state().mutex);
    state().timeout = milliseconds;
}

void resetNetSeam()
{
    std::lock_guard lock(state().mutex);
    state().failures.clear();
    state().log.clear();
    state().caFile.clear();
    state().timeout.reset();
    net::clearQuit();
}

}  // namespace seam

}  // namespace platform
