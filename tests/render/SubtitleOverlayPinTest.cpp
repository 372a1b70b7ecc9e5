// Every byte the painter writes, pinned: a table of scenes (styles, runs, outlines and shadows,
// translucent colours, alignments, positions, stacking, wrapping, the appearance's settings,
// bitmap cues, overlapping cues) whose images must hash to the values the painter gave before
// it kept anything between paintings. Each scene is painted cold and again after the others, so
// whatever is reused between paintings must give the same bytes as painting anew.
#include "render/overlay/SubtitleOverlay.h"

#include "render/settings/SubtitleAppearance.h"
#include "tests/render/OverlayTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace CorvelaneVideo;

namespace {

struct PinScene {
    const char* name;
    int width = 640;
    int height = 360;
    std::optional<PixelRect> textArea;
    std::optional<PixelRect> picture;
    SubtitleTrackData track;
    SubtitleAppearance appearance;
    // FNV-1a of the painted bytes: today's output of the painter (Qt 6.4, FreeType and the DejaVu
    // fonts of Debian 12), pinned before anything was kept between paintings; 0 = no image.
    std::uint64_t expected = 0;
};

std::uint64_t hashOf(const OverlayImage& image)
{
    if (image.isEmpty())
        return 0;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto mix = [&hash](std::uint64_t byte) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    };
    mix(static_cast<std::uint64_t>(image.width));
    mix(static_cast<std::uint64_t>(image.height));
    for (const std::uint8_t byte : image.pixels)
        mix(byte);
    return hash;
}

// The test font with an outline and a shadow in the default colours.
SubtitleStyle edgedStyle(double size = 48, double outline = 2.0, double shadow = 1.0)
{
    SubtitleStyle style = defaultSubtitleStyle();
    style.fontName = CorvelaneTest::testFontName();
    style.fontSize = size;
    style.outline = outline;
    style.shadow = shadow;
    return style;
}

SubtitleCue cueAt(double start, const std::string& text, bool assStyled = true, std::int32_t styleIndex = 0)
{
    SubtitleCue cue = CorvelaneTest::textCue(start, 2.0, text, assStyled);
    cue.styleIndex = styleIndex;
    return cue;
}

PinScene scene(const char* name, std::vector<SubtitleStyle> styles, std::vector<SubtitleCue> cues,
               std::uint64_t expected)
{
    PinScene s;
    s.name = name;
    s.track.styles = std::move(styles);
    s.track.cues = std::move(cues);
    s.track.sortCues();
    s.expected = expected;
    return s;
}

// A 1080p output with a play resolution to match and the margins of a typical styled track.
PinScene at1080p(PinScene s)
{
    s.width = 1920;
    s.height = 1080;
    s.track.playResX = 1920;
    s.track.playResY = 1080;
    s.track.styles[0].marginL = s.track.styles[0].marginR = 60;
    s.track.styles[0].marginV = 50;
    return s;
}

const char* twoLines = "The quick brown fox jumps over the lazy dog,\\Nand {\\i1}keeps running{\\i0} until the end of the line";

