// A small writer of PGS (.sup) subtitle streams, since FFmpeg has no PGS encoder: each picture is
// a display set (composition, window, palette, object, end) and, when it has an end, a clearing
// display set at that time. Pure function; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace CorvelaneTest {

struct PgsPicture {
    double start = 0.0;
    double end = -1.0;  // below 0: no clearing display set (the next picture replaces it)
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int pattern = 0;  // varies the picture so that pictures differ
};

// Palette of every picture: 0 transparent, 1 opaque white, 2 half-transparent grey.
std::vector<std::uint8_t> writePgs(int videoWidth, int videoHeight, const std::vector<PgsPicture>& pictures);

// The index (0, 1 or 2) the writer puts at (col, row) of a picture with PATTERN.
int pgsPixelIndex(int pattern, int col, int row, int width, int height);

}  // namespace CorvelaneTest
