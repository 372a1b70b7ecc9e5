#include "platform/gpu/detail/Seam.h"

#include <atomic>
#include <map>
#include <mutex>

namespace platform::gpu {

namespace {

// An armed failure; count is how many matching calls it still has to fail.
struct Fault {
    std::string kind;
    int count;
    std::string message;
};

struct State {
    std::mutex mutex;
    std::atomic<bool> logOn{false};
    std::atomic<bool> faultsArmed{false};
    std::atomic<bool> rasterOff{false};
    std::atomic<long> live{0};
    std::atomic<long> misuseCount{0};
    std::atomic<long> runTimeTranslations{0};
    std::vector<std::string> log;
    std::vector<std::string> misuses;
    std::vector<Fault> faults;
    std::optional<std::vector<seam::GpuAdapter>> displays;
    std::map<win::HWND, StandInWindow> standIns;
    std::uintptr_t nextStandIn = 0x40000001u;  // above every X window id (29 bits)
    // The pointers are not owned: a swap chain must unregister before it is destroyed.
    std::map<win::HWND, const SwapChainView*> swapChains;
};

State& state()
{
    static State s;
    return s;
}

// KIND must cover whole words from the start of the entry. "D3DCompile" and "D3DCompile main" both
// match "D3DCompile main vs_5_0 source=none", but "D3DComp" does not. The index is in range
// because the comparison fails for an entry shorter than KIND.
bool matches(const std::string& entry, const std::string& kind)
{
    return entry.compare(0, kind.size(), kind) == 0 &&
           (entry.size() == kind.size() || entry[kind.size()] == ' ');
}

}  // namespace

CallOutcome enterCall(std::string_view kind, std::string_view qualifier,
                      const std::function<std::string()>& details)
{
    State& s = state();
    const bool logOn = s.logOn.load(std::memory_order_relaxed);
    // With neither log nor faults in use a call costs two atomic reads, and the details text is
    // never built.
    if (!logOn && !s.faultsArmed.load(std::memory_order_relaxed))
        return {};
    std::string entry(kind);
    if (!qualifier.empty()) {
        entry += ' ';
        entry += qualifier;
    }
    // DETAILS is the caller's code and runs before the lock is taken, so it may use functions here
    // that lock.
    if (details) {
        const std::string more = details();
        if (!more.empty()) {
            entry += ' ';
            entry += more;
        }
    }
    std::lock_guard lock(s.mutex);
    if (logOn)
        s.log.push_back(entry);
    CallOutcome outcome;
    // The first matching fault in the order of arming is used, and only that one. With a count of
    // 2 it fails two calls and is then removed; the erased iterator is not touched again because
    // the loop ends.
    for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
        if (!matches(entry, it->kind))
            continue;
        outcome.fail = true;
        outcome.message = it->message;
        if (--it->count <= 0)
            s.faults.erase(it);
        s.faultsArmed = !s.faults.empty();
        break;
    }
    return outcome;
}

void noteMisuse(std::string text)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    ++s.misuseCount;
    // Texts stop at 100 while the count goes on: 150 misuses give a count of 150 and the first 100
    // texts.
    if (s.misuses.size() < 100)
        s.misuses.push_back(std::move(text));
}

void noteRunTimeTranslation()
{
    ++state().runTimeTranslations;
}

void objectMade()
{
    ++state().live;
}

void objectGone()
{
    --state().live;
}

bool rasterOff()
{
    return state().rasterOff.load(std::memory_order_relaxed);
}

// No value means that no displays were configured, which differs from a configured list that is
// empty.
std::optional<std::vector<seam::GpuAdapter>> configuredDisplays()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.displays;
}

std::optional<StandInWindow> standInWindow(win::HWND window)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.standIns.find(window);
    if (it == s.standIns.end())
        return std::nullopt;
    return it->second;
}

// False when the window already has a swap chain; the earlier entry stays.
bool registerSwapChain(win::HWND window, const SwapChainView* swapChain)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.swapChains.emplace(window, swapChain).second;
}

// Removes the entry only if it is this swap chain's, so one whose registration was refused cannot
// remove the one that holds the window.
void unregisterSwapChain(win::HWND window, const SwapChainView* swapChain)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.swapChains.find(window);
    if (it != s.swapChains.end() && it->second == swapChain)
        s.swapChains.erase(it);
}

}  // namespace platform::gpu

namespace platform::seam {

using platform::gpu::state;

void setGpuDisplays(std::optional<std::vector<GpuAdapter>> adapters)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.displays = std::move(adapters);
}

win::HWND createStandInWindow(const win::RECT& desktop)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto window = reinterpret_cast<win::HWND>(s.nextStandIn++);
    s.standIns[window] = {desktop};
    return window;
}

void destroyStandInWindow(win::HWND window)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.standIns.erase(window);
}

void failGpuCalls(const std::string& kind, int count, const std::string& message)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.faults.push_back({kind, count, message});
    s.faultsArmed = true;
}

// Switching the log off keeps the entries; clearGpuCallLog or resetGpuSeam removes them.
void setGpuCallLog(bool on)
{
    state().logOn = on;
}

std::vector<std::string> gpuCallLog()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.log;
}

void clearGpuCallLog()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.log.clear();
}

long liveGpuObjects()
{
    return state().live.load();
}

long gpuMisuseCount()
{
    return state().misuseCount.load();
}

long hlslTranslationsAtRunTime()
{
    return state().runTimeTranslations.load();
}

std::vector<std::string> gpuMisuses()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.misuses;
}

void setGpuRasterOff(bool off)
{
    state().rasterOff = off;
}

std::optional<SwapChainRecord> swapChainOf(win::HWND window)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.swapChains.find(window);
    if (it == s.swapChains.end())
        return std::nullopt;
    // Called under the lock, which keeps the swap chain from unregistering meanwhile; record must
    // therefore not call anything here that locks.
    return it->second->record();
}

std::optional<BackBuffer> readBackBuffer(win::HWND window)
{
    const gpu::SwapChainView* view = nullptr;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        const auto it = s.swapChains.find(window);
        if (it == s.swapChains.end())
            return std::nullopt;
        view = it->second;
    }
    // Runs after the lock is released, because reading back can note misuse, and noteMisuse takes
    // the same mutex and would deadlock.
    return view->readBack();
}

// The live object count and the registered swap chains are kept, since they describe objects that
// may still exist.
void resetGpuSeam()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.logOn = false;
    s.faultsArmed = false;
    s.rasterOff = false;
    s.misuseCount = 0;
    s.runTimeTranslations = 0;
    s.log.clear();
    s.misuses.clear();
    s.faults.clear();
    s.displays.reset();
    s.standIns.clear();
}

}  // namespace platform::seam
