/*
 * Drives a block prefetcher through reads, seeks, failures and shutdown against an in-memory
 * source whose bytes can be computed from their offset. The fixture builds the scripted source
 * first and hands its callback to the prefetcher, whose worker thread begins fetching at
 * construction, so gates and answer limits are put in place before that. A gate holds the worker
 * inside a fetch, which gives the tests a known state to seek or stop in; reads that must wait
 * then run on a thread of their own. The offsets the source recorded show afterwards what was
 * fetched, in which order and whether twice. Teardown opens the gate before destroying the
 * prefetcher, because a worker still held there could not be joined.
 */
#include "media/input/BlockPrefetcher.h"
#include "platform/threads/TestSeam.h"

#include "tests/support/Fixtures.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using CorvelaneVideo::BlockPrefetcher;

constexpr std::uint64_t MiB = 1048576;
// The first value is the size of one fetch, the last is how much stays held behind the read
// position. The three add up to 41 MiB, just under the 42 MiB the sequential test allows.
constexpr BlockPrefetcher::Config realSizes{1 * MiB, 32 * MiB, 8 * MiB};

// The expected content of the file at an offset, so that a byte delivered from a wrong place shows
// up without a stored copy. Offset 0 gives 0x00 and offset 1 gives 0x9E; at 1 MiB the product
// gives 0x9B, and the block number 1 turns it into 0x9A.
std::uint8_t byteAt(std::uint64_t offset)
{
    return static_cast<std::uint8_t>(((offset * 2654435761u) >> 24) ^ (offset >> 20));
}

// Upper limit for waits that should succeed, 10 s stretched by the timing scale for slow runs. It
// is reached only when something hangs.
std::chrono::milliseconds patience()
{
    return std::chrono::milliseconds(static_cast<long>(10000 * CorvelaneTest::timingScale()));
}

// A file in memory with deterministic bytes. It records every offset asked for and can fail from
// an offset, answer short, or hold callers at a gate until the test lets them through.
class ScriptedReader {
public:
    explicit ScriptedReader(std::uint64_t size) : size_(size) {}

    BlockPrefetcher::Reader reader()
    {
        // The callback holds a bare pointer to this object, so the reader must outlive the
        // prefetcher that calls it.
        return [this](std::uint64_t offset, std::uint8_t* buffer, std::uint64_t length) {
            return read(offset, buffer, length);
        };
    }

    // Calls after the first ALLOWED ones wait until allow() or open().
    void allow(std::size_t allowed)
    {
        std::lock_guard lock(mutex_);
        allowed_ = allowed;
        // The worker at the gate and a test in waitForCalls share one condition variable, so a
        // single wake-up could reach the wrong waiter.
        changed_.notify_all();
    }
    void open() { allow(std::numeric_limits<std::size_t>::max()); }

    void failFrom(std::uint64_t offset)
    {
        // Takes effect for a call still held at the gate too, since read looks at the limit after
        // its wait.
        std::lock_guard lock(mutex_);
        failFrom_ = offset;
    }
    void answerAtMost(std::uint64_t bytes)
    {
        std::lock_guard lock(mutex_);
        shortLimit_ = bytes;
    }

    // Waits until COUNT calls have begun.
    bool waitForCalls(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        // Counts calls that have begun, including one held at the gate. With four allowed, a fifth
        // call from the single worker means that the first four have returned.
        return changed_.wait_for(lock, patience(), [&] { return offsets_.size() >= count; });
    }

    std::vector<std::uint64_t> offsets() const
    {
        std::lock_guard lock(mutex_);
        return offsets_;
    }

private:
    std::int64_t read(std::uint64_t offset, std::uint8_t* buffer, std::uint64_t length)
    {
        std::unique_lock lock(mutex_);
        // The call takes its number and is recorded before the gate, which lets a test see a fetch
        // that has not been answered yet. Numbers count from 0, so with 4 allowed, calls 0 to 3
        // pass and call 4 waits.
        const std::size_t call = offsets_.size();
        offsets_.push_back(offset);
        changed_.notify_all();
        changed_.wait(lock, [&] { return call < allowed_; });
        // Failure wins over the end of the file when both apply: -1 is an error, 0 is the end.
        if (offset >= failFrom_ || offset >= size_)
            return offset >= failFrom_ ? -1 : 0;
        std::uint64_t count = std::min({length, size_ - offset, shortLimit_});
        // A fetch that straddles the failing offset still delivers the bytes before it; the next
        // one, starting at that offset, gets -1.
        count = std::min(count, failFrom_ - offset);
        lock.unlock();
        for (std::uint64_t i = 0; i < count; ++i)
            buffer[i] = byteAt(offset + i);
        return static_cast<std::int64_t>(count);
    }

