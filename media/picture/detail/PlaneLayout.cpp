/*
 * Computes the size of a record and checks a frame's planes before they are read.
 */
#include "media/picture/detail/PlaneLayout.h"

namespace CorvelaneVideo::detail {

void sizeVideoFrame(VideoFrame& out, int width, int height, bool sixteenBit)
{
    const int bytesPerSample = sixteenBit ? 2 : 1;
    out.width = width;
    out.height = height;
    out.sampleFormat = sixteenBit ? VideoFrame::Samples16Bit : VideoFrame::Samples8Bit;
    out.lumaStride = bytesPerSample * width;
    // Chroma pairs round up: a 5 x 3 picture in 16-bit mode gets strides 10 and 12, with 30 luma
    // and 24 chroma bytes.
    out.chromaStride = bytesPerSample * 2 * ((width + 1) / 2);
    out.luma.resize(static_cast<std::size_t>(out.lumaStride) * height);
    out.chroma.resize(static_cast<std::size_t>(out.chromaStride) * ((height + 1) / 2));
}

std::string pixelFormatNotSupported(const char* name)
{
    return std::string("Pixel format not supported: ") + name;
}

bool planesPresent(const AVFrame& frame, const AVPixFmtDescriptor& format)
{
    for (int c = 0; c < format.nb_components; ++c) {
        if (!frame.data[format.comp[c].plane])
            return false;
    }
    // The palette sits in data[1], which no component's plane number mentions.
    return !(format.flags & AV_PIX_FMT_FLAG_PAL) || frame.data[1];
}

}  // namespace CorvelaneVideo::detail
