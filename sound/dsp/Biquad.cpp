/*
 * Turns an equaliser band into the five normalised coefficients of a second-order section and
 * computes such a section's gain at a frequency. designBiquad limits the band's values and derives
 * the terms the filter shapes share, rawCoefficients picks the formula by type, and the division
 * by a0 comes last. biquadResponseDb takes that normalised form, with a0 implied as 1.
 */
#include "sound/dsp/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace Corvelane {

namespace {

struct RawCoefficients {
    double b0, b1, b2, a0, a1, a2;
};

RawCoefficients rawCoefficients(std::int32_t type, double A, double c, double alpha)
{
    const double sqrtA2alpha = 2.0 * std::sqrt(A) * alpha;
    switch (type) {
    case EqBand::Peaking:
        return {1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A};
    case EqBand::LowShelf:
        return {A * ((A + 1) - (A - 1) * c + sqrtA2alpha), 2 * A * ((A - 1) - (A + 1) * c),
                A * ((A + 1) - (A - 1) * c - sqrtA2alpha), (A + 1) + (A - 1) * c + sqrtA2alpha,
                -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - sqrtA2alpha};
    case EqBand::HighShelf:
        return {A * ((A + 1) + (A - 1) * c + sqrtA2alpha), -2 * A * ((A - 1) + (A + 1) * c),
                A * ((A + 1) + (A - 1) * c - sqrtA2alpha), (A + 1) - (A - 1) * c + sqrtA2alpha,
                2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - sqrtA2alpha};
    case EqBand::LowPass:
        return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha};
    case EqBand::HighPass:
        return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
    case EqBand::Notch:
        return {1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha};
    case EqBand::BandPass:
        return {alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha};
    default:
        // An unknown type becomes a section that passes the signal unchanged.
        return {1, 0, 0, 1, 0, 0};
    }
}

}  // namespace

BiquadCoefficients designBiquad(const EqBand& band, double sampleRate)
{
    // The inner max keeps the upper bound from falling below 20, which std::clamp requires. At
    // 48000 Hz the bound is 23520, just under half the rate.
    const double f = std::clamp(band.frequencyHz, 20.0, std::max(0.49 * sampleRate, 20.0));
    // Divided by 40, not 20, because the peaking and shelf forms reach a gain of A squared: 6 dB
    // gives A = 1.4125 and a peak of 1.995.
    const double A = std::pow(10.0, band.gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f / sampleRate;
    const double c = std::cos(w0);
    // The floor on q keeps this division away from zero.
    const double alpha = std::sin(w0) / (2.0 * std::max(band.q, 0.1));
    const RawCoefficients raw = rawCoefficients(band.type, A, c, alpha);
    return {raw.b0 / raw.a0, raw.b1 / raw.a0, raw.b2 / raw.a0, raw.a1 / raw.a0, raw.a2 / raw.a0};
}

double biquadResponseDb(const BiquadCoefficients& k, double frequencyHz, double sampleRate)
{
    const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    // z1 is a delay of one sample at this frequency, so h is the transfer function on the unit
    // circle.
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2);
    // The floor keeps log10 from seeing zero, as at the centre of a notch.
    return 20.0 * std::log10(std::max(std::abs(h), 1e-12));
}

}  // namespace Corvelane