    const std::uint64_t size_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint64_t> offsets_;
    std::size_t allowed_ = std::numeric_limits<std::size_t>::max();
    std::uint64_t failFrom_ = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t shortLimit_ = std::numeric_limits<std::uint64_t>::max();
};

// The vector is indexed from the start of the piece and the pattern from the file offset. COUNT
// must not exceed the vector's size.
bool bytesMatch(const std::vector<std::uint8_t>& bytes, std::uint64_t from, std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count; ++i) {
        if (bytes[i] != byteAt(from + i))
            return false;
    }
    return true;
}

class Prefetcher : public ::testing::Test {
protected:
    // The gate and the answer limit go in before the constructor, as the worker may already call
    // the reader while the constructor is returning.
    void start(std::uint64_t size, BlockPrefetcher::Config config = realSizes)
    {
        reader = std::make_unique<ScriptedReader>(size);
        if (gateFirstCalls)
            reader->allow(*gateFirstCalls);
        if (answerLimit)
            reader->answerAtMost(*answerLimit);
        prefetcher = std::make_unique<BlockPrefetcher>(reader->reader(), size, config);
    }

    // The owner's order: the reading side is done, the worker is let go, then the object goes.
    void TearDown() override
    {
        if (reader)
            reader->open();
        prefetcher.reset();
        // Thread failures ordered by one test must not carry over into the next.
        platform::seam::resetThreadSeam();
    }

    // Reads COUNT bytes from the position in AVIO-sized pieces; false at a short result.
    bool readAndCheck(std::uint64_t from, std::uint64_t count)
    {
        // Does not seek: FROM has to be the prefetcher's present position, and it serves only to
        // compute the expected bytes.
        std::vector<std::uint8_t> piece(262144);
        std::uint64_t done = 0;
        while (done < count) {
            const std::int64_t got = prefetcher->read(piece.data(), std::min<std::uint64_t>(piece.size(), count - done));
            if (got <= 0 || !bytesMatch(piece, from + done, static_cast<std::uint64_t>(got)))
                return false;
            done += static_cast<std::uint64_t>(got);
        }
        return true;
    }

    // Unset leaves the gate open, while 0 holds back even the first fetch.
    std::optional<std::size_t> gateFirstCalls;
    std::optional<std::uint64_t> answerLimit;  // set before the worker's first fetch
    std::unique_ptr<ScriptedReader> reader;
    std::unique_ptr<BlockPrefetcher> prefetcher;
};

TEST_F(Prefetcher, SequentialHundredMegabytesAreExactAndNeverHoldFortyTwo)
{
    const std::uint64_t size = 100 * MiB;
    start(size);
    std::vector<std::uint8_t> piece(262144);
    std::uint64_t done = 0;
    std::uint64_t mostHeld = 0;
    while (done < size) {
        const std::int64_t got = prefetcher->read(piece.data(), piece.size());
        ASSERT_GT(got, 0) << "at " << done;
        ASSERT_TRUE(bytesMatch(piece, done, static_cast<std::uint64_t>(got))) << "at " << done;
        done += static_cast<std::uint64_t>(got);
        // Sampled after each read, so the peak is that of these moments.
        const auto held = prefetcher->heldRange();
        mostHeld = std::max(mostHeld, held.end - held.start);
    }
    EXPECT_EQ(prefetcher->read(piece.data(), piece.size()), 0);
    EXPECT_LT(mostHeld, 42 * MiB);
    const std::vector<std::uint64_t> offsets = reader->offsets();
    ASSERT_EQ(offsets.size(), 100u);  // every block fetched once, in order
    for (std::size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(offsets[i], i * MiB);
}

TEST_F(Prefetcher, ForwardJumpWithinFourBlocksKeepsTheBufferAndTheRunningFetch)
{
    gateFirstCalls = 4;  // blocks 0-3 arrive, the fetch at 4 MiB hangs at the gate
    start(64 * MiB);
    ASSERT_TRUE(reader->waitForCalls(5));
    ASSERT_EQ(prefetcher->heldRange().end, 4 * MiB);
    // 7 MiB lies three blocks past the held end at 4 MiB. The seek must return although the worker
    // is stuck in a fetch.
    ASSERT_EQ(prefetcher->seek(7 * MiB, SEEK_SET), std::int64_t(7 * MiB));
    auto result = std::async(std::launch::async, [&] { return readAndCheck(7 * MiB, 1000); });
    reader->open();
    ASSERT_EQ(result.wait_for(patience()), std::future_status::ready);
    EXPECT_TRUE(result.get());
    // Nothing was dropped: the position at 7 MiB is still less than 8 MiB past the first block.
    EXPECT_EQ(prefetcher->heldRange().start, 0u);
    const std::vector<std::uint64_t> offsets = reader->offsets();
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(offsets.at(i), i * MiB);  // the fetch went on from 4 MiB, no restart
}

TEST_F(Prefetcher, ForwardJumpPastFourBlocksRestartsAtTheNewPosition)
{
    gateFirstCalls = 4;
    start(64 * MiB);
    ASSERT_TRUE(reader->waitForCalls(5));
    ASSERT_EQ(prefetcher->seek(4 * MiB + 5 * MiB, SEEK_SET), std::int64_t(9 * MiB));
    auto result = std::async(std::launch::async, [&] { return readAndCheck(9 * MiB, 1000); });
    // The held range must move to 9 MiB, five blocks past the old end, while the old fetch is
    // still at the gate.
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return prefetcher->heldRange().start == 9 * MiB; }, 10000));
    reader->open();  // the stale fetch at 4 MiB returns and is dropped
    ASSERT_EQ(result.wait_for(patience()), std::future_status::ready);
    EXPECT_TRUE(result.get());
    const std::vector<std::uint64_t> offsets = reader->offsets();
    ASSERT_GE(offsets.size(), 6u);
    EXPECT_EQ(offsets[4], 4 * MiB);
    EXPECT_EQ(offsets[5], 9 * MiB);
    // Had the late answer for 4 MiB been stored, the range would not start here.
    EXPECT_EQ(prefetcher->heldRange().start, 9 * MiB);
}

