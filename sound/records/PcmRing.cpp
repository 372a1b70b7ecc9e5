/*
 * Passes bytes through a fixed buffer using two 64-bit counts that only grow while the ring is in
 * use; a count modulo the buffer size gives the position. Their difference is the fill level, so a
 * full ring and an empty one differ without a spare byte. Each side copies first and then stores
 * its own count with release order, and the other side loads that count with acquire order, so
 * counted bytes are there to be read and freed room is no longer being read. clear() and reset()
 * store both counts, which breaks this split of ownership.
 */
#include "sound/records/PcmRing.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "sound/records/AudioFormat.h"

namespace Corvelane {

PcmRing::PcmRing(std::uint64_t capacity) : capacity_(capacity)
{
    // A zero size would make the modulo in write() and read() divide by zero.
    if (capacity == 0)
        throw std::invalid_argument("PCM ring capacity must be non-zero");
    buffer_.assign(capacity, 0);
}

std::uint64_t PcmRing::write(std::span<const std::uint8_t> bytes)
{
    const std::uint64_t size = buffer_.size();
    const std::uint64_t read = readCount_.load(std::memory_order_acquire);
    const std::uint64_t written = writeCount_.load(std::memory_order_relaxed);
    // With size 10, written 13 and read 8, five bytes are queued and at most five more fit.
    const std::uint64_t count = std::min<std::uint64_t>(bytes.size(), size - (written - read));
    if (count == 0)
        return 0;
    const std::uint64_t at = written % size;
    // A block that passes the end is split: size 10, written 18 and count 5 give position 8, so
    // two bytes go to the end and three to the front.
    const std::uint64_t first = std::min(count, size - at);
    std::memcpy(buffer_.data() + at, bytes.data(), first);
    std::memcpy(buffer_.data(), bytes.data() + first, count - first);
    writeCount_.store(written + count, std::memory_order_release);
    return count;
}

std::uint64_t PcmRing::read(std::span<std::uint8_t> bytes)
{
    const std::uint64_t size = buffer_.size();
    const std::uint64_t written = writeCount_.load(std::memory_order_acquire);
    const std::uint64_t read = readCount_.load(std::memory_order_relaxed);
    const std::uint64_t count = std::min<std::uint64_t>(bytes.size(), written - read);
    if (count == 0)
        return 0;
    const std::uint64_t at = read % size;
    const std::uint64_t first = std::min(count, size - at);
    std::memcpy(bytes.data(), buffer_.data() + at, first);
    std::memcpy(bytes.data() + first, buffer_.data(), count - first);
    readCount_.store(read + count, std::memory_order_release);
    return count;
}

std::uint64_t PcmRing::queuedBytes() const
{
    // The read count first: the write count loaded after it is never behind it, except while a
    // clear runs, so the difference cannot wrap to a huge value.
    const std::uint64_t read = readCount_.load(std::memory_order_acquire);
    const std::uint64_t written = writeCount_.load(std::memory_order_acquire);
    if (written < read)
        return 0;
    // Both sides may move on between the two loads, so a new write count less an old read count
    // can exceed the capacity.
    return std::min(written - read, capacity_.load(std::memory_order_relaxed));
}

void PcmRing::clear()
{
    readCount_.store(0, std::memory_order_relaxed);
    writeCount_.store(0, std::memory_order_relaxed);
}

void PcmRing::reset(std::uint64_t capacity)
{
    if (capacity > buffer_.size()) {
        buffer_.assign(capacity, 0);
        capacity_.store(capacity, std::memory_order_relaxed);
    }
    clear();
}

std::uint64_t PcmRing::startCapacity(const AudioFormat& format)
{
    const std::uint64_t align = format.blockAlign;
    // Divides before multiplying to round down to whole frames: 705600 bytes per second with
    // 16-byte frames gives 352800, so the minimum wins. An alignment of 0 gives 0, and again the
    // minimum.
    const std::uint64_t halfSecond = align * ((format.bytesPerSecond / 2) / std::max<std::uint64_t>(align, 1));
    return std::max(minimumCapacity, halfSecond);
}

}  // namespace Corvelane
