#include "media/export/FrameToRgb.h"

#include "media/export/ToneMapper.h"
#include "media/picture/ColourMatrix.h"
#include "media/picture/FramePlanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

namespace CorvelaneVideo {

namespace {

constexpr double toneMapExposure = 1.6;

// The normalised Y', Cb', Cr' of every 8-bit code, so the per-pixel work is the matrix alone.
struct Normalised {
    std::array<double, 256> luma;
    std::array<double, 256> chroma;
};

Normalised normalisedFor(bool fullRange)
{
    Normalised n{};
    for (int v = 0; v < 256; ++v) {
        n.luma[v] = fullRange ? v / 255.0 : (v - 16) / 219.0;
        n.chroma[v] = fullRange ? (v - 128) / 255.0 : (v - 128) / 224.0;
    }
    return n;
}

std::uint8_t codeValue(double v)
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v * 255.0 + 0.5), 0, 255));
}

// Source index of each output index along one axis: FLIP reads the axis backwards.
std::vector<int> sourceIndices(int outputCount, int sourceCount, bool flip)
{
    std::vector<int> indices(static_cast<std::size_t>(outputCount));
    for (int i = 0; i < outputCount; ++i) {
        double n = (i + 0.5) / outputCount;
        if (flip)
            n = 1.0 - n;
        indices[i] = std::clamp(static_cast<int>(n * sourceCount), 0, sourceCount - 1);
    }
    return indices;
}

int normalisedRotation(int rotation)
{
    return (rotation % 360 + 360) % 360;
}

}  // namespace

bool frameToRgb(const VideoFrame& frame, int width, int height, std::vector<std::uint8_t>& pixels)
{
    if (width < 1 || height < 1 || !videoFramePlanesComplete(frame))
        return false;

    const int rotation = normalisedRotation(frame.rotation);
    const int quarterTurns = rotation / 90;
    const double aspect =
        std::isfinite(frame.sampleAspect) && frame.sampleAspect > 0.0 ? frame.sampleAspect : 1.0;
    double w = frame.width * aspect;
    double h = frame.height;
    if (rotation == 90 || rotation == 270)
        std::swap(w, h);

    const double scale = std::min(width / w, height / h);
    const int fw = static_cast<int>(std::clamp<long>(std::lround(w * scale), 1, width));
    const int fh = static_cast<int>(std::clamp<long>(std::lround(h * scale), 1, height));
    const int x0 = (width - fw) / 2;
    const int y0 = (height - fh) / 2;

    const MatrixCoefficients k = matrixCoefficients(frame.matrix);
    const double kg = 1.0 - k.kr - k.kb;
    const Normalised norm = normalisedFor(frame.fullRange);

    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;

    std::optional<ToneMapper> toneMapper;
    if (frame.transfer > 0)
        toneMapper.emplace(frame.transfer, toneMapExposure);

    // (u, v) by quarter turns: 0 (nx, ny), 1 (ny, 1 - nx), 2 (1 - nx, 1 - ny), 3 (1 - ny, nx).
    const bool sideways = quarterTurns % 2 == 1;
    const std::vector<int> sxTable = sourceIndices(sideways ? fh : fw, frame.width,
                                                   quarterTurns == 2 || quarterTurns == 3);
    const std::vector<int> syTable = sourceIndices(sideways ? fw : fh, frame.height,
                                                   quarterTurns == 1 || quarterTurns == 2);

    const bool wide = frame.sampleFormat == VideoFrame::Samples16Bit;
    const std::size_t b = wide ? 2 : 1;
    const std::size_t offset = wide ? 1 : 0;  // the upper byte of a little-endian sample
    const std::size_t outStride = static_cast<std::size_t>(width) * 4;

    for (int y = 0; y < fh; ++y) {
        std::uint8_t* out = pixels.data() + (y0 + y) * outStride + static_cast<std::size_t>(x0) * 4;
        for (int x = 0; x < fw; ++x, out += 4) {
            const std::size_t sx = static_cast<std::size_t>(sideways ? sxTable[y] : sxTable[x]);
            const std::size_t sy = static_cast<std::size_t>(sideways ? syTable[x] : syTable[y]);
            const std::uint8_t Y = frame.luma[sy * frame.lumaStride + sx * b + offset];
            const std::size_t c = (sy / 2) * frame.chromaStride + (sx / 2) * 2 * b + offset;
            const std::uint8_t cb = frame.chroma[c];
            const std::uint8_t cr = frame.chroma[c + b];

            const double yn = norm.luma[Y];
            const double R = yn + 2.0 * (1.0 - k.kr) * norm.chroma[cr];
            const double B = yn + 2.0 * (1.0 - k.kb) * norm.chroma[cb];
            const double G = (yn - k.kr * R - k.kb * B) / kg;
            if (toneMapper) {
                std::uint8_t rgb[3];
                toneMapper->mapPixel(R, G, B, rgb);
                out[0] = rgb[2];
                out[1] = rgb[1];
                out[2] = rgb[0];
            } else {
                out[0] = codeValue(B);
                out[1] = codeValue(G);
                out[2] = codeValue(R);
            }
        }
    }
    return true;
}

}  // namespace CorvelaneVideo
