/*
 * Serves reads from a queue of adjoining blocks that a worker thread extends at its end and read()
 * trims at its front. The two sides meet in the shared position and fetched range: read() and
 * seek() move the position and wake the worker, which fetches while the range reaches too little
 * ahead and wakes a waiting read after each fetch. A seek discards nothing; the next read decides
 * whether the held range is still of use or a restart is needed.
 */
#include "media/input/BlockPrefetcher.h"

#include "platform/threads/StartThread.h"
#include "platform/threads/WinThreads.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace CorvelaneVideo {

namespace {

// Forward jumps of up to this many blocks past the fetched end wait for the running fetch.
constexpr std::uint64_t reusableJumpBlocks = 4;

// A zero-filled buffer for one fetch; false when memory is short.
bool allocateBlock(std::vector<std::uint8_t>& bytes, std::uint64_t length)
{
    try {
        bytes.assign(length, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

}  // namespace

BlockPrefetcher::BlockPrefetcher(Reader reader, std::uint64_t fileSize, const Config& config)
    : reader(std::move(reader)),
      fileSize(fileSize),
      blockSize(config.blockSize),
      aheadLimit(config.aheadLimit),
      behindLimit(config.behindLimit)
{
    // Started in the body, when the members run() uses are already built.
    worker = platform::startThread([this] { run(); });
}

BlockPrefetcher::~BlockPrefetcher()
{
    stop();
}

void BlockPrefetcher::stop()
{
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so a thread that has just tested the flag and is about to sleep
        // cannot miss the wake-up below.
        stopping = true;
    }
    dataReady.notify_all();
    workReady.notify_all();
    if (worker.joinable())
        worker.join();
}

BlockPrefetcher::HeldRange BlockPrefetcher::heldRange() const
{
    std::lock_guard lock(mutex);
    return {bufferStart, bufferEnd};
}

bool BlockPrefetcher::inFetchedRange() const
{
    return position >= bufferStart && position < bufferEnd;
}

// Called with the position outside the fetched range.
bool BlockPrefetcher::keepsFetchedRange() const
{
    if (position < bufferStart)
        return false;
    // With nothing held there is no data worth waiting for, so any other position restarts there
    // at once.
    if (bufferStart == bufferEnd)
        return position == bufferEnd;
    // With blocks of 100 bytes and the range ending at 1000, position 1400 still waits while 1401
    // restarts.
    return position - bufferEnd <= reusableJumpBlocks * blockSize;
}

void BlockPrefetcher::restart()
{
    // Tells run() to drop a fetch that is still under way, as its bytes belong to the old range.
    ++generation;
    blocks.clear();
    bufferStart = position;
    bufferEnd = position;
    endOfData = false;
}

void BlockPrefetcher::restartAtPosition()
{
    {
        std::lock_guard lock(mutex);
        restart();
    }
    workReady.notify_one();
}

std::int64_t BlockPrefetcher::read(std::uint8_t* buffer, std::uint64_t length)
{
    if (length == 0)
        return 0;
    std::unique_lock lock(mutex);
    if (stopping)
        return -1;
    for (;;) {
        if (position >= fileSize)
            return 0;
        if (inFetchedRange())
            break;
        if (!keepsFetchedRange())
            restart();
        // Reached with the range kept, so the earlier failure still stands at its end; a restart
        // would have cleared the flag.
        if (endOfData)
            return -1;
        workReady.notify_one();
        dataReady.wait(lock, [this] {
            return stopping || endOfData || position >= fileSize || inFetchedRange();
        });
        if (stopping)
            return -1;
        // Bytes fetched before the failure are still served; the read fails only when its position
        // lies outside them.
        if (endOfData && !inFetchedRange())
            return -1;
    }
    const std::uint64_t copied = copyFromBlocks(buffer, length);
    releaseBehind();
    workReady.notify_one();
    return static_cast<std::int64_t>(copied);
}

std::uint64_t BlockPrefetcher::copyFromBlocks(std::uint8_t* buffer, std::uint64_t length)
{
    std::uint64_t copied = 0;
    while (copied < length && position < bufferEnd) {
        // The last block that starts at or before the position holds it (no gaps).
        auto holder = std::upper_bound(blocks.begin(), blocks.end(), position,
                                       [](std::uint64_t at, const Block& block) { return at < block.offset; });
        // Cannot step before the first block, because the loop runs with the position at or past
        // bufferStart, which is that block's offset.
        --holder;
        const std::uint64_t within = position - holder->offset;
        // A read may span blocks: with 100-byte blocks at 0 and 100, 50 bytes from position 90
        // take 10 from the first and 40 from the second.
        const std::uint64_t take = std::min<std::uint64_t>(holder->bytes.size() - within, length - copied);
        std::memcpy(buffer + copied, holder->bytes.data() + within, take);
        copied += take;
        position += take;
    }
    return copied;
}

void BlockPrefetcher::releaseBehind()
{
    // A block ending at 100 with a behindLimit of 50 goes once the position reaches 150, so short
    // backward seeks still find their data.
    while (!blocks.empty() && blocks.front().offset + blocks.front().bytes.size() + behindLimit <= position) {
        bufferStart = blocks.front().offset + blocks.front().bytes.size();
        blocks.pop_front();
    }
}

std::int64_t BlockPrefetcher::seek(std::int64_t offset, int whence)
{
    std::lock_guard lock(mutex);
    std::int64_t base = 0;
    switch (whence) {
    case 0: base = 0; break;
    case 1: base = static_cast<std::int64_t>(position); break;
    case 2: base = static_cast<std::int64_t>(fileSize); break;
    default: return -1;
    }
    std::int64_t target = 0;
    // A target past the end of the file is accepted; read() then returns 0 there.
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return -1;
    position = static_cast<std::uint64_t>(target);
    workReady.notify_one();
    return target;
}

bool BlockPrefetcher::workerHasWork() const
{
    if (endOfData || bufferEnd >= fileSize)
        return false;
    // A position before the range is measured from bufferStart, and one past its end counts as
    // nothing ahead, so the worker keeps fetching towards it.
    const std::uint64_t from = std::max(position, bufferStart);
    const std::uint64_t ahead = from >= bufferEnd ? 0 : bufferEnd - from;
    return ahead < aheadLimit;
}

void BlockPrefetcher::run()
{
    platform::setCurrentThreadName("read-ahead");
    std::unique_lock lock(mutex);
    for (;;) {
        if (stopping)
            return;
        if (!workerHasWork()) {
            // May wake for no reason; the loop tests both conditions again under the lock.
            workReady.wait(lock);
            continue;
        }
        const std::uint64_t offset = bufferEnd;
        const std::uint64_t length = std::min(blockSize, fileSize - offset);
        const std::uint64_t fetchGeneration = generation;
        // Unlocked during the slow read, so held data can be read and the position moved
        // meanwhile. The offset, length and generation were copied beforehand because a restart
        // may change the state.
        lock.unlock();
        std::vector<std::uint8_t> bytes;
        std::int64_t got = -1;
        // Short of memory, the fetch ends like a failed read rather than the process.
        if (allocateBlock(bytes, length))
            got = reader(offset, bytes.data(), length);
        lock.lock();
        if (generation != fetchGeneration)
            continue;  // a restart made these bytes stale
        if (got > 0) {
            // A short read is kept at its real size, and the next fetch starts where it ended: 60
            // of 100 bytes at 200 move the end to 260, leaving no gap.
            bytes.resize(std::min(static_cast<std::uint64_t>(got), length));
            bufferEnd += bytes.size();
            blocks.push_back({offset, std::move(bytes)});
        } else {
            // A count of 0 is a failure too, since the offset was below the file size.
            endOfData = true;
        }
        dataReady.notify_all();
    }
}

}  // namespace CorvelaneVideo
