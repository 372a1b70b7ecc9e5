// The presenter's pixel formulas in double precision on the CPU, for uniform pictures: what one
// output pixel must be, to compare with the GPU within a code value or two. Pure functions.
#pragma once

#include "render/settings/ImageSettings.h"
#include "tests/support/TestFrames.h"

namespace CorvelaneTest {

struct OracleRgb {
    double r, g, b;  // output values 0 .. 1 before quantisation (PQ code values with HDR output)
};

struct OracleSource {
    Ycc codes;
    bool tenBit = false;
    bool fullRange = false;
    int matrix = 1;
    int transfer = 0;
};

OracleRgb oraclePixel(const OracleSource& source, const CorvelaneVideo::ImageSettings& settings, bool hdrOutput);

// The code value of V (0 .. 1) in an unsigned-normalised target of BITS.
int codeOf(double v, int bits);

// The PQ code (10 bits) of NITS.
int pqCode(double nits);

}  // namespace CorvelaneTest
