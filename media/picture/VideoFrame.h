// One decoded picture in the one CPU layout everything downstream reads: a luma plane and an
// interleaved Cb/Cr plane at half resolution in both directions, 8-bit or 16-bit samples.
// Made by the decoder and shared as std::shared_ptr; never changed once queued, so any thread
// may read a queued record.
#pragma once

#include <cstdint>
#include <vector>

namespace CorvelaneVideo {

struct VideoFrame {
    // sampleFormat
    static constexpr std::int32_t Samples8Bit = 0;   // one byte per sample
    static constexpr std::int32_t Samples16Bit = 1;  // little-endian, value aligned to the top bit

    // matrix
    static constexpr std::int32_t MatrixBt601 = 0;
    static constexpr std::int32_t MatrixBt709 = 1;
    static constexpr std::int32_t MatrixBt2020 = 2;

    // transfer
    static constexpr std::int32_t TransferSdr = 0;
    static constexpr std::int32_t TransferPq = 1;   // SMPTE ST 2084
    static constexpr std::int32_t TransferHlg = 2;  // ARIB STD-B67

    double time = 0.0;  // seconds from the start of the stream, never negative
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t sampleFormat = Samples8Bit;
    std::vector<std::uint8_t> luma;    // height rows of lumaStride bytes
    std::vector<std::uint8_t> chroma;  // (height + 1) / 2 rows of chromaStride bytes, Cb then Cr
    std::int32_t lumaStride = 0;       // width, or 2 * width for 16-bit samples
    std::int32_t chromaStride = 0;     // 2 * ((width + 1) / 2), twice that for 16-bit samples
    double sampleAspect = 1.0;         // width of one sample divided by its height
    std::int32_t rotation = 0;         // degrees, as the decoder found it at open
    bool fullRange = false;            // full range rather than limited (studio) range
    std::int32_t matrix = MatrixBt709;
    std::int32_t transfer = TransferSdr;

    // The size at which the picture is shown: sample aspect applied to the width, sides
    // exchanged for a quarter turn, each rounded and at least 1.
    void displaySize(int& width, int& height) const;
};

}  // namespace CorvelaneVideo
