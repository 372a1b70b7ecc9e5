#include "handover/GuiHandOver.h"
#include "tests/support/WindowTestKit.h"

#include <QObject>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

// Takes the worker's values one wake-up at a time, by a member function pointer as the owned
// threads post theirs.
class Taker : public QObject {
public:
    explicit Taker(const std::vector<int>& written) : written_(written) {}

    void takeNext()
    {
        onGuiThread = onGuiThread && std::this_thread::get_id() == gui;
        taken.push_back(written_[taken.size()]);
    }

    const std::thread::id gui = std::this_thread::get_id();
    bool onGuiThread = true;
    std::vector<int> taken;

private:
    const std::vector<int>& written_;
};

}  // namespace

// The values are plain ints the worker writes just before each post: the hand-over itself must
// order them before the result reads them, or ThreadSanitizer reports the read.
TEST(GuiHandOver, MemberResultsRunOnTheGuiThreadInTheOrderPostedAndSeeWhatWasWritten)
{
    constexpr int count = 200;
    std::vector<int> written(count, -1);
    Taker taker(written);
    std::thread worker([guard = QPointer(&taker), &written] {
        for (int i = 0; i < count; ++i) {
            written[i] = i * 7;
            postToGuiFor(guard, &Taker::takeNext);
        }
    });
    EXPECT_TRUE(waitUntil([&] { return taker.taken.size() == count; }, 10000));
    worker.join();
    EXPECT_TRUE(taker.onGuiThread);
    ASSERT_EQ(taker.taken.size(), std::size_t{count});
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(taker.taken[i], i * 7) << i;
}