std::vector<PinScene> pinScenes()
{
    std::vector<PinScene> scenes;
    scenes.push_back(scene("PlainSrtLine", {CorvelaneTest::plainStyle()}, {cueAt(0, "Hello, world", false)},
                           0x6828438e976fae8dull));
    scenes.push_back(at1080p(scene("TwoLines1080pOutlineShadow", {edgedStyle(64, 3, 1)}, {cueAt(0, twoLines)},
                                   0xa73989b12d767565ull)));
    // The same cue again, now under a top cue: the first cue's pixels are those it has alone.
    scenes.push_back(at1080p(scene("TwoLines1080pWithTopCue", {edgedStyle(64, 3, 1)},
                                   {cueAt(0, twoLines), cueAt(0.5, "{\\an8}A voice from above")},
                                   0x1e30f9fffa3e3485ull)));
    scenes.push_back(scene("BoldItalicUnderlineRuns", {edgedStyle()},
                           {cueAt(0, "{\\b1}Bold{\\b0} {\\i1}italic{\\i0} {\\u1}under{\\u0} plain")}, 0x441d452f37cff773ull));
    {
        SubtitleStyle style = edgedStyle(40, 3, 2);
        style.primaryColour = 0x40FFFFFF;
        style.outlineColour = 0x8000FF00;
        style.backColour = 0x60FF0000;
        scenes.push_back(scene("TranslucentFillOutlineShadow", {style}, {cueAt(0, "Glass {\\i1}letters{\\i0}")}, 0xc1552bc860b6e0d3ull));
    }
    {
        PinScene s = scene("AlignmentsAndPositions", {edgedStyle(36)},
                           {cueAt(0, "{\\an7}top left"), cueAt(0, "{\\an9}top right"), cueAt(0, "{\\an4}middle left"),
                            cueAt(0, "{\\an6}middle right"), cueAt(0, "{\\an5}centre"),
                            cueAt(0, "{\\pos(100,200)\\an1}at 100,200"), cueAt(0, "{\\an3}bottom right")},
                           0x171127f762696f34ull);
        s.width = 1280;
        s.height = 720;
        s.track.playResX = 1920;
        s.track.playResY = 1080;
        scenes.push_back(std::move(s));
    }
    scenes.push_back(scene("StackedBottomAndTop", {edgedStyle(30)},
                           {cueAt(0, "first bottom"), cueAt(0.1, "second bottom"), cueAt(0.2, "third bottom"),
                            cueAt(0.3, "{\\an8}first top"), cueAt(0.4, "{\\an8}second top")},
                           0x50ff194a1727ca4dull));
    scenes.push_back(scene("WrapBreaksAndNoBreakSpaces", {edgedStyle(40)},
                           {cueAt(0, "A line far too long to stand in one piece across this small picture, "
                                     "broken at its spaces\\Nthen a break, no\\hbreak\\hhere\\N")},
                           0x234d6aded83cc44full));
    {
        PinScene s = scene("BackgroundForcedColourLiftSize", {edgedStyle(30)},
                           {cueAt(0, "{\\c&H0000FF&}boxed {\\1c&HFF0000}and lifted")}, 0xa6cbd2403a972d81ull);
        s.appearance.background = 60;
        s.appearance.forceColour = true;
        s.appearance.colour = 0x30C0FF;
        s.appearance.lift = 0.1;
        s.appearance.size = 1.7;
        scenes.push_back(std::move(s));
    }
    {
        PinScene s = scene("OutlineOffSizesAndFonts", {edgedStyle(40)},
                           {cueAt(0, "{\\fs20}small {\\fs70}big {\\fnDejaVu Serif}serif {\\r}reset")}, 0xdad10548b9f4b059ull);
        s.appearance.outline = false;
        scenes.push_back(std::move(s));
    }
    scenes.push_back(scene("ColourTagsAndUserColour", {edgedStyle(36), CorvelaneTest::plainStyle(8)},
                           {cueAt(0, "{\\c&H0000FF&}red {\\1c&HFF0000}blue {\\c}base"),
                            cueAt(0, "user coloured", false, 1)},
                           0xd1d2609f68efdadaull));
    // The cue alone, then over a bitmap that covers part of its pixels.
    for (const bool withBitmap : {false, true}) {
        PinScene s = scene(withBitmap ? "TextInsidePictureOverBitmap" : "TextInsidePictureAlone", {edgedStyle(40)}, {},
                           withBitmap ? 0x9c1daf3abbc3f49eull : 0xc84de189f85bcfc5ull);
        s.width = 800;
        s.height = 600;
        s.textArea = PixelRect{100, 150, 600, 300};
        s.picture = PixelRect{100, 150, 600, 300};
        s.track.playResX = 600;
        s.track.playResY = 300;
        s.track.cues = {cueAt(0.5, "over the bitmap")};
        if (withBitmap)
            s.track.cues.push_back(CorvelaneTest::bitmapCue(100, 220, 400, 60, 400 * 60, 0x80402010u));
        s.track.sortCues();
        scenes.push_back(std::move(s));
    }
    // The cue alone, then with a thin bitmap through the gap between its letters: the two share
    // a box but no pixel.
    for (const bool withBitmap : {false, true}) {
        PinScene s = scene(withBitmap ? "GapAcrossBitmap" : "GapAlone", {edgedStyle()},
                           {cueAt(0.5, "I\\h\\h\\h\\h\\h\\h\\h\\hI")},
                           withBitmap ? 0x92aeeb12257edadeull : 0x6193c70f03dee31aull);
        if (withBitmap) {
            s.track.cues.push_back(CorvelaneTest::bitmapCue(318, 280, 3, 80, 3 * 80));
            s.track.sortCues();
        }
        scenes.push_back(std::move(s));
    }
    scenes.push_back(scene("OverlappingPositionedCues", {edgedStyle(48, 3, 2)},
                           {cueAt(0, "{\\pos(320,180)\\an5}AAAA"), cueAt(0.1, "{\\pos(330,190)\\an5}BBBB"),
                            cueAt(0.2, "{\\pos(320,185)\\an5}AAAA")},
                           0x574b9d80d93cd15eull));
    scenes.push_back(scene("FarOffAndNearCues", {edgedStyle()},
                           {cueAt(0, "{\\pos(1e300,1e300)}far"), cueAt(0, "{\\pos(-1e18,180)\\an6}far left"),
                            cueAt(0, "{\\pos(1e9,180)\\an6}just far"), cueAt(0.1, "{\\an5}near")},
                           0xe1784e19fcb798e3ull));
    scenes.push_back(scene("DrawingSkipped", {edgedStyle()}, {cueAt(0, "{\\p1}m 0 0 l 100 0 100 100{\\p0}after")},
                           0x4fe2d0f30bfc3467ull));
    scenes.push_back(scene("TagsAloneNoImage", {edgedStyle()}, {cueAt(0, "{\\an8}")}, 0x0ull));
    return scenes;
}

