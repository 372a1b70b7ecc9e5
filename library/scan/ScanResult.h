// The counts of one folder scan (or their sums over all folders): a plain value, registered as
// a Qt meta type by the library service.
#pragma once

#include <cstdint>

namespace CorvelaneVideo {

struct ScanResult {
    std::int32_t added = 0;
    std::int32_t updated = 0;
    std::int32_t removed = 0;
    std::int32_t unchanged = 0;
    std::int32_t failed = 0;

    // The videos found that are in the library now.
    std::int32_t found() const { return added + updated + unchanged; }

    ScanResult& operator+=(const ScanResult& other)
    {
        added += other.added;
        updated += other.updated;
        removed += other.removed;
        unchanged += other.unchanged;
        failed += other.failed;
        return *this;
    }
};

}  // namespace CorvelaneVideo
