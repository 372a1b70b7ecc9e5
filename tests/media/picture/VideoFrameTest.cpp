/*
 * Checks that displaySize scales the width by the sample aspect, then swaps the sides for a
 * quarter turn.
 */
#include "media/picture/VideoFrame.h"

#include <gtest/gtest.h>

namespace {

using CorvelaneVideo::VideoFrame;

struct DisplayCase {
    int width, height;
    double sampleAspect;
    int rotation;
    int shownWidth, shownHeight;
};

class DisplaySize : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplaySize, AppliesAspectThenRotation)
{
    const DisplayCase& c = GetParam();
    VideoFrame frame;
    frame.width = c.width;
    frame.height = c.height;
    frame.sampleAspect = c.sampleAspect;
    frame.rotation = c.rotation;
    int w = 0, h = 0;
    frame.displaySize(w, h);
    EXPECT_EQ(w, c.shownWidth);
    EXPECT_EQ(h, c.shownHeight);
}

// 720 times 16/15 is 768, and the 90 degree turn gives 576 by 768. Aspects of 0 and -2 count as
// square, -90 and 270 swap alike, and 45 leaves the sides as they are.
INSTANTIATE_TEST_SUITE_P(VideoFrame, DisplaySize, ::testing::Values(
    DisplayCase{720, 576, 16.0 / 15.0, 90, 576, 768},
    DisplayCase{720, 576, 0.0, 180, 720, 576},
    DisplayCase{720, 576, -2.0, 0, 720, 576},
    DisplayCase{720, 576, 1.0, -90, 576, 720},
    DisplayCase{720, 576, 1.0, 270, 576, 720},
    DisplayCase{1920, 1080, 1.0, 45, 1920, 1080},
    DisplayCase{3, 2, 0.5, 0, 2, 2},       // 1.5 rounds away from zero
    DisplayCase{1, 1, 0.1, 0, 1, 1},       // never below one pixel
    DisplayCase{0, 0, 1.0, 0, 1, 1}));

}  // namespace
