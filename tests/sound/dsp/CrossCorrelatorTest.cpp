/*
 * Compares the correlator's output with a plain double loop over the same noise, allowing one
 * common scale factor, and checks that silence gives exact zeros. The correlator is prepared with
 * the full sequence length before it correlates.
 */
#include "DspSignals.h"

#include "sound/dsp/CrossCorrelator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Corvelane;
using namespace CorvelaneTest;

// The stretcher ranks its candidates by these values, so they must follow the direct sums up to
// one positive factor, at the sizes the sample rates give.
TEST(CrossCorrelator, MatchesDirectSumsUpToOneFactor)
{
    struct Case {
        std::size_t points, count;
    };
    for (const Case& c : {Case{240, 321}, Case{331, 442}, Case{120, 161}, Case{1, 1}}) {
        SCOPED_TRACE(c.points);
        const std::vector<double> reference = noise(c.points, 2.0, 1);
        // The last offset, count - 1, still needs a full reference length of samples: 321 + 240 -
        // 1 = 560.
        const std::vector<double> sequence = noise(c.count + c.points - 1, 2.0, 2);
        CrossCorrelator correlator;
        correlator.prepare(sequence.size());
        std::vector<double> out(c.count);
        correlator.correlate(reference.data(), c.points, sequence.data(), c.count, out.data());

        std::vector<double> direct(c.count, 0.0);
        double largest = 0.0;
        for (std::size_t i = 0; i < c.count; ++i) {
            for (std::size_t j = 0; j < c.points; ++j)
                direct[i] += reference[j] * sequence[i + j];
            largest = std::max(largest, std::fabs(direct[i]));
        }
        // The factor is taken at the largest direct sum, where rounding weighs least and the
        // divisor is furthest from zero.
        std::size_t at = 0;
        for (std::size_t i = 0; i < c.count; ++i) {
            if (std::fabs(direct[i]) > std::fabs(direct[at]))
                at = i;
        }
        const double factor = out[at] / direct[at];
        // A negative factor would turn the ranking of the candidates upside down.
        ASSERT_GT(factor, 0.0);
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_NEAR(out[i] / factor, direct[i], 1e-5 * largest) << i;
    }
}

TEST(CrossCorrelator, SilenceCorrelatesToExactZero)
{
    CrossCorrelator correlator;
    correlator.prepare(560);
    const std::vector<double> reference = noise(240, 1.0, 3);
    const std::vector<double> silence(560, 0.0);
    // Filled with ones, so that an output value left unwritten fails the check.
    std::vector<double> out(321, 1.0);
    correlator.correlate(reference.data(), 240, silence.data(), 321, out.data());
    for (double value : out)
        ASSERT_EQ(value, 0.0);
}
