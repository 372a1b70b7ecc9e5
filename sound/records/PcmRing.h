// The lock-free byte ring through which the engine's decode thread (the one producer) hands its
// output to the render thread (the one consumer). clear() and reset() only while neither side
// runs; queuedBytes() may be read from any thread as a snapshot.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace Corvelane {

struct AudioFormat;

class PcmRing {
public:
    static constexpr std::uint64_t minimumCapacity = 384000;

    explicit PcmRing(std::uint64_t capacity);

    // Producer: copies as much of BYTES as there is room for; returns the count (0 when full).
    std::uint64_t write(std::span<const std::uint8_t> bytes);
    // Consumer: copies out as much as is queued into BYTES; returns the count (0 when empty).
    std::uint64_t read(std::span<std::uint8_t> bytes);

    // Any thread: never more than the capacity, 0 while a clear races the snapshot.
    std::uint64_t queuedBytes() const;
    std::uint64_t capacity() const { return capacity_.load(std::memory_order_relaxed); }

    void clear();
    // Grows the buffer to CAPACITY zero bytes when larger (never shrinks) and empties the ring.
    void reset(std::uint64_t capacity);

    // What a full start asks of reset(): the larger of 384000 and half a second in whole frames.
    static std::uint64_t startCapacity(const AudioFormat& format);

private:
    std::vector<std::uint8_t> buffer_;
    std::atomic<std::uint64_t> capacity_;
    std::atomic<std::uint64_t> readCount_{0};
    std::atomic<std::uint64_t> writeCount_{0};
};

}  // namespace Corvelane
