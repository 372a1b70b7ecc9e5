/*
 * Tests the PCM byte ring first from one thread and then with a producer and a consumer running at
 * once. The bytes follow patterns computed from their position, so a lost, repeated or misplaced
 * byte shows up on reading. Writes and reads return how many bytes they moved, which may be fewer
 * than asked, and the tests build on that count. The capacity chosen for an audio format is
 * checked separately from a table.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "sound/records/AudioFormat.h"
#include "sound/records/PcmRing.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

// The values wrap from 255 to 0, so a longer run repeats after 256 bytes.
std::vector<std::uint8_t> counting(std::size_t count, std::uint8_t first = 0)
{
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST(PcmRing, ZeroCapacityIsRefused)
{
    // Caught by hand because the message is checked as well as the type.
    try {
        PcmRing ring(0);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "PCM ring capacity must be non-zero");
    }
}

TEST(PcmRing, WriteAndReadStopAtFreeAndQueuedSpace)
{
    PcmRing ring(50);
    ASSERT_EQ(ring.write(counting(40)), 40u);
    EXPECT_EQ(ring.write(counting(25)), 10u);  // 10 free of 25 asked
    EXPECT_EQ(ring.write(counting(5)), 0u);    // full
    EXPECT_EQ(ring.queuedBytes(), 50u);

    std::vector<std::uint8_t> out(100);
    EXPECT_EQ(ring.read(out), 50u);
    EXPECT_EQ(ring.read(out), 0u);
    EXPECT_EQ(ring.queuedBytes(), 0u);

    ASSERT_EQ(ring.write(counting(40)), 40u);
    EXPECT_EQ(ring.read(out), 40u);  // 100 asked, 40 held
}

// The first eight bytes move both positions to 8 of 10, so the next six are split into two at the
// end and four at the start.
TEST(PcmRing, BytesWrapAroundTheEndInOrder)
{
    PcmRing ring(10);
    std::vector<std::uint8_t> out(8);
    ASSERT_EQ(ring.write(counting(8)), 8u);
    ASSERT_EQ(ring.read(out), 8u);
    ASSERT_EQ(ring.write(counting(6, 100)), 6u);  // positions 8, 9, 0, 1, 2, 3
    // Shrunk to six so that the whole vector can be compared afterwards.
    out.assign(6, 0);
    ASSERT_EQ(ring.read(out), 6u);
    EXPECT_EQ(out, counting(6, 100));
}

TEST(PcmRing, ResetGrowsButNeverShrinks)
{
    PcmRing ring(PcmRing::minimumCapacity);
    ring.write(counting(100));
    // A smaller request keeps the 384000 bytes but still discards the 100 queued ones.
    ring.reset(1000);
    EXPECT_EQ(ring.capacity(), 384000u);
    EXPECT_EQ(ring.queuedBytes(), 0u);

    ring.write(counting(100));
    ring.reset(500000);
    EXPECT_EQ(ring.capacity(), 500000u);
    EXPECT_EQ(ring.queuedBytes(), 0u);
    std::vector<std::uint8_t> all(500000, 0xFF);
    // Filling and draining the full new size shows that the storage grew along with the reported
    // capacity.
    ASSERT_EQ(ring.write(std::vector<std::uint8_t>(500000, 0)), 500000u);
    ASSERT_EQ(ring.read(all), 500000u);
    ring.clear();
    EXPECT_EQ(ring.queuedBytes(), 0u);
}

TEST(PcmRing, SevenChannelFramesStraddleTheWrapWhole)
{
    // 384000 / 56 leaves 8 bytes over, so the first frame to cross the wrap has 8 bytes at the end
    // and 48 at the start.
    constexpr std::size_t frame = 56;  // 7 doubles; 384000 is not a multiple of it
    PcmRing ring(PcmRing::minimumCapacity);
    std::uint64_t framesIn = 0, framesOut = 0;
    std::vector<std::uint8_t> block(frame * 997), out(frame * 613);
    // 30000 frames are 1680000 bytes, more than four times round the ring.
    while (framesOut < 30000) {
        for (std::size_t f = 0; f < 997; ++f)
            for (std::size_t b = 0; b < frame; ++b)
                block[f * frame + b] = static_cast<std::uint8_t>((framesIn + f) * 3 + b);
        // Rounded down to whole frames, so the write is expected to be taken completely. Up to 997
        // frames go in for 613 read, so the ring fills up and this limit takes effect.
        const std::uint64_t room = (ring.capacity() - ring.queuedBytes()) / frame;
        const std::uint64_t frames = std::min<std::uint64_t>(room, 997);
        ASSERT_EQ(ring.write(std::span(block).first(frames * frame)), frames * frame);
        framesIn += frames;
        const std::uint64_t got = ring.read(out);
        // Both the queue and the read buffer hold whole frames, so no read may end inside one.
        ASSERT_EQ(got % frame, 0u);
        for (std::uint64_t i = 0; i < got; ++i)
            ASSERT_EQ(out[i], static_cast<std::uint8_t>((framesOut + i / frame) * 3 + i % frame));
        framesOut += got / frame;
    }
}

struct StartCase {
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint64_t expected;
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.rate << " Hz, " << c.channels << " ch";
}

class PcmRingStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(PcmRingStart, CapacityIsHalfASecondOfWholeFramesAtLeast384000)
{
    const StartCase c = GetParam();
    AudioFormat format;
    format.sampleRate = c.rate;
    format.channels = c.channels;
    format.bitsPerSample = 64;
    format.blockAlign = static_cast<std::uint16_t>(c.channels * 8);
    format.bytesPerSecond = c.rate * format.blockAlign;
    EXPECT_EQ(PcmRing::startCapacity(format), c.expected);
}

// Half a second of 44100 Hz with 7 channels is 22050 frames * 56 bytes = 1234800. Stereo at 44100
// Hz would need 352800 and is raised to 384000, and the all-zero format gets the same minimum.
INSTANTIATE_TEST_SUITE_P(Formats, PcmRingStart,
                         ::testing::Values(StartCase{48000, 2, 384000}, StartCase{44100, 2, 384000},
                                           StartCase{96000, 6, 2304000}, StartCase{192000, 8, 6144000},
                                           StartCase{44100, 7, 1234800}, StartCase{0, 0, 384000}),
                         [](const auto& info) {
                             return std::to_string(info.param.rate) + "Hz" + std::to_string(info.param.channels) + "ch";
                         });

// One producer, one consumer and a third thread taking snapshots: 10^8 bytes of a counting
// pattern in frames of 21 bytes (odd, so frames straddle the wrap) arrive whole and in order, and
// no snapshot of the queued bytes is ever above the capacity.
TEST(PcmRing, SingleProducerSingleConsumerStress)
{
    constexpr std::uint64_t total = 100'000'000;
    constexpr std::uint64_t frame = 21;
    PcmRing ring(PcmRing::minimumCapacity);
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> badSnapshots{0};
    // The period 251 does not divide the capacity: a slip of 384000 bytes changes the value by 221
    // modulo 251, so reading one lap off is noticed.
    auto pattern = [](std::uint64_t at) { return static_cast<std::uint8_t>(at % 251); };

    std::thread producer([&] {
        // Fixed seeds repeat the chunk sizes from run to run; the interleaving of the threads
        // still varies.
        std::mt19937 random(1);
        std::vector<std::uint8_t> chunk(frame * 400);
        std::uint64_t sent = 0;
        while (sent < total) {
            const std::uint64_t frames = 1 + random() % 400;
            // The total is not a multiple of 21, so the final chunk is cut to what is left.
            const std::uint64_t size = std::min(frames * frame, total - sent);
            for (std::uint64_t i = 0; i < size; ++i)
                chunk[i] = pattern(sent + i);
            std::uint64_t put = 0;
            // A nearly full ring takes part of a chunk, so the rest is offered again until the
            // chunk is through.
            while (put < size) {
                const std::uint64_t n = ring.write(std::span(chunk).subspan(put, size - put));
                if (n == 0)
                    std::this_thread::yield();
                put += n;
            }
            sent += size;
        }
    });
    std::thread watcher([&] {
        while (!done.load()) {
            if (ring.queuedBytes() > ring.capacity())
                badSnapshots.fetch_add(1);
        }
    });

    std::mt19937 random(2);
    std::vector<std::uint8_t> out(9000);
    std::uint64_t received = 0, mismatches = 0;
    while (received < total) {
        const std::uint64_t n = ring.read(std::span(out).first(1 + random() % out.size()));
        if (n == 0)
            std::this_thread::yield();
        for (std::uint64_t i = 0; i < n; ++i)
            mismatches += out[i] != pattern(received + i);
        received += n;
    }
    producer.join();
    // Has to come before the watcher is joined, since the watcher loops until it sees the flag.
    done.store(true);
    watcher.join();
    EXPECT_EQ(received, total);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(badSnapshots.load(), 0u);
    EXPECT_EQ(ring.queuedBytes(), 0u);
}

}  // namespace
}  // namespace Corvelane
