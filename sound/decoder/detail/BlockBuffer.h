// The decoder's current block of delivered data: engine PCM (interleaved doubles) or IEC 61937
// bytes. The storage is doubles so that PCM stages may work on it in place; it grows to the
// largest block once and is then reused (cleared, never freed) for every block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Corvelane::detail {

class BlockBuffer {
public:
    void clear()
    {
        size_ = 0;
        readOffset_ = 0;
    }
    // Room for BYTES bytes from the start; the contents beyond size() are unspecified.
    std::uint8_t* prepare(std::uint64_t bytes)
    {
        const std::uint64_t doubles = (bytes + sizeof(double) - 1) / sizeof(double);
        if (storage_.size() < doubles)
            storage_.resize(doubles);
        return data();
    }
    void append(const std::uint8_t* bytes, std::uint64_t count)
    {
        if (count == 0)
            return;  // BYTES may be null then, and memcpy must not see it
        std::uint8_t* at = prepare(size_ + count) + size_;
        std::memcpy(at, bytes, count);
        size_ += count;
    }
    void setSize(std::uint64_t bytes) { size_ = bytes; }
    // Removes BYTES from the front (after a seek, the frames before the target).
    void dropFront(std::uint64_t bytes)
    {
        bytes = std::min(bytes, size_);
        if (bytes == 0)
            return;
        std::memmove(data(), data() + bytes, size_ - bytes);
        size_ -= bytes;
    }

    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(storage_.data()); }
    double* samples() { return storage_.data(); }
    std::uint64_t size() const { return size_; }
    std::uint64_t unread() const { return size_ - readOffset_; }
    bool exhausted() const { return readOffset_ >= size_; }

    // Copies up to COUNT unread bytes to DESTINATION and returns how many.
    std::uint64_t take(std::uint8_t* destination, std::uint64_t count)
    {
        count = std::min(count, unread());
        if (count == 0)
            return 0;
        std::memcpy(destination, data() + readOffset_, count);
        readOffset_ += count;
        return count;
    }
    void rewindReading() { readOffset_ = 0; }

private:
    std::vector<double> storage_;
    std::uint64_t size_ = 0;
    std::uint64_t readOffset_ = 0;
};

}  // namespace Corvelane::detail
