// What the fuzz targets check, in one place: a broken invariant aborts (libFuzzer keeps the
// input), numbers lie inside their ranges, and a settings text settles after one round.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

namespace CorvelaneFuzz {

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

inline bool within(double v, double lo, double hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

// Written and read again, VALUE's text may move once (numbers rounded to their written digits);
// from then on it stands.
template <typename Value, typename Parse, typename Write>
void requireTextSettles(const Value& value, Parse parse, Write write)
{
    const std::string settled = write(parse(write(value)));
    require(write(parse(settled)) == settled);
}

}  // namespace CorvelaneFuzz
