// Test pictures in any FFmpeg layout: component values are written through av_write_image_line2,
// so the same picture can be laid out as yuv420p, NV12, big-endian, packed and so on, and
// compared after conversion. Used by one test thread at a time.
#pragma once

#include "media/picture/VideoFrame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace CorvelaneTest {

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// value(component, x, y) for each component at its own resolution (chroma subsampled).
using SampleFunction = std::function<std::uint32_t(int component, int x, int y)>;

// A frame of FORMAT and size with zeroed padding and every component written from VALUE.
FramePtr makePicture(AVPixelFormat format, int width, int height, const SampleFunction& value);

// Deterministic noise within DEPTH bits, different per component, column and row.
SampleFunction noise(int depth, std::uint32_t seed = 1);

// The same picture as FRAME, shared, but addressed bottom-up: first row at the end, negative
// line sizes (the palette is left alone).
FramePtr bottomUp(const AVFrame& frame);

// A new frame holding FRAME's rows in reverse order, top-down.
FramePtr rowsReversed(const AVFrame& frame);

// Rows of plane PLANE of FRAME.
int planeRows(const AVFrame& frame, int plane);

// Converts and fails the test on error.
CorvelaneVideo::VideoFrame convertOrFail(const AVFrame& frame);

// Sample I of a plane as the record stores it (byte, or little-endian 16 bits).
std::uint32_t recordSample(const CorvelaneVideo::VideoFrame& frame, bool chroma, std::size_t row,
                           std::size_t index);

// Equal size, format, strides and samples; reports the first differing sample.
void expectSameRecord(const CorvelaneVideo::VideoFrame& actual,
                      const CorvelaneVideo::VideoFrame& expected, const std::string& what);

}  // namespace CorvelaneTest
