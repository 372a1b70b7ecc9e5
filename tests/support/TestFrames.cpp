/*
 * Makes frames of two planes: luma, and interleaved Cb and Cr at half size both ways. uniformFrame
 * and quadrantFrame get sized planes from emptyFrame and hand paint a function from position to
 * colour; paint stores each code through putSample. limitedYcc works out codes to pass in, and its
 * BITS must match the frame's depth.
 */
#include "tests/support/TestFrames.h"

#include <cmath>

namespace CorvelaneTest {

using CorvelaneVideo::VideoFrame;

namespace {

void putSample(std::uint8_t* at, int code, bool tenBit)
{
    if (!tenBit) {
        at[0] = static_cast<std::uint8_t>(code);
        return;
    }
    // The code goes to the top ten bits, low byte first: 940 becomes 0xEB00, stored as 00 EB.
    const int stored = code << 6;
    at[0] = static_cast<std::uint8_t>(stored & 0xFF);
    at[1] = static_cast<std::uint8_t>(stored >> 8);
}

VideoFrame emptyFrame(int width, int height, bool tenBit)
{
    VideoFrame f;
    f.width = width;
    f.height = height;
    f.sampleFormat = tenBit ? VideoFrame::Samples16Bit : VideoFrame::Samples8Bit;
    const int b = tenBit ? 2 : 1;
    f.lumaStride = width * b;
    // Odd sizes round up, so the last column still has chroma: width 5 gives 3 pairs, 6 bytes or
    // 12 with 16-bit samples.
    f.chromaStride = 2 * ((width + 1) / 2) * b;
    f.luma.resize(static_cast<std::size_t>(f.lumaStride) * height);
    f.chroma.resize(static_cast<std::size_t>(f.chromaStride) * ((height + 1) / 2));
    return f;
}

template <typename ColourAt>
void paint(VideoFrame& f, bool tenBit, ColourAt colourAt)
{
    const int b = tenBit ? 2 : 1;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            putSample(&f.luma[static_cast<std::size_t>(y) * f.lumaStride + x * b], colourAt(x, y).y, tenBit);
    for (int y = 0; y < (f.height + 1) / 2; ++y) {
        for (int x = 0; x < (f.width + 1) / 2; ++x) {
            // Chroma is taken from the top-left pixel of each 2 x 2 block, not averaged, so
            // colours don't mix at a quadrant's edge.
            const Ycc c = colourAt(2 * x, 2 * y);
            std::uint8_t* at = &f.chroma[static_cast<std::size_t>(y) * f.chromaStride + x * 2 * b];
            putSample(at, c.cb, tenBit);
            putSample(at + b, c.cr, tenBit);
        }
    }
}

}  // namespace

VideoFrame uniformFrame(int width, int height, Ycc colour, bool tenBit)
{
    VideoFrame f = emptyFrame(width, height, tenBit);
    paint(f, tenBit, [colour](int, int) { return colour; });
    return f;
}

VideoFrame quadrantFrame(int width, int height, const Ycc quadrants[4], bool tenBit)
{
    VideoFrame f = emptyFrame(width, height, tenBit);
    paint(f, tenBit, [&](int x, int y) {
        return quadrants[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
    });
    return f;
}

Ycc limitedYcc(double r, double g, double b, double kr, double kb, int bits)
{
    // 1 for 8 bits, 4 for 10: white gives Y 235 or 940, with Cb and Cr at 128 or 512.
    const double s = std::ldexp(1.0, bits - 8);
    const double y = kr * r + (1.0 - kr - kb) * g + kb * b;
    // The divisor brings the difference to -0.5 .. 0.5: pure blue gives 0.5, so Cb is 128 + 112 =
    // 240 at 8 bits.
    const double cb = (b - y) / (2.0 * (1.0 - kb));
    const double cr = (r - y) / (2.0 * (1.0 - kr));
    return {static_cast<int>(std::lround((16.0 + 219.0 * y) * s)),
            static_cast<int>(std::lround((128.0 + 224.0 * cb) * s)),
            static_cast<int>(std::lround((128.0 + 224.0 * cr) * s))};
}

}  // namespace CorvelaneTest
