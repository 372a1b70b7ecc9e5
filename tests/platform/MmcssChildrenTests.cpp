// A thread in an MMCSS task keeps its boost to itself: the threads it starts (a codec's worker
// threads, say) run at normal priority. Without the privilege for real-time scheduling nothing is
// boosted and the test holds trivially.
#include "platform/threads/WinThreads.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <thread>

namespace {

using namespace win;

TEST(MmcssChildren, ThreadsStartedInATaskRunAtNormalPriority)
{
    std::thread joined([] {
        DWORD index = 0;
        HANDLE task = AvSetMmThreadCharacteristicsW(u"Playback", &index);
        ASSERT_NE(task, nullptr);
        int childPolicy = -1;
        std::thread child([&] { childPolicy = sched_getscheduler(0); });
        child.join();
        EXPECT_EQ(childPolicy, SCHED_OTHER);
        EXPECT_TRUE(AvRevertMmThreadCharacteristics(task));
        EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
    });
    joined.join();
}

}  // namespace
