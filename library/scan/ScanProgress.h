// The running count of the videos a scan has found, handed on at most once a second, so a long
// first scan shows how far it got without flooding the GUI thread. Made and used on the scan
// thread; REPORT runs there too.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace CorvelaneVideo {

class ScanProgress {
public:
    explicit ScanProgress(std::function<void(std::int32_t found)> report);

    // FOUND: the videos found so far over all folders of this scan.
    void update(std::int32_t found);

private:
    std::function<void(std::int32_t)> report;
    std::chrono::steady_clock::duration interval;
    std::chrono::steady_clock::time_point last;
};

}  // namespace CorvelaneVideo
