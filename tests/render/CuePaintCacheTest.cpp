/*
 * Stores painted cues under keys and checks which can still be found. The cache has two bounds, 16
 * entries and a total of pixels, and the least recently used paint goes first when either is
 * passed. A successful find counts as a use, so the lookups between the stores decide what is
 * dropped next.
 */
#include "render/overlay/CuePaintCache.h"

#include <gtest/gtest.h>

#include <string>

using namespace CorvelaneVideo;

namespace {

// Keys differ only in their text, and each call builds a fresh one, so a hit proves comparison by
// value.
CuePaintKey keyOf(int n)
{
    CuePaintKey key;
    key.text = "cue " + std::to_string(n);
    key.imageWidth = 1920;
    key.imageHeight = 1080;
    return key;
}

CuePaint paintOf(int width, int height)
{
    CuePaint paint;
    paint.drew = true;
    paint.rect = QRect(0, 0, width, height);
    // Widened before multiplying, so the pixel count is not computed in int.
    paint.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    return paint;
}

TEST(CuePaintCache, FindsOnlyTheWholeKey)
{
    CuePaintCache cache;
    cache.store(keyOf(1), paintOf(4, 2));
    ASSERT_NE(cache.find(keyOf(1)), nullptr);
    EXPECT_EQ(cache.find(keyOf(1))->rect, QRect(0, 0, 4, 2));
    CuePaintKey moved = keyOf(1);
    moved.bottomStack = 30.0;
    EXPECT_EQ(cache.find(moved), nullptr);
    CuePaintKey restyled = keyOf(1);
    restyled.style.outline = 1.0;
    EXPECT_EQ(cache.find(restyled), nullptr);
}

TEST(CuePaintCache, DropsTheLeastRecentlyUsedAtItsEntryBound)
{
    CuePaintCache cache;
    for (int n = 0; n < 16; ++n)
        cache.store(keyOf(n), paintOf(2, 2));
    ASSERT_NE(cache.find(keyOf(0)), nullptr);  // now the most recent
    cache.store(keyOf(16), paintOf(2, 2));
    EXPECT_NE(cache.find(keyOf(0)), nullptr);
    EXPECT_EQ(cache.find(keyOf(1)), nullptr);
    EXPECT_NE(cache.find(keyOf(16)), nullptr);
}

TEST(CuePaintCache, KeepsItsPixelsWithinTwoFullImages)
{
    CuePaintCache cache;
    cache.store(keyOf(0), paintOf(1920, 1080));
    cache.store(keyOf(1), paintOf(1920, 1080));
    // This lookup makes 0 newer than 1, so 1 goes at the next store.
    EXPECT_NE(cache.find(keyOf(0)), nullptr);
    cache.store(keyOf(2), paintOf(1920, 10));  // one pixel over: the least recent goes
    EXPECT_NE(cache.find(keyOf(0)), nullptr);
    EXPECT_EQ(cache.find(keyOf(1)), nullptr);
    EXPECT_NE(cache.find(keyOf(2)), nullptr);
    // 3840 * 1081 = 4151040 pixels against a budget of 2 * 1920 * 1080 = 4147200. It is turned
    // away without pushing the others out.
    cache.store(keyOf(3), paintOf(3840, 1081));  // larger than the whole budget: not kept
    EXPECT_EQ(cache.find(keyOf(3)), nullptr);
    EXPECT_NE(cache.find(keyOf(0)), nullptr);
}

}  // namespace
