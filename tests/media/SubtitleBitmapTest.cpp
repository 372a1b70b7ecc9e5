/*
 * Builds FFmpeg subtitle rectangles in memory and checks how they turn into bitmap cues: palette
 * lookup with premultiplied alpha, the size limits, and the refusal of unusable rectangles. Rect
 * supplies the pixel and palette buffers, and each test changes the one part it is about before
 * calling bitmapRectToCue. The last test needs no rectangle; it checks how a cue's end is settled
 * from the start times of other events.
 */
#include "media/subtitles/detail/BitmapCues.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <vector>

namespace {

using namespace CorvelaneVideo;
using namespace CorvelaneVideo::detail;

// Owns the buffers that rect only points to, so it must outlive the use of rect. A copy would
// still point into the original's vectors.
struct Rect {
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> palette = std::vector<std::uint32_t>(256, 0);
    AVSubtitleRect rect{};

    Rect(int w, int h, int linesize)
    {
        // At least one byte is allocated even for the 0 x 0 case, because data() of an empty
        // vector may be null. A refusal then comes from the dimensions and not from a missing
        // buffer.
        indices.assign(static_cast<std::size_t>(std::max(linesize, 1)) * std::max(h, 1), 0);
        rect.type = SUBTITLE_BITMAP;
        rect.x = 3;
        rect.y = 4;
        rect.w = w;
        rect.h = h;
        rect.nb_colors = 4;
        rect.linesize[0] = linesize;
        rect.data[0] = indices.data();
        rect.data[1] = reinterpret_cast<std::uint8_t*>(palette.data());
    }
};

TEST(SubtitleBitmap, PaletteEntriesArePremultiplied)
{
    // The line size 6 exceeds the width 4, so each row ends in two padding bytes (value 9) that
    // must not reach the cue.
    Rect r(4, 2, 6);
    r.palette[0] = 0x00FF00FFu;  // transparent, whatever its colour
    r.palette[1] = 0x80FF0000u;  // half-transparent pure red
    r.palette[2] = 0xFF123456u;  // opaque
    r.palette[3] = 0x40FFFFFFu;
    const std::uint8_t rows[2][6] = {{0, 1, 2, 3, 9, 9}, {3, 2, 1, 0, 9, 9}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            r.indices[y * 6 + x] = rows[y][x];
    SubtitleCue cue;
    ASSERT_TRUE(bitmapRectToCue(r.rect, cue));
    EXPECT_EQ(cue.x, 3);
    EXPECT_EQ(cue.y, 4);
    EXPECT_TRUE(cue.isBitmap());
    // Each colour channel is scaled by alpha / 255: 0x80FF0000 gives 255 * 128 / 255 = 128, hence
    // 0x80800000, and 0x40FFFFFF gives 0x40404040. The second row is the first one reversed, which
    // would expose a wrong row step.
    EXPECT_EQ(cue.pixels, (std::vector<std::uint32_t>{0, 0x80800000u, 0xFF123456u, 0x40404040u, 0x40404040u,
                                                      0xFF123456u, 0x80800000u, 0}));
}

TEST(SubtitleBitmap, IndicesPastThePaletteStayTransparent)
{
    Rect r(2, 1, 2);
    // Entry 5 is opaque white in memory but lies past nb_colors, which is 4, so it must not be
    // used.
    r.palette[5] = 0xFFFFFFFFu;
    r.indices = {5, 5};
    // Assigning to the vector may move its storage, so the pointer is set again.
    r.rect.data[0] = r.indices.data();
    SubtitleCue cue;
    ASSERT_TRUE(bitmapRectToCue(r.rect, cue));
    EXPECT_EQ(cue.pixels, (std::vector<std::uint32_t>{0, 0}));
}

struct BoundCase {
    int w;
    int h;
    int linesize;
    bool kept;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.w << "x" << c.h << "/" << c.linesize;
}

class SubtitleBitmapBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(SubtitleBitmapBounds, Decide)
{
    const BoundCase& c = GetParam();
    Rect r(c.w, c.h, c.linesize);
    SubtitleCue cue;
    EXPECT_EQ(bitmapRectToCue(r.rect, cue), c.kept);
    // The pixel count must agree with the conversion: it is positive exactly when the rectangle is
    // kept.
    EXPECT_EQ(bitmapRectPixels(r.rect) > 0, c.kept);
}

// A side may be at most 8192, and the area is limited as well: 4096 x 4096 = 16777216 pixels pass,
// while 8192 x 2049 = 16785408 fail although both sides are allowed. A line size below the width
// is refused, a larger one is fine.
INSTANTIATE_TEST_SUITE_P(Cases, SubtitleBitmapBounds,
                         ::testing::Values(BoundCase{8192, 1, 8192, true}, BoundCase{9000, 100, 9000, false},
                                           BoundCase{1, 8192, 1, true}, BoundCase{1, 8193, 1, false},
                                           BoundCase{4096, 4096, 4096, true}, BoundCase{8192, 2049, 8192, false},
                                           BoundCase{0, 0, 0, false}, BoundCase{10, 2, 9, false},
                                           BoundCase{10, 2, 16, true}, BoundCase{-1, 2, 16, false}));

TEST(SubtitleBitmap, RectanglesWithoutPaletteOrOfAnotherKindAreRefused)
{
    Rect noPalette(2, 2, 2);
    noPalette.rect.data[1] = nullptr;
    SubtitleCue cue;
    EXPECT_FALSE(bitmapRectToCue(noPalette.rect, cue));
    Rect text(2, 2, 2);
    text.rect.type = SUBTITLE_TEXT;
    EXPECT_FALSE(bitmapRectToCue(text.rect, cue));
}

TEST(SubtitleBitmap, EndsSettleAgainstTheNextEvent)
{
    EventStarts events;
    // Starts are added out of order and with a duplicate, and the lookup must cope with both. For
    // a cue starting at 1.0 the next event is 3.0, not the one at 1.0 itself.
    for (double t : {5.0, 1.0, 3.0, 3.0})
        events.add(t);
    SubtitleCue cue;
    cue.start = 1.0;
    cue.end = 4.0;
    EXPECT_EQ(settledEnd(cue, {true, true}, events), 3.0);    // open bitmap: the next event
    EXPECT_EQ(settledEnd(cue, {true, false}, events), 3.0);   // earlier of its end and the next
    cue.end = 2.0;
    EXPECT_EQ(settledEnd(cue, {true, false}, events), 2.0);
    EXPECT_EQ(settledEnd(cue, {false, false}, events), 2.0);  // text cues are never cut
    cue.end = 8.0;
    EXPECT_EQ(settledEnd(cue, {false, false}, events), 8.0);
    cue.start = 5.0;
    EXPECT_EQ(settledEnd(cue, {true, true}, events), 8.0);    // no later event: 3 s
    EXPECT_EQ(settledEnd(cue, {false, true}, events), 8.0);
}

}  // namespace
