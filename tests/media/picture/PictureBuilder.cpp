/*
 * Builds FFmpeg frames from a per-sample function, reverses the rows of a frame in two ways, and
 * reads or compares converted records. makePicture writes each component at its own resolution, so
 * one SampleFunction can fill layouts with different planes and packing. bottomUp reverses rows
 * through pointers and negative line sizes while rowsReversed copies them, so both read as the
 * same picture. convertOrFail turns a frame into the record that recordSample and expectSameRecord
 * work on.
 */
#include "tests/media/picture/PictureBuilder.h"

#include "media/picture/FrameConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace CorvelaneTest {

using CorvelaneVideo::VideoFrame;

namespace {

bool subsampled(const AVPixFmtDescriptor& format, int component)
{
    // Component 3 stays at full size, as does every component of an RGB format. Callers still
    // apply the format's shift, which is 0 where chroma is not reduced.
    return (component == 1 || component == 2) && !(format.flags & AV_PIX_FMT_FLAG_RGB);
}

}  // namespace

int planeRows(const AVFrame& frame, int plane)
{
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    for (int c = 0; c < format->nb_components; ++c) {
        // The first component found on the plane decides: packed 4:2:2 has luma on plane 0, so
        // that plane counts full height. Chroma rounds up, so 5 rows shifted by 1 give 3.
        if (format->comp[c].plane == plane)
            return subsampled(*format, c) ? AV_CEIL_RSHIFT(frame.height, format->log2_chroma_h)
                                          : frame.height;
    }
    return 0;
}

FramePtr makePicture(AVPixelFormat pixelFormat, int width, int height, const SampleFunction& value)
{
    FramePtr frame(av_frame_alloc());
    frame->format = pixelFormat;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 32) < 0) {
        ADD_FAILURE() << "no buffer for " << av_get_pix_fmt_name(pixelFormat);
        return frame;
    }
    // av_write_image_line2 merges packed bits into the existing bytes with OR, so the buffers must
    // start at zero.
    for (AVBufferRef* buffer : frame->buf) {
        if (buffer)
            std::memset(buffer->data, 0, buffer->size);
    }
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(pixelFormat);
    std::vector<std::uint16_t> line(width);
    for (int c = 0; c < format->nb_components; ++c) {
        const int columns = subsampled(*format, c) ? AV_CEIL_RSHIFT(width, format->log2_chroma_w) : width;
        const int rows = subsampled(*format, c) ? AV_CEIL_RSHIFT(height, format->log2_chroma_h) : height;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x)
                line[x] = static_cast<std::uint16_t>(value(c, x, y));
            av_write_image_line2(line.data(), frame->data, frame->linesize, format, 0, y, c, columns, 2);
        }
    }
    return frame;
}

SampleFunction noise(int depth, std::uint32_t seed)
{
    return [depth, seed](int c, int x, int y) {
        // Unsigned products wrap by definition, and the value depends only on seed and position,
        // so any fill order gives the same picture. A depth of 10 masks with 1023.
        std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(c) * 0x85EBCA77u ^
                          static_cast<std::uint32_t>(x) * 0xC2B2AE3Du ^
                          static_cast<std::uint32_t>(y) * 0x27D4EB2Fu;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        return h & ((1u << depth) - 1);
    };
}

FramePtr bottomUp(const AVFrame& frame)
{
    // The clone references the same buffers but has its own pointers and line sizes, so FRAME
    // itself is not changed below.
    FramePtr flipped(av_frame_clone(&frame));
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    for (int p = 0; p < 4; ++p) {
        const bool palette = p == 1 && (format->flags & AV_PIX_FMT_FLAG_PAL);
        const int rows = planeRows(frame, p);
        if (!flipped->data[p] || palette || rows == 0)
            continue;
        // The pointer must move while the line size is still positive. With 4 rows of 64 bytes it
        // moves on 192 bytes and then steps by -64, so row 0 reads what was row 3.
        flipped->data[p] += static_cast<std::ptrdiff_t>(rows - 1) * flipped->linesize[p];
        flipped->linesize[p] = -flipped->linesize[p];
    }
    return flipped;
}

FramePtr rowsReversed(const AVFrame& frame)
{
    FramePtr reversed(av_frame_alloc());
    reversed->format = frame.format;
    reversed->width = frame.width;
    reversed->height = frame.height;
    if (av_frame_get_buffer(reversed.get(), 32) < 0) {
        ADD_FAILURE() << "no buffer";
        return reversed;
    }
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    for (int p = 0; p < 4; ++p) {
        if (!frame.data[p])
            continue;
        if (p == 1 && (format->flags & AV_PIX_FMT_FLAG_PAL)) {
            std::memcpy(reversed->data[1], frame.data[1], 1024);
            continue;
        }
        const int rows = planeRows(frame, p);
        // The two buffers may have different line sizes; the smaller keeps the copy inside both.
        // It is also the memcpy length, so FRAME must be top-down with positive line sizes.
        const int bytes = std::min(frame.linesize[p], reversed->linesize[p]);
        for (int y = 0; y < rows; ++y)
            std::memcpy(reversed->data[p] + static_cast<std::ptrdiff_t>(y) * reversed->linesize[p],
                        frame.data[p] + static_cast<std::ptrdiff_t>(rows - 1 - y) * frame.linesize[p],
                        bytes);
    }
    return reversed;
}

VideoFrame convertOrFail(const AVFrame& frame)
{
    VideoFrame record;
    std::string error;
    EXPECT_TRUE(CorvelaneVideo::convertToVideoFrame(frame, record, error))
        << av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format)) << ": " << error;
    return record;
}

std::uint32_t recordSample(const VideoFrame& frame, bool chroma, std::size_t row, std::size_t index)
{
    const auto& plane = chroma ? frame.chroma : frame.luma;
    const std::size_t stride = chroma ? frame.chromaStride : frame.lumaStride;
    if (frame.sampleFormat == VideoFrame::Samples8Bit)
        return plane.at(row * stride + index);
    // The stride counts bytes but INDEX counts samples: stride 8, row 1, index 2 reads bytes 12
    // and 13, and 0x34, 0x12 give 0x1234.
    const std::size_t at = row * stride + 2 * index;
    return plane.at(at) | (std::uint32_t{plane.at(at + 1)} << 8);
}

void expectSameRecord(const VideoFrame& actual, const VideoFrame& expected, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    ASSERT_EQ(actual.sampleFormat, expected.sampleFormat);
    ASSERT_EQ(actual.lumaStride, expected.lumaStride);
    ASSERT_EQ(actual.chromaStride, expected.chromaStride);
    // Sizes are settled first so the loops can index both records. A failed ASSERT leaves only
    // this function; the calling test goes on.
    ASSERT_EQ(actual.luma.size(), expected.luma.size());
    ASSERT_EQ(actual.chroma.size(), expected.chroma.size());
    for (std::size_t i = 0; i < actual.luma.size(); ++i)
        ASSERT_EQ(actual.luma[i], expected.luma[i]) << "luma byte " << i;
    for (std::size_t i = 0; i < actual.chroma.size(); ++i)
        ASSERT_EQ(actual.chroma[i], expected.chroma[i]) << "chroma byte " << i;
}

}  // namespace CorvelaneTest
