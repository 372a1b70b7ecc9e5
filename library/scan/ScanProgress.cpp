/*
 * Throttles a scan's running count: calls that come too soon after the last report are dropped,
 * not kept for later.
 */
#include "library/scan/ScanProgress.h"

#include "library/scan/TestSeam.h"

#include <atomic>

namespace CorvelaneVideo {

namespace {

constexpr std::chrono::milliseconds kInterval{1000};

std::atomic<std::int64_t>& intervalMs()
{
    static std::atomic<std::int64_t> milliseconds{kInterval.count()};
    return milliseconds;
}

}  // namespace

namespace seam {

void setScanProgressInterval(std::chrono::milliseconds interval)
{
    intervalMs().store(interval.count());
}

void resetScanSeam()
{
    intervalMs().store(kInterval.count());
}

}  // namespace seam

// The clock starts here, so with 1000 ms a count at 400 ms is dropped and one at 1000 ms goes out.
// A later interval change does not reach this object.
ScanProgress::ScanProgress(std::function<void(std::int32_t)> report)
    : report(std::move(report)),
      interval(std::chrono::milliseconds(intervalMs().load())),
      last(std::chrono::steady_clock::now())
{
}

void ScanProgress::update(std::int32_t found)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - last < interval)
        return;
    last = now;
    report(found);
}

}  // namespace CorvelaneVideo
