// The queue's bound: 8 pictures, fewer for large ones so that it stays near 256 MiB.
#include "tests/media/decoder/DecoderTestSupport.h"
#include "tests/media/decoder/ScriptedCalls.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace CorvelaneTest {
namespace {

using namespace std::chrono_literals;

struct QueueCase {
    const char* clip;
    int limit;
    int pictures;
};

void PrintTo(const QueueCase& c, std::ostream* out)
{
    *out << c.clip;
}

class DecoderQueue : public ::testing::TestWithParam<QueueCase> {};

// Nobody takes pictures: the thread decodes up to the limit, and perhaps one more that the
// decoder had ready, which then waits for room.
TEST_P(DecoderQueue, HoldsAtMostItsLimit)
{
    const QueueCase& c = GetParam();
    auto log = std::make_shared<ScriptedLog>();
    ScopedDecoderCalls calls(ScriptedCalls::factory(ScriptedFaults{}, log));
    auto decoder = openDecoder(decoderClip(c.clip));
    decoder->start();
    for (int i = 0; i < 60000 && log->pictures.load() < c.limit; ++i)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(300 * timingScale())));
    EXPECT_GE(log->pictures.load(), c.limit);
    EXPECT_LE(log->pictures.load(), c.limit + 1);
    EXPECT_FALSE(decoder->atEnd());
    EXPECT_EQ(static_cast<int>(pullAll(*decoder).size()), c.pictures);
}

// 3840 x 2160 at 16 bits is about 24.9 MB a picture; 7680 x 4320 about 99.5 MB.
INSTANTIATE_TEST_SUITE_P(Sizes, DecoderQueue,
                         ::testing::Values(QueueCase{"hevc10-4k.mkv", 8, 12},
                                           QueueCase{"hevc10-8k.mkv", 2, 5}));

}  // namespace
}  // namespace CorvelaneTest
