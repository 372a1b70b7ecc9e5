// Read-ahead over a file in blocks: a worker thread fetches up to aheadLimit bytes past the read
// position and frees blocks behindLimit bytes behind it. read() and seek() are called by one
// demuxing thread at a time; the worker is the only user of the reader. All state is guarded by
// one mutex. The owner destroys it only after the demuxing thread stopped using it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace CorvelaneVideo {

class BlockPrefetcher {
public:
    // Reads LENGTH bytes at OFFSET into BUFFER: the count read, or -1 when nothing could be read.
    using Reader = std::function<std::int64_t(std::uint64_t offset, std::uint8_t* buffer, std::uint64_t length)>;

    struct Config {
        std::uint64_t blockSize;    // the most one fetch asks for
        std::uint64_t aheadLimit;   // how far the fetched range may reach past the read position
        std::uint64_t behindLimit;  // how long a block is kept once the read position passed it
    };

    // The fetched range, for observers: [start, end).
    struct HeldRange {
        std::uint64_t start;
        std::uint64_t end;
    };

    // Starts the worker, which fetches from offset 0 at once. Throws std::system_error when the
    // thread cannot be started.
    BlockPrefetcher(Reader reader, std::uint64_t fileSize, const Config& config);
    ~BlockPrefetcher();
    BlockPrefetcher(const BlockPrefetcher&) = delete;
    BlockPrefetcher& operator=(const BlockPrefetcher&) = delete;

    // Bytes copied (at least 1), 0 at the end of the file, -1 on failure or after the stop.
    std::int64_t read(std::uint8_t* buffer, std::uint64_t length);

    // WHENCE 0 (from the start), 1 (from the position), 2 (from the end): the new position, or
    // -1 with the position unchanged.
    std::int64_t seek(std::int64_t offset, int whence);

    // Drops what is held and fetches afresh from the read position: a failed fetch stays failed
    // until a restart, so a demuxer recovering from a read error calls this before it seeks.
    void restartAtPosition();

    // The destructor's first step: wakes a waiting read (which returns -1) and joins the worker.
    // Called by the owner's thread; reads afterwards return -1.
    void stop();

    std::uint64_t size() const { return fileSize; }
    HeldRange heldRange() const;

private:
    struct Block {
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;
    };

    void run();
    bool inFetchedRange() const;
    bool keepsFetchedRange() const;
    bool workerHasWork() const;
    void restart();
    std::uint64_t copyFromBlocks(std::uint8_t* buffer, std::uint64_t length);
    void releaseBehind();

    Reader reader;
    const std::uint64_t fileSize;
    const std::uint64_t blockSize;
    const std::uint64_t aheadLimit;
    const std::uint64_t behindLimit;
    mutable std::mutex mutex;
    std::condition_variable dataReady;
    std::condition_variable workReady;
    std::deque<Block> blocks;
    std::uint64_t bufferStart = 0;
    std::uint64_t bufferEnd = 0;
    std::uint64_t position = 0;
    std::uint64_t generation = 0;
    bool endOfData = false;
    bool stopping = false;
    std::thread worker;
};

}  // namespace CorvelaneVideo
