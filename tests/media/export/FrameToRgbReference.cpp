// The picture export's conversion as it stood before it was made faster, kept as the oracle
// for byte-identical output. Pure function, any thread.
#include "tests/media/export/FrameToRgbReference.h"

#include "media/export/ToneMapper.h"
#include "media/picture/ColourMatrix.h"
#include "media/picture/FramePlanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

namespace CorvelaneTest {

using namespace CorvelaneVideo;

namespace {

constexpr double toneMapExposure = 1.6;
constexpr int chunkPixels = 256;
constexpr std::uint32_t opaqueBlack = 0xFF000000u;  // B, G, R, 255 read as a little-endian word
static_assert(std::endian::native == std::endian::little, "pixels are packed as little-endian words");

// Per 8-bit code: Y', and each chroma code's share of R and of B, so the per-pixel work is the
// sums and the green equation. The shares keep the products' own order of evaluation.
struct CodeTables {
    std::array<double, 256> luma;
    std::array<double, 256> redFromCr;
    std::array<double, 256> blueFromCb;
    std::array<double, 256> chroma;  // Cb' or Cr' itself, for the tone mapper's inputs
};

CodeTables codeTablesFor(bool fullRange, const MatrixCoefficients& k)
{
    CodeTables t{};
    for (int v = 0; v < 256; ++v) {
        t.luma[v] = fullRange ? v / 255.0 : (v - 16) / 219.0;
        t.chroma[v] = fullRange ? (v - 128) / 255.0 : (v - 128) / 224.0;
        t.redFromCr[v] = 2.0 * (1.0 - k.kr) * t.chroma[v];
        t.blueFromCb[v] = 2.0 * (1.0 - k.kb) * t.chroma[v];
    }
    return t;
}

int codeOf(double v)
{
    return std::clamp(static_cast<int>(v * 255.0 + 0.5), 0, 255);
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

// Byte offsets of the samples one output pixel reads: a part fixed per output row plus a part
// per output column, whichever source axis each runs along.
struct SampleOffsets {
    std::vector<std::size_t> rowLuma, rowChroma;
    std::vector<std::size_t> columnLuma, columnChroma;
};

SampleOffsets sampleOffsetsFor(const VideoFrame& frame, int fw, int fh, int quarterTurns)
{
    // (u, v) by quarter turns: 0 (nx, ny), 1 (ny, 1 - nx), 2 (1 - nx, 1 - ny), 3 (1 - ny, nx).
    const bool sideways = quarterTurns % 2 == 1;
    const std::vector<int> sx = sourceIndices(sideways ? fh : fw, frame.width, quarterTurns == 2 || quarterTurns == 3);
    const std::vector<int> sy = sourceIndices(sideways ? fw : fh, frame.height, quarterTurns == 1 || quarterTurns == 2);

    const bool wide = frame.sampleFormat == VideoFrame::Samples16Bit;
    const std::size_t b = wide ? 2 : 1;
    const std::size_t offset = wide ? 1 : 0;  // the upper byte of a little-endian sample
    auto lumaX = [&](int x) { return static_cast<std::size_t>(x) * b + offset; };
    auto chromaX = [&](int x) { return static_cast<std::size_t>(x / 2) * 2 * b + offset; };
    auto lumaY = [&](int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.lumaStride); };
    auto chromaY = [&](int y) { return static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(frame.chromaStride); };

    SampleOffsets o;
    const std::vector<int>& alongRow = sideways ? sx : sy;
    const std::vector<int>& alongColumn = sideways ? sy : sx;
    for (int s : alongRow) {
        o.rowLuma.push_back(sideways ? lumaX(s) : lumaY(s));
        o.rowChroma.push_back(sideways ? chromaX(s) : chromaY(s));
    }
    for (int s : alongColumn) {
        o.columnLuma.push_back(sideways ? lumaY(s) : lumaX(s));
        o.columnChroma.push_back(sideways ? chromaY(s) : chromaX(s));
    }
    return o;
}

std::uint32_t packed(int r, int g, int b)
{
    return opaqueBlack | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

// One run of standard dynamic range pixels from their Y', R and B: green by the matrix, the three
// rounded to code values. Green divides by 1 - Kr - Kb; the loop multiplies by its inverse so that
// it vectorises, and a run where some product lies too near a rounding step for the two to agree
// (rare) is done again with the division. No per-processor clones: their load-time resolver runs
// before the sanitizer runtimes start and crashes the sanitizer builds.
void sdrRun(const double* __restrict yn, const double* __restrict red,
            const double* __restrict blue, int count, const MatrixCoefficients& k,
            std::uint32_t* __restrict out)
{
    const double kr = k.kr;
    const double kb = k.kb;
    const double kg = 1.0 - kr - kb;
    const double inverse = 1.0 / kg;
    constexpr double margin = 1e-6;
    int nearSteps = 0;
    for (int x = 0; x < count; ++x) {
        const double g = ((yn[x] - kr * red[x] - kb * blue[x]) * inverse) * 255.0 + 0.5;
        const int below = static_cast<int>(g - margin);
        const int above = static_cast<int>(g + margin);
        nearSteps += above - below;
        out[x] = packed(codeOf(red[x]), std::clamp(above, 0, 255), codeOf(blue[x]));
    }
    if (nearSteps == 0)
        return;
    for (int x = 0; x < count; ++x) {
        const double g = (yn[x] - kr * red[x] - kb * blue[x]) / kg;
        out[x] = packed(codeOf(red[x]), codeOf(g), codeOf(blue[x]));
    }
}

void toneMappedRun(const double* yn, const double* red, const double* blue, int count,
                   const MatrixCoefficients& k, const ToneMapper& toneMapper, std::uint32_t* out)
{
    const double kg = 1.0 - k.kr - k.kb;
    for (int x = 0; x < count; ++x) {
        const double g = (yn[x] - k.kr * red[x] - k.kb * blue[x]) / kg;
        std::uint8_t rgb[3];
        toneMapper.mapPixel(red[x], g, blue[x], rgb);
        out[x] = packed(rgb[0], rgb[1], rgb[2]);
    }
}

void fillOpaqueBlack(std::uint32_t* out, std::size_t count)
{
    std::fill(out, out + count, opaqueBlack);
}

}  // namespace

bool referenceFrameToRgb(const VideoFrame& frame, int width, int height, std::vector<std::uint8_t>& pixels)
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
    const CodeTables tables = codeTablesFor(frame.fullRange, k);