TEST_F(Prefetcher, JumpBackInsideTheHeldRangeReadsFromMemory)
{
    start(64 * MiB);
    ASSERT_TRUE(readAndCheck(0, 20 * MiB));
    const auto held = prefetcher->heldRange();
    ASSERT_GT(held.start, 0u);  // blocks 8 MiB behind were freed
    // Fetching ahead may go on meanwhile, so the check below forbids only calls that start before
    // the end noted above.
    const std::size_t callsBefore = reader->offsets().size();
    const std::uint64_t target = held.start + 100;
    ASSERT_EQ(prefetcher->seek(static_cast<std::int64_t>(target), SEEK_SET), std::int64_t(target));
    ASSERT_TRUE(readAndCheck(target, 2 * MiB));
    const std::vector<std::uint64_t> offsets = reader->offsets();
    for (std::size_t i = callsBefore; i < offsets.size(); ++i)
        EXPECT_GE(offsets[i], held.end) << "a block before the held end was fetched again";
}

TEST_F(Prefetcher, JumpBackBeforeTheFirstHeldByteRestartsThere)
{
    start(64 * MiB);
    ASSERT_TRUE(readAndCheck(0, 20 * MiB));
    const std::uint64_t target = prefetcher->heldRange().start - 1;
    ASSERT_EQ(prefetcher->seek(static_cast<std::int64_t>(target), SEEK_SET), std::int64_t(target));
    ASSERT_TRUE(readAndCheck(target, 3 * MiB));
    const std::vector<std::uint64_t> offsets = reader->offsets();
    // The restart begins at the exact byte asked for, one before the held range, and not at a
    // block boundary.
    EXPECT_NE(std::find(offsets.begin(), offsets.end(), target), offsets.end());
    EXPECT_LE(prefetcher->heldRange().start, target);
}

TEST_F(Prefetcher, BadOffsetOrWhenceLeavesThePosition)
{
    start(16 * MiB);
    EXPECT_EQ(prefetcher->seek(100, SEEK_SET), 100);
    EXPECT_EQ(prefetcher->seek(-1, SEEK_SET), -1);
    // From position 100 this would land on -1. The SEEK_END case below would overflow a signed
    // 64-bit offset, and 3 is none of the three whence values.
    EXPECT_EQ(prefetcher->seek(-101, SEEK_CUR), -1);
    EXPECT_EQ(prefetcher->seek(0, 3), -1);
    EXPECT_EQ(prefetcher->seek(std::numeric_limits<std::int64_t>::max(), SEEK_END), -1);
    EXPECT_EQ(prefetcher->seek(0, SEEK_CUR), 100);
    EXPECT_TRUE(readAndCheck(100, 1000));
    EXPECT_EQ(prefetcher->seek(-1, SEEK_END), std::int64_t(16 * MiB - 1));
    EXPECT_TRUE(readAndCheck(16 * MiB - 1, 1));
}

