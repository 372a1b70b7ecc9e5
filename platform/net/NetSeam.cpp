/*
 * Stores what tests script for the network layer and logs the calls made through it. The setters
 * mark the seam as installed and change one shared state under its mutex. Request threads then
 * read that state: each entered call adds a log line and may be given a scripted error, while the
 * getters supply the certificate file and time-out.
 */
#include "platform/net/detail/NetSeam.h"

#include "platform/net/detail/CallGuard.h"

#include <atomic>
#include <map>
#include <mutex>

namespace platform {

namespace {

struct SeamState {
    std::mutex mutex;
    // By call name: how many failures are left, then the error to give. The transparent comparison
    // lets a string_view be looked up without building a string.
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

// Set by the first call of a test's: a program that never installs the seam keeps no log.
std::atomic<bool> installed{false};

SeamState& installedState()
{
    installed.store(true, std::memory_order_release);
    return state();
}

}  // namespace

namespace net {

bool seamInstalled()
{
    return installed.load(std::memory_order_acquire);
}

std::optional<win::DWORD> enterInstalledNetCall(std::string_view kind, const std::string& details)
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
    // A count of 2 fails two calls; the entry then stays at 0 and lets later ones through.
    --it->second.first;
    return static_cast<win::DWORD>(it->second.second);
}

std::string seamCaFile()
{
    if (!seamInstalled())
        return {};
    std::lock_guard lock(state().mutex);
    return state().caFile;
}

std::optional<int> seamTimeout()
{
    if (!seamInstalled())
        return std::nullopt;
    std::lock_guard lock(state().mutex);
    return state().timeout;
}

}  // namespace net

namespace seam {

void failNetCalls(const std::string& kind, int count, unsigned long errorCode)
{
    SeamState& s = installedState();
    std::lock_guard lock(s.mutex);
    s.failures[kind] = {count, errorCode};
}

std::vector<std::string> netCallLog()
{
    std::lock_guard lock(state().mutex);
    return state().log;
}

void clearNetCallLog()
{
    SeamState& s = installedState();
    std::lock_guard lock(s.mutex);
    s.log.clear();
}

void setNetCaFile(const std::string& pemFile)
{
    SeamState& s = installedState();
    std::lock_guard lock(s.mutex);
    s.caFile = pemFile;
}

void setNetTimeout(std::optional<int> milliseconds)
{
    SeamState& s = installedState();
    std::lock_guard lock(s.mutex);
    s.timeout = milliseconds;
}

void resetNetSeam()
{
    SeamState& s = installedState();
    std::lock_guard lock(s.mutex);
    s.failures.clear();
    s.log.clear();
    s.caFile.clear();
    s.timeout.reset();
    // Runs with the seam's mutex held and takes the handle registry's mutex in turn, so the two
    // must not be taken in the opposite order elsewhere.
    net::clearQuit();
}

}  // namespace seam

}  // namespace platform
