// Second-order filter sections from the Audio EQ Cookbook forms; pure functions, any thread.
#pragma once

#include "sound/dsp/EqState.h"

namespace Corvelane {

// Already divided by a0.
struct BiquadCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

BiquadCoefficients designBiquad(const EqBand& band, double sampleRate);

// The section's gain in dB at FREQUENCYHZ, at least -240 dB.
double biquadResponseDb(const BiquadCoefficients& coefficients, double frequencyHz,
                        double sampleRate);

}  // namespace Corvelane