TEST_F(Prefetcher, ReadsAtOrPastTheEndReturnAtOnceWhileTheReaderBlocks)
{
    // No data ever arrives here, so the answers must come from the known size alone. Seeking past
    // the end is allowed.
    gateFirstCalls = 0;
    start(16 * MiB);
    ASSERT_TRUE(reader->waitForCalls(1));
    auto result = std::async(std::launch::async, [&] {
        std::uint8_t byte = 0;
        prefetcher->seek(0, SEEK_END);
        const std::int64_t atEnd = prefetcher->read(&byte, 1);
        prefetcher->seek(5 * MiB, SEEK_END);
        const std::int64_t pastEnd = prefetcher->read(&byte, 1);
        const std::int64_t empty = prefetcher->read(&byte, 0);
        return atEnd == 0 && pastEnd == 0 && empty == 0;
    });
    ASSERT_EQ(result.wait_for(patience()), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

TEST_F(Prefetcher, FailingReaderLeavesFetchedBytesReadableThenEioAndAJumpBackRecovers)
{
    start(20 * MiB);
    reader->failFrom(10 * MiB);
    ASSERT_TRUE(readAndCheck(0, 10 * MiB));
    std::uint8_t byte = 0;
    EXPECT_EQ(prefetcher->read(&byte, 1), -1);
    EXPECT_EQ(prefetcher->read(&byte, 1), -1);
    ASSERT_EQ(prefetcher->seek(9 * MiB, SEEK_SET), std::int64_t(9 * MiB));
    EXPECT_TRUE(readAndCheck(9 * MiB, MiB));  // still held
    EXPECT_EQ(prefetcher->read(&byte, 1), -1);

    reader->failFrom(std::numeric_limits<std::uint64_t>::max());
    // The range must start above 0, or the jump to 0 would stay inside it and not make the worker
    // start again after the failure.
    ASSERT_LT(0u, prefetcher->heldRange().start);
    ASSERT_EQ(prefetcher->seek(0, SEEK_SET), 0);
    EXPECT_TRUE(readAndCheck(0, 20 * MiB));
    EXPECT_EQ(prefetcher->read(&byte, 1), 0);
}

TEST_F(Prefetcher, ShortReadsAreKeptAndTheNextFetchStartsWhereTheyEnded)
{
    answerLimit = 300000;
    start(5 * MiB);
    EXPECT_TRUE(readAndCheck(0, 5 * MiB));
    const std::vector<std::uint64_t> offsets = reader->offsets();
    // Rounded up: 5242880 bytes at 300000 each take 18 calls, the last one bringing 142880.
    ASSERT_EQ(offsets.size(), (5 * MiB + 299999) / 300000);
    for (std::size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(offsets[i], i * 300000);
}

TEST_F(Prefetcher, StoppingWakesAWaitingReadWhichReturnsMinusOne)
{
    gateFirstCalls = 0;
    start(16 * MiB);
    ASSERT_TRUE(reader->waitForCalls(1));
    auto reading = std::async(std::launch::async, [&] {
        std::uint8_t byte = 0;
        return prefetcher->read(&byte, 1);
    });
    // The worker hangs in the reader, so stopping (which joins it) runs on a thread of its own
    // while the reading thread must already be free.
    std::thread stopper([&] { prefetcher->stop(); });
    const bool woke = reading.wait_for(patience()) == std::future_status::ready;
    reader->open();
    stopper.join();
    // Asserted only after the join, because leaving the test with a joinable std::thread would end
    // the process.
    ASSERT_TRUE(woke);
    EXPECT_EQ(reading.get(), -1);
    std::uint8_t byte = 0;
    EXPECT_EQ(prefetcher->read(&byte, 1), -1);
    EXPECT_EQ(prefetcher->read(&byte, 0), 0);
}

TEST_F(Prefetcher, WorkerThatCannotAllocateABlockEndsTheDataInsteadOfTheProcess)
{
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    // A block of the largest 64-bit size cannot be allocated, so the waiting read has to get -1
    // and the reader is never called.
    start(huge, {huge, huge, 8 * MiB});
    std::uint8_t byte = 0;
    auto result = std::async(std::launch::async, [&] { return prefetcher->read(&byte, 1); });
    ASSERT_EQ(result.wait_for(patience()), std::future_status::ready);
    EXPECT_EQ(result.get(), -1);
    EXPECT_TRUE(reader->offsets().empty());
}

TEST_F(Prefetcher, ThreadThatCannotStartThrowsTheSystemError)
{
    platform::seam::failThreadStarts(1);
    EXPECT_THROW(start(MiB), std::system_error);
    // The exception leaves the constructor inside start, before the pointer is assigned.
    EXPECT_EQ(prefetcher, nullptr);
}

}  // namespace
