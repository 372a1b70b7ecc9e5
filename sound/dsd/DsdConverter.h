// Low-pass filtering and decimation of 1-bit DSD to PCM doubles. Owned and called by one thread
// (the file decoder's); holds one byte ring per channel so that frames may straddle calls.
// Output frame n is centred on DSD byte n x decimation() of each channel.
#pragma once

#include <cstdint>
#include <vector>

namespace Corvelane {

// The DSD idle pattern, an even mix of ones and zeros: silence wherever no data is known. The
// bits 01101001 in time order, so 0x69 in MSB-first data and its mirror 0x96 in LSB-first data:
// the same bits stored either way then convert alike from the first frame on.
constexpr std::uint8_t dsdSilenceByte = 0x69;
constexpr std::uint8_t dsdSilenceByteLsbFirst = 0x96;

class DsdConverter {
public:
    DsdConverter(std::uint32_t dsdRate, std::uint32_t pcmRate, std::uint16_t channels, bool lsbFirst);

    bool prepared() const { return decimation_ != 0; }

    // Appends the frames that BYTES_PER_CHANNEL more bytes of every channel complete, interleaved,
    // to OUTPUT; CHANNEL_BYTES holds one pointer per channel. Returns the frames appended.
    std::uint64_t process(const std::uint8_t* const* channelBytes, std::uint64_t bytesPerChannel,
                          std::vector<double>& output);
    // Appends the frames still owed for a stream of TOTAL_BYTES per channel (feeding silence).
    std::uint64_t flush(std::uint64_t totalBytes, std::vector<double>& output);
    // Forgets all bytes and continues at byte index BYTE_INDEX; returns the first frame to come.
    std::uint64_t reset(std::uint64_t byteIndex);

    std::uint64_t decimation() const { return decimation_; }
    std::uint64_t filterBytes() const { return filterBytes_; }
    std::uint64_t ringSize() const { return ringSize_; }
    std::uint64_t nextFrame() const { return nextFrame_; }
    const std::vector<double>& taps() const { return taps_; }

private:
    void design(bool lsbFirst);
    // Writes COUNT bytes of every channel starting at OFFSET into the rings, then makes the
    // frames they complete.
    std::uint64_t writeChunk(const std::uint8_t* const* channelBytes, std::uint64_t offset, std::uint64_t count,
                             std::vector<double>& output);
    // Makes every frame whose window ends by LAST_BYTE, from the rings.
    std::uint64_t produce(std::uint64_t lastByte, std::vector<double>& output);
    // The same from the caller's bytes, which hold FIRST_BYTE to LAST_BYTE; every pending
    // window starts at or after FIRST_BYTE.
    std::uint64_t produceFrom(const std::uint8_t* const* channelBytes, std::uint64_t firstByte, std::uint64_t lastByte,
                              std::vector<double>& output);
    std::int64_t windowStart(std::uint64_t frame) const;
    // How many frames from nextFrame_ on have their whole window at or before LAST_BYTE.
    std::uint64_t framesEndingBy(std::int64_t lastByte) const;
    // One channel's frame whose window starts at FIRST_BYTE (bytes before the stream are silence).
    double filterAt(const std::uint8_t* ring, std::int64_t firstByte) const;
    // FRAMES consecutive frames of one channel from the contiguous bytes at WINDOW into SUMS.
    void filterRun(const std::uint8_t* window, std::uint64_t frames, double* sums) const;
    // FRAMES frames of every channel, from one window start per channel, appended interleaved.
    void appendRun(const std::vector<const std::uint8_t*>& windows, std::uint64_t frames, std::vector<double>& output);

    std::uint32_t dsdRate_ = 0;
    std::uint32_t pcmRate_ = 0;
    std::uint16_t channels_ = 0;
    std::uint8_t silence_ = dsdSilenceByte;
    std::uint64_t decimation_ = 0;
    std::uint64_t filterBytes_ = 0;
    std::vector<double> taps_;
    std::vector<double> byteTable_;
    std::vector<std::vector<std::uint8_t>> rings_;
    std::uint64_t ringSize_ = 0;
    std::uint64_t bytesWritten_ = 0;
    std::uint64_t nextFrame_ = 0;
    std::vector<double> runSums_;                  // one run of frames per channel, reused
    std::vector<const std::uint8_t*> windows_;     // where each channel's run starts, reused
};

// The modified Bessel function of the first kind of order 0, by its power series.
double besselI0(double x);

}  // namespace Corvelane
