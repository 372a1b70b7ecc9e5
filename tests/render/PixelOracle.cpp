/*
 * Computes on the CPU the colour one output pixel should have, starting from Y, Cb and Cr code
 * values. oraclePixel normalises the codes and turns them into RGB, then takes one of two ways: PQ
 * for HDR output, or tone mapping where needed and the picture settings for SDR. Tests turn the
 * result into an integer code with codeOf.
 */
#include "tests/render/PixelOracle.h"

#include "render/settings/PicturePreset.h"

#include <algorithm>
#include <cmath>

namespace CorvelaneTest {

namespace {

// The constants of the PQ curve (SMPTE ST 2084), shared by both directions so that they stay
// inverse.
constexpr double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;

double saturate(double v) { return std::clamp(v, 0.0, 1.0); }

// The result is a fraction of 10000 nits: code 1 gives 1. The lower limits keep a negative base,
// which would give NaN, out of pow.
double pqToLinear(double e)
{
    const double p = std::pow(std::max(e, 0.0), 1 / m2);
    return std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

double linearToPq(double nits)
{
    const double p = std::pow(saturate(nits / 10000), m1);
    return std::pow((c1 + c2 * p) / (1 + c3 * p), m2);
}

// The two pieces meet at 0.5, where both give 1/12.
double hlgToLinear(double e)
{
    return e <= 0.5 ? e * e / 3 : (std::exp((e - 0.55991073) / 0.17883277) + 0.28466892) / 12;
}

OracleRgb hlgScene(OracleRgb s, double peak)
{
    OracleRgb scene{hlgToLinear(s.r), hlgToLinear(s.g), hlgToLinear(s.b)};
    const double ys = 0.2627 * scene.r + 0.6780 * scene.g + 0.0593 * scene.b;
    // The system gamma of 1.2 is applied through luminance, so the three channels keep their
    // ratios. PEAK sets the unit of the result: white has luminance 1 and comes out as PEAK.
    const double gain = std::pow(std::max(ys, 1e-6), 0.2) * peak;
    return {scene.r * gain, scene.g * gain, scene.b * gain};
}

OracleRgb saturated(OracleRgb c) { return {saturate(c.r), saturate(c.g), saturate(c.b)}; }

OracleRgb toneMap(OracleRgb s, int transfer)
{
    s = saturated(s);
    // From here 1.0 stands for 203 nits, for PQ and HLG alike.
    OracleRgb lin = transfer == 1 ? OracleRgb{pqToLinear(s.r) * 10000 / 203, pqToLinear(s.g) * 10000 / 203,
                                              pqToLinear(s.b) * 10000 / 203}
                                  : hlgScene(s, 1000.0 / 203);
    // BT.2020 to BT.709 primaries; colours outside the smaller gamut go negative and are cut at 0.
    OracleRgb c{std::max(0.0, 1.6605 * lin.r - 0.5876 * lin.g - 0.0728 * lin.b),
                std::max(0.0, -0.1246 * lin.r + 1.1329 * lin.g - 0.0083 * lin.b),
                std::max(0.0, -0.0182 * lin.r - 0.1006 * lin.g + 1.1187 * lin.b)};
    const double yl = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    const double x = yl * 1.6;
    // The curve works on luminance alone. At yl = 1, x is 1.6 and mapped is about 0.886, so 203
    // nits ends a little below full white.
    const double mapped = x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14);
    const double gain = mapped / std::max(yl, 1e-5);
    OracleRgb o{c.r * gain, c.g * gain, c.b * gain};
    const double peak = std::max({o.r, o.g, o.b});
    if (peak > 1) {
        // A colour too bright for the range is scaled down to its peak and then blended towards
        // white: a peak of 3 blends by half, 5 and above gives pure white.
        const double t = saturate((peak - 1) * 0.25);
        o = {o.r / peak + (1 - o.r / peak) * t, o.g / peak + (1 - o.g / peak) * t, o.b / peak + (1 - o.b / peak) * t};
    }
    o = saturated(o);
    return {std::pow(o.r, 1 / 2.2), std::pow(o.g, 1 / 2.2), std::pow(o.b, 1 / 2.2)};
}

}  // namespace

OracleRgb oraclePixel(const OracleSource& source, const CorvelaneVideo::ImageSettings& settings, bool hdrOutput)
{
    const int bits = source.tenBit ? 10 : 8;
    const double s = std::ldexp(1.0, bits - 8);
    const double m = std::ldexp(1.0, bits) - 1;
    // Ten-bit codes sit in the upper bits of a 16-bit texel, hence the factor 64. The second
    // factor makes the result code / 1023, matching the 8-bit code / 255.
    auto texel = [&](int code) { return source.tenBit ? code * 64.0 / 65535.0 * (65535.0 / 65472.0) : code / 255.0; };
    const double y = texel(source.codes.y);
    const double cb = texel(source.codes.cb);
    const double cr = texel(source.codes.cr);
    const double offset = source.fullRange ? 0 : 16 * s / m;
    // Limited range: code 235 in 8 bits gives (235 - 16) / 219 = 1, and 940 in ten bits gives the
    // same.
    const double lumaScale = source.fullRange ? 1 : m / (219 * s);
    const double chromaScale = source.fullRange ? 1 : m / (224 * s);
    const double centre = 128 * s / m;
    double kr = 0.2126, kb = 0.0722;
    if (source.matrix == 0) {
        kr = 0.299;
        kb = 0.114;
    } else if (source.matrix == 2) {
        kr = 0.2627;
        kb = 0.0593;
    }
    const double Y = (y - offset) * lumaScale;
    const double Cb = (cb - centre) * chromaScale;
    const double Cr = (cr - centre) * chromaScale;
    const double R = Y + 2 * (1 - kr) * Cr;
    const double B = Y + 2 * (1 - kb) * Cb;
    // Green has no signal of its own; it is what remains of luma after red and blue.
    const double G = (Y - kr * R - kb * B) / (1 - kr - kb);
    OracleRgb rgb{R, G, B};

    // This way returns before the picture settings, so they have no effect on HDR output.
    if (hdrOutput) {
        OracleRgb nits;
        const OracleRgb sat = saturated(rgb);
        if (source.transfer == 1)
            nits = {pqToLinear(sat.r) * 10000, pqToLinear(sat.g) * 10000, pqToLinear(sat.b) * 10000};
        else if (source.transfer == 2)
            nits = hlgScene(sat, 1000);
        else
            nits = {std::pow(sat.r, 2.2) * 203, std::pow(sat.g, 2.2) * 203, std::pow(sat.b, 2.2) * 203};
        // Among the three matrices just BT.709, with kr 0.2126, is below 0.25. Its colours are
        // converted to BT.2020 primaries here, except with transfer 2.
        if (source.transfer != 2 && kr < 0.25)
            nits = {0.6274 * nits.r + 0.3293 * nits.g + 0.0433 * nits.b,
                    0.0691 * nits.r + 0.9195 * nits.g + 0.0114 * nits.b,
                    0.0164 * nits.r + 0.0880 * nits.g + 0.8956 * nits.b};
        return {linearToPq(std::max(nits.r, 0.0)), linearToPq(std::max(nits.g, 0.0)),
                linearToPq(std::max(nits.b, 0.0))};
    }

    if (source.transfer != 0)
        rgb = toneMap(rgb, source.transfer);
    rgb = saturated(rgb);
    if (!CorvelaneVideo::isNeutralPicture(settings)) {
        rgb.r *= 1 + 0.12 * settings.temperature;
        rgb.b *= 1 - 0.18 * settings.temperature;
        // Luminance is taken after the temperature gains and once for all channels, so a
        // saturation of 0 gives the same grey in each.
        const double l = 0.2126 * rgb.r + 0.7152 * rgb.g + 0.0722 * rgb.b;
        auto adjust = [&](double c) {
            c = l + (c - l) * settings.saturation;
            c = (c - 0.5) * settings.contrast + 0.5 + settings.brightness;
            // pow of a negative value would be NaN, and the floor of 0.1 keeps a gamma of 0 from
            // dividing by zero.
            return std::pow(std::max(c, 0.0), 1 / std::max(settings.gamma, 0.1));
        };
        rgb = {adjust(rgb.r), adjust(rgb.g), adjust(rgb.b)};
    }
    return saturated(rgb);
}

int codeOf(double v, int bits)
{
    // Halves round up: 0.5 in 8 bits is 127.5 and becomes 128.
    return static_cast<int>(std::lround(saturate(v) * (std::ldexp(1.0, bits) - 1)));
}

int pqCode(double nits)
{
    return codeOf(linearToPq(nits), 10);
}

}  // namespace CorvelaneTest