bool paintScene(const PinScene& s, OverlayImage& image)
{
    return renderSubtitleOverlay(s.track, 1.0, s.width, s.height, image, s.appearance,
                                 s.textArea ? &*s.textArea : nullptr, s.picture ? &*s.picture : nullptr);
}

TEST(SubtitleOverlayPin, EveryByteAsPinnedColdAndAgain)
{
    CorvelaneTest::ensureGuiApplication();
    const std::vector<PinScene> scenes = pinScenes();
    OverlayImage image;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t k = 0; k < scenes.size(); ++k) {
            // The second round walks backwards, so each scene follows a different one.
            const PinScene& s = scenes[round == 0 ? k : scenes.size() - 1 - k];
            const bool painted = paintScene(s, image);
            EXPECT_EQ(painted, s.expected != 0) << s.name;
            const std::uint64_t hash = hashOf(image);
            EXPECT_EQ(hash, s.expected) << s.name << " round " << round;
            if (hash != s.expected)
                std::printf("%s: 0x%llxull\n", s.name, static_cast<unsigned long long>(hash));
        }
    }
}

// A second painting thread starts with nothing kept and paints the same bytes; what the first
// thread kept stays its own.
TEST(SubtitleOverlayPin, AnotherThreadPaintsTheSameBytes)
{
    CorvelaneTest::ensureGuiApplication();
    const std::vector<PinScene> scenes = pinScenes();
    const PinScene& s = *std::find_if(scenes.begin(), scenes.end(), [](const PinScene& scene) {
        return std::string(scene.name) == "TwoLines1080pOutlineShadow";
    });
    OverlayImage image;
    ASSERT_TRUE(paintScene(s, image));
    std::uint64_t otherHash = 0;
    std::thread other([&] {
        OverlayImage otherImage;
        paintScene(s, otherImage);
        paintScene(s, otherImage);
        otherHash = hashOf(otherImage);
    });
    other.join();
    EXPECT_EQ(otherHash, s.expected);
    ASSERT_TRUE(paintScene(s, image));
    EXPECT_EQ(hashOf(image), s.expected);
}

}  // namespace