    std::optional<ToneMapper> toneMapper;
    if (frame.transfer > 0)
        toneMapper.emplace(frame.transfer, toneMapExposure);

    const SampleOffsets offsets = sampleOffsetsFor(frame, fw, fh, quarterTurns);

    // Every byte is written below (bars opaque black), so a buffer of the right size is reused.
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    std::array<double, chunkPixels> yn, red, blue;
    const std::size_t outStride = static_cast<std::size_t>(width) * 4;

    fillOpaqueBlack(row.data(), row.size());
    for (int y = 0; y < y0; ++y)
        std::memcpy(pixels.data() + y * outStride, row.data(), outStride);
    for (int y = y0 + fh; y < height; ++y)
        std::memcpy(pixels.data() + y * outStride, row.data(), outStride);

    const std::size_t chromaStep = frame.sampleFormat == VideoFrame::Samples16Bit ? 2 : 1;
    for (int y = 0; y < fh; ++y) {
        const std::uint8_t* luma = frame.luma.data() + offsets.rowLuma[y];
        const std::uint8_t* chroma = frame.chroma.data() + offsets.rowChroma[y];
        // In runs short enough for the row's working values to stay in the first-level cache.
        for (int start = 0; start < fw; start += chunkPixels) {
            const int count = std::min(chunkPixels, fw - start);
            const std::size_t* columnLuma = offsets.columnLuma.data() + start;
            const std::size_t* columnChroma = offsets.columnChroma.data() + start;
            for (int x = 0; x < count; ++x) {
                const std::uint8_t* c = chroma + columnChroma[x];
                yn[x] = tables.luma[luma[columnLuma[x]]];
                red[x] = yn[x] + tables.redFromCr[c[chromaStep]];
                blue[x] = yn[x] + tables.blueFromCb[c[0]];
            }
            std::uint32_t* picture = row.data() + x0 + start;
            if (toneMapper)
                toneMappedRun(yn.data(), red.data(), blue.data(), count, k, *toneMapper, picture);
            else
                sdrRun(yn.data(), red.data(), blue.data(), count, k, picture);
        }
        std::memcpy(pixels.data() + (y0 + y) * outStride, row.data(), outStride);
    }
    return true;
}

}  // namespace CorvelaneTest
