/*
 * Turns HDR signal values into display bytes in two stages. The constructor fills one table from
 * signal to linear light and one from linear light to gamma-coded bytes. mapPixel looks a pixel up
 * in the first, works on it in doubles and looks the result up in the second.
 */
#include "media/export/ToneMapper.h"

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

namespace {

constexpr int linearSize = 4096;
constexpr int outputSize = 65536;
constexpr int pqTransfer = 1;

// SMPTE ST 2084 EOTF scaled so that diffuse white (203 cd/m²) is 1.
double pqLinear(double e)
{
    const double c = std::pow(e, 0.012683313515655966);
    // At signal 0 the difference is negative, and a negative base with a fractional power gives
    // NaN; the floor makes black exactly 0.
    return std::pow(std::max(c - 0.8359375, 0.0) / (18.8515625 - 18.6875 * c), 6.277394636015326) *
           49.26108374384236;
}

// ARIB STD-B67 inverse OETF.
double hlgLinear(double e)
{
    if (e <= 0.5)
        return e * e / 3.0;
    return (std::exp((e - 0.55991073) / 0.17883277) + 0.28466892) / 12.0;
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

ToneMapper::ToneMapper(int transfer, double exposure)
    : transfer_(transfer), exposure_(exposure), linear_(linearSize), output_(outputSize)
{
    for (int i = 0; i < linearSize; ++i) {
        const double e = i / 4095.0;
        linear_[i] = static_cast<float>(transfer_ == pqTransfer ? pqLinear(e) : hlgLinear(e));
    }
    for (int k = 0; k < outputSize; ++k) {
        const int v = static_cast<int>(std::pow(k / 65535.0, 0.45454545454545453) * 255.0 + 0.5);
        output_[k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

void ToneMapper::mapPixel(double r, double g, double b, std::uint8_t out[3]) const
{
    // NaN becomes 0 rather than an index out of the table.
    auto lookUp = [this](double e) {
        const double v = std::isnan(e) ? 0.0 : clamp01(e);
        return static_cast<double>(linear_[static_cast<std::size_t>(v * 4095.0 + 0.5)]);
    };
    double R = lookUp(r);
    double G = lookUp(g);
    double B = lookUp(b);

    if (transfer_ != pqTransfer) {
        // System gamma 1.2 for a nominal 1000 cd/m² peak.
        const double y = 0.2627 * R + 0.678 * G + 0.0593 * B;
        // The factor is 1000 / 203, so HLG light lands on the same scale as PQ, where 1 is diffuse
        // white.
        const double gain = std::pow(std::max(y, 0.000001), 0.2) * 4.926108374384237;
        R *= gain;
        G *= gain;
        B *= gain;
    }

    double c[3] = {
        std::max(0.0, 1.6605 * R - 0.5876 * G - 0.0728 * B),
        std::max(0.0, -0.1246 * R + 1.1329 * G - 0.0083 * B),
        std::max(0.0, -0.0182 * R - 0.1006 * G + 1.1187 * B),
    };

    const double y7 = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double t = y7 * exposure_;
    const double f = t * (2.51 * t + 0.03) / (t * (2.43 * t + 0.59) + 0.14);
    // One factor for all three channels keeps their ratios; the floor avoids 0 / 0 on black.
    const double gain = f / std::max(y7, 0.00001);
    for (double& v : c)
        v *= gain;

    const double u = std::max({c[0], c[1], c[2], 0.0});
    if (u > 1.0) {
        // The brightest channel lands on 1 and the others move towards white: with u = 2, s is
        // 0.25 and a channel at 0.5 becomes 0.4375. From u = 5 on, the pixel is plain white.
        const double s = clamp01((u - 1.0) * 0.25);
        for (double& v : c)
            v = v / u * (1.0 - s) + s;
    }

    for (int i = 0; i < 3; ++i)
        out[i] = output_[static_cast<std::size_t>(clamp01(c[i]) * 65535.0 + 0.5)];
}

}  // namespace CorvelaneVideo
