// Small VideoFrame records made in memory for picture tests: uniform colours, four-quadrant
// pictures, 8-bit or 16-bit samples. Any thread.
#pragma once

#include "media/picture/VideoFrame.h"

#include <cstdint>

namespace CorvelaneTest {

struct Ycc {
    int y, cb, cr;  // code values at the frame's depth (8 or 10 bits)
};

// A WIDTH x HEIGHT frame of one colour. With TEN_BIT the samples are 16-bit holding 10-bit codes
// in their top bits, as the decoder stores them.
CorvelaneVideo::VideoFrame uniformFrame(int width, int height, Ycc colour, bool tenBit = false);

// Four quadrants: top-left, top-right, bottom-left, bottom-right. WIDTH and HEIGHT even.
CorvelaneVideo::VideoFrame quadrantFrame(int width, int height, const Ycc quadrants[4],
                                         bool tenBit = false);

// Limited-range code values of an R', G', B' colour (0 .. 1) for the matrix (Kr, Kb) at BITS.
Ycc limitedYcc(double r, double g, double b, double kr, double kb, int bits = 8);

}  // namespace CorvelaneTest
