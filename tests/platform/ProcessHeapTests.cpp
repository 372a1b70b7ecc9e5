// HeapCompact gives the pages of freed blocks back to the system, also those freed below a block
// still in use, which the allocator keeps by itself.
#include "platform/sysinfo/ProcessHeap.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
    }
    return 0;
}

TEST(ProcessHeap, CompactingGivesFreedPagesBack)
{
    if (CorvelaneTest::sanitized())
        GTEST_SKIP() << "a sanitizer's allocator holds freed blocks back by itself";
    constexpr std::size_t blockBytes = 64 * 1024;
    std::vector<void*> blocks;
    for (int i = 0; i < 1024; ++i) {
        blocks.push_back(std::malloc(blockBytes));
        std::memset(blocks.back(), 0x5A, blockBytes);
    }
    // The last block stays, so the 64 MiB below it cannot simply be cut off the heap's end.
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
        std::free(blocks[i]);
    const double before = residentMiB();
    const int compactions = platform::seam::heapCompactions();
    EXPECT_EQ(win::HeapCompact(win::GetProcessHeap(), 0), 0u);
    EXPECT_EQ(platform::seam::heapCompactions(), compactions + 1);
    EXPECT_LT(residentMiB(), before - 32) << "before " << before;
    std::free(blocks.back());
    EXPECT_EQ(win::HeapCompact(nullptr, 0), 0u);
    EXPECT_EQ(platform::seam::heapCompactions(), compactions + 1) << "only the process heap is known";
}

}  // namespace
