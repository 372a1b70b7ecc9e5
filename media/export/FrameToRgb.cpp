#include "media/export/FrameToRgb.h"

#include "media/export/ToneMapper.h"
#include "media/export/SdrKernels.h"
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

namespace CorvelaneVideo {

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

// The fixed-point form of the conversion: each channel's value times 255 plus one half as a
// linear function of the three codes.
SdrKernels::Coefficients fixedCoefficients(bool fullRange, const MatrixCoefficients& k)
{
    const double lumaStep = fullRange ? 1.0 / 255.0 : 1.0 / 219.0;
    const double lumaZero = fullRange ? 0.0 : -16.0 / 219.0;
    const double chromaStep = fullRange ? 1.0 / 255.0 : 1.0 / 224.0;
    const double kg = 1.0 - k.kr - k.kb;
    const double red = 2.0 * (1.0 - k.kr) * chromaStep;   // R' - Y' per Cr code
    const double blue = 2.0 * (1.0 - k.kb) * chromaStep;  // B' - Y' per Cb code
    auto fixed = [](double value) {
        return static_cast<std::int32_t>(std::lround(value * (1 << SdrKernels::shift)));
    };
    auto channel = [&](double fromCb, double fromCr) {
        const double offset = 255.0 * lumaZero - 128.0 * (fromCb + fromCr) + 0.5 + SdrKernels::bias;
        return SdrKernels::Channel{fixed(255.0 * lumaStep), fixed(fromCb), fixed(fromCr), fixed(offset)};
    };
    return {channel(0.0, 255.0 * red), channel(-255.0 * k.kb * blue / kg, -255.0 * k.kr * red / kg),
            channel(255.0 * blue, 0.0)};
}

// One pixel in doubles, as the matrix stands: for the pixels the fixed-point form flags.
std::uint32_t exactPixel(const CodeTables& t, const MatrixCoefficients& k, int y, int cb, int cr)
{
    const double yn = t.luma[y];
    const double red = yn + t.redFromCr[cr];
    const double blue = yn + t.blueFromCb[cb];
    const double green = (yn - k.kr * red - k.kb * blue) / (1.0 - k.kr - k.kb);
    return packed(codeOf(red), codeOf(green), codeOf(blue));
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
    const SdrKernels::Coefficients fixed = fixedCoefficients(frame.fullRange, k);
    const SdrKernels::Kernel sdrKernel = SdrKernels::kernel();
    std::array<std::uint8_t, chunkPixels> codeY, codeCb, codeCr;
    std::array<std::uint8_t, chunkPixels> near{};
    // At the picture's own width, unturned and with 8-bit samples, column x reads luma x and
    // the chroma pair of x / 2: the codes are read straight from the row.
    bool ownColumns = frame.sampleFormat == VideoFrame::Samples8Bit;
    for (int x = 0; ownColumns && x < fw; ++x)
        ownColumns = offsets.columnLuma[x] == static_cast<std::size_t>(x) &&
                     offsets.columnChroma[x] == static_cast<std::size_t>(x / 2 * 2);
    for (int y = 0; y < fh; ++y) {
        // The picture is written in place; only the side bars come from the black row.
        std::uint32_t* outRow = reinterpret_cast<std::uint32_t*>(pixels.data() + (y0 + y) * outStride);
        std::memcpy(outRow, row.data(), static_cast<std::size_t>(x0) * 4);
        std::memcpy(outRow + x0 + fw, row.data(), static_cast<std::size_t>(width - x0 - fw) * 4);
        const std::uint8_t* luma = frame.luma.data() + offsets.rowLuma[y];
        const std::uint8_t* chroma = frame.chroma.data() + offsets.rowChroma[y];
        // In runs short enough for the row's working values to stay in the first-level cache.
        for (int start = 0; start < fw; start += chunkPixels) {
            const int count = std::min(chunkPixels, fw - start);
            const std::size_t* columnLuma = offsets.columnLuma.data() + start;
            const std::size_t* columnChroma = offsets.columnChroma.data() + start;
            if (ownColumns) {
                std::memcpy(codeY.data(), luma + start, static_cast<std::size_t>(count));
                const std::uint8_t* pairs = chroma + start;  // start is even
                for (int x = 0; x < count; x += 2) {
                    codeCb[x] = codeCb[x + 1] = pairs[x];
                    codeCr[x] = codeCr[x + 1] = pairs[x + 1];
                }
            } else {
                for (int x = 0; x < count; ++x) {
                    const std::uint8_t* c = chroma + columnChroma[x];
                    codeY[x] = luma[columnLuma[x]];
                    codeCb[x] = c[0];
                    codeCr[x] = c[chromaStep];
                }
            }
            std::uint32_t* picture = outRow + x0 + start;
            if (toneMapper) {
                for (int x = 0; x < count; ++x) {
                    yn[x] = tables.luma[codeY[x]];
                    red[x] = yn[x] + tables.redFromCr[codeCr[x]];
                    blue[x] = yn[x] + tables.blueFromCb[codeCb[x]];
                }
                toneMappedRun(yn.data(), red.data(), blue.data(), count, k, *toneMapper, picture);
                continue;
            }
            if (sdrKernel(fixed, codeY.data(), codeCb.data(), codeCr.data(), count, picture, near.data()) == 0)
                continue;
            // Eight flags at a time: a flagged pixel is rare.
            for (int x = 0; x < count; x += 8) {
                std::uint64_t flags;
                std::memcpy(&flags, near.data() + x, sizeof flags);
                for (int i = x; flags != 0 && i < std::min(x + 8, count); ++i) {
                    if (near[i])
                        picture[i] = exactPixel(tables, k, codeY[i], codeCb[i], codeCr[i]);
                }
            }
        }
    }
    return true;
}

}  // namespace CorvelaneVideo
