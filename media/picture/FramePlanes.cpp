/*
 * Checks a frame's strides and plane sizes against its dimensions, doing the arithmetic in 64 bits
 * so that large sizes cannot overflow and pass by mistake.
 */
#include "media/picture/FramePlanes.h"

#include <cstdint>

namespace CorvelaneVideo {

bool videoFramePlanesComplete(const VideoFrame& frame)
{
    if (frame.width <= 0 || frame.height <= 0 || frame.lumaStride <= 0 || frame.chromaStride <= 0)
        return false;
    const std::int64_t sampleBytes = frame.sampleFormat == VideoFrame::Samples16Bit ? 2 : 1;
    const std::int64_t lumaRow = std::int64_t{frame.width} * sampleBytes;
    // An odd width rounds up to a whole Cb/Cr pair: width 5 with 16-bit samples needs 2 * 3 * 2 =
    // 12 bytes.
    const std::int64_t chromaRow = 2 * ((std::int64_t{frame.width} + 1) / 2) * sampleBytes;
    const std::int64_t lumaBytes = std::int64_t{frame.height} * frame.lumaStride;
    const std::int64_t chromaBytes = (std::int64_t{frame.height} + 1) / 2 * frame.chromaStride;
    return frame.lumaStride >= lumaRow && frame.chromaStride >= chromaRow &&
           static_cast<std::int64_t>(frame.luma.size()) >= lumaBytes &&
           static_cast<std::int64_t>(frame.chroma.size()) >= chromaBytes;
}

}  // namespace CorvelaneVideo
