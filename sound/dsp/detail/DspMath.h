// Small numeric helpers shared by the processing stages; pure functions, any thread.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace Corvelane::DspMath {

// The nearest integer, halves away from zero, as frame counts are rounded throughout the chain.
inline std::int64_t nearest(double value)
{
    return static_cast<std::int64_t>(std::round(value));
}

inline double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

// Decaying filters would otherwise run into subnormals, which are slow on most processors.
inline double flushSubnormal(double value)
{
    return std::fabs(value) < DBL_MIN ? 0.0 : value;
}

// A setting that is not a number takes its lower bound, so no NaN ever reaches filter memories.
inline double clampTo(double value, double low, double high)
{
    if (std::isnan(value))
        return low;
    return value < low ? low : (value > high ? high : value);
}

}  // namespace Corvelane::DspMath
