/*
 * Converts packed B, G, R, x rows to NV12 in two passes: one writes a luma code for each pixel,
 * the other a Cb, Cr pair for each block of two by two pixels. Both add up products from tables
 * that are built once and shared, and both round through clampedCode.
 */
#include "tools/nv12/Nv12.h"

#include <algorithm>
#include <array>

namespace CorvelaneVideo {

namespace {

// The products of every coefficient with every 8-bit value (and with every mean of four), so a
// pixel costs three look-ups and the sums equal the direct formula bit for bit.
struct Rgb709Tables {
    std::array<double, 256> yr, yg, yb;
    // Four samples of 255 add up to 1020, hence 1021 entries.
    std::array<double, 1021> cbR, cbG, cbB, crR, crG, crB;  // indexed by the sum of four samples

    Rgb709Tables()
    {
        for (int v = 0; v < 256; ++v) {
            yr[v] = 0.1826 * v;
            yg[v] = 0.6142 * v;
            yb[v] = 0.062 * v;
        }
        for (int sum = 0; sum < 1021; ++sum) {
            // Dividing as a double keeps the quarters that an integer mean would drop.
            const double mean = sum / 4.0;
            cbR[sum] = 0.1006 * mean;
            cbG[sum] = 0.3386 * mean;
            cbB[sum] = 0.4392 * mean;
            crR[sum] = 0.4392 * mean;
            crG[sum] = 0.3989 * mean;
            crB[sum] = 0.0403 * mean;
        }
    }
};

const Rgb709Tables& tables()
{
    // Built by the first call; a second thread arriving meanwhile waits until the tables are
    // complete.
    static const Rgb709Tables built;
    return built;
}

// The cast drops the fraction, so callers add 0.5 to their offset to round: white gives 218.994 +
// 16.5 = 235.494, which becomes 235.
std::uint8_t clampedCode(double value, int low, int high)
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value), low, high));
}

}  // namespace

void rgbToNv12(const std::uint8_t* rgb, int width, int height, std::vector<std::uint8_t>& luma,
               std::vector<std::uint8_t>& chroma)
{
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    const std::size_t h = static_cast<std::size_t>(std::max(height, 0));
    luma.assign(w * h, 16);
    chroma.assign(w * (h / 2), 128);
    const Rgb709Tables& t = tables();
    const std::size_t rowBytes = w * 4;
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* source = rgb + y * rowBytes;
        std::uint8_t* target = luma.data() + y * w;
        for (std::size_t x = 0; x < w; ++x, source += 4)
            target[x] = clampedCode(t.yr[source[2]] + t.yg[source[1]] + t.yb[source[0]] + 16.5, 16, 235);
    }
    for (std::size_t i = 0; i < h / 2; ++i) {
        const std::uint8_t* top = rgb + 2 * i * rowBytes;
        const std::uint8_t* bottom = top + rowBytes;
        std::uint8_t* target = chroma.data() + i * w;
        for (std::size_t j = 0; j < w / 2; ++j) {
            // A block is two pixels of four bytes wide, so its second pixel lies at at + 4.
            const std::size_t at = 8 * j;
            const int b = top[at] + top[at + 4] + bottom[at] + bottom[at + 4];
            const int g = top[at + 1] + top[at + 5] + bottom[at + 1] + bottom[at + 5];
            const int r = top[at + 2] + top[at + 6] + bottom[at + 2] + bottom[at + 6];
            target[2 * j] = clampedCode(128.5 - t.cbR[r] - t.cbG[g] + t.cbB[b], 16, 240);
            target[2 * j + 1] = clampedCode(128.5 + t.crR[r] - t.crG[g] - t.crB[b], 16, 240);
        }
    }
}

}  // namespace CorvelaneVideo
