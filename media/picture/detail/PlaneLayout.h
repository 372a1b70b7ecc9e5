// Shared by the conversion paths of this folder: sizing a record, reaching rows of a frame
// whose line sizes may be negative, and the one failure text.
#pragma once

#include "media/picture/VideoFrame.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace CorvelaneVideo::detail {

// Sets width, height, sampleFormat and the strides, and sizes both planes without padding.
void sizeVideoFrame(VideoFrame& out, int width, int height, bool sixteenBit);

// "Pixel format not supported: NAME".
std::string pixelFormatNotSupported(const char* name);

// Row ROW of plane PLANE; line sizes may be negative (bottom-up pictures).
inline const std::uint8_t* sourceRow(const AVFrame& frame, int plane, int row)
{
    return frame.data[plane] + static_cast<std::ptrdiff_t>(row) * frame.linesize[plane];
}

// True when every plane that a component of FORMAT (and its palette) lives in is present, so
// no path reads through a missing plane.
bool planesPresent(const AVFrame& frame, const AVPixFmtDescriptor& format);

// Little-endian 16-bit sample load and store, whatever the host's byte order; on little-endian
// hosts a whole element is moved, so loops over samples vectorise.
inline std::uint32_t loadLe16(const std::uint8_t* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t value;
        std::memcpy(&value, p, sizeof value);
        return value;
    } else {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
    }
}

inline void storeLe16(std::uint8_t* p, std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::little) {
        const auto element = static_cast<std::uint16_t>(value);
        std::memcpy(p, &element, sizeof element);
    } else {
        p[0] = static_cast<std::uint8_t>(value);
        p[1] = static_cast<std::uint8_t>(value >> 8);
    }
}

}  // namespace CorvelaneVideo::detail
