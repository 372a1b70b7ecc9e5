/*
 * Drives the subtitle side of VideoRenderer in a real widget and watches it through the GPU test
 * seam, which counts presents and gives back the pixels. Each test sends a black frame, a track, a
 * time and an appearance in some order, then compares the present count with an earlier reading
 * and looks for bright or red pixels. This shows both that a change is drawn and that a call which
 * changes nothing costs no present. The fixture also checks that destroying the renderer leaves no
 * GPU object behind.
 */
#include "render/widget/VideoRenderer.h"

#include "media/subtitles/SubtitleTrack.h"
#include "platform/gpu/TestSeam.h"
#include "render/settings/SubtitleAppearance.h"
#include "tests/support/CueTracks.h"
#include "tests/support/TestFrames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRect>

#include <gtest/gtest.h>

#include <memory>

using namespace CorvelaneVideo;
using namespace platform::seam;

namespace {

// Luma 16 with neutral chroma is black in limited-range video, so whatever is bright in the back
// buffer comes from the subtitles.
const CorvelaneTest::Ycc black{16, 128, 128};

void processEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents returns as soon as the queue is empty, so the loop goes on until the time is
    // up.
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

win::HWND windowOf(const QWidget& widget)
{
    return reinterpret_cast<win::HWND>(widget.winId());
}

// Swap-chain presents of the renderer's window: every subtitle image handed over is drawn at once.
long paintsOf(const VideoRenderer& renderer)
{
    // Without a swap chain the count is -1, which the fixture's check for at least one present
    // turns into a failure.
    const auto chain = swapChainOf(windowOf(renderer));
    return chain ? chain->presents : -1;
}

// The box of the back buffer's pixels whose blue, green and red all pass LEVEL (text on black),
// or whose red alone does when REDONLY.
QRect brightBox(const VideoRenderer& renderer, int level, bool redOnly = false)
{
    const auto image = readBackBuffer(windowOf(renderer));
    if (!image)
        return {};
    // Uniting a null rectangle with a pixel gives that pixel, so the box needs no special first
    // case and stays empty without a hit.
    QRect box;
    for (int y = 0; y < int(image->height); ++y) {
        for (int x = 0; x < int(image->width); ++x) {
            // Four bytes a pixel in the order blue, green, red, with rows following each other
            // directly.
            const std::uint8_t* p = image->bytes.data() + (std::size_t(y) * image->width + x) * 4;
            // Looking for red also needs green and blue under 40, so white text does not count.
            const bool hit = redOnly ? p[2] > level && p[1] < 40 && p[0] < 40 : p[0] > level && p[1] > level && p[2] > level;
            if (hit)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

std::shared_ptr<SubtitleTrackData> textTrack(int cueCount)
{
    auto track = CorvelaneTest::numberedCueTrack(cueCount);
    // A named font replaces the track's own styles, so the text's size does not hang on the
    // default font.
    SubtitleStyle style = defaultSubtitleStyle();
    style.fontName = "DejaVu Sans";
    track->styles = {style};
    return track;
}

class RendererSubtitles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before the renderer is made, so its objects and presents are counted from the
        // start.
        resetGpuSeam();
        renderer = std::make_unique<VideoRenderer>();
        renderer->resize(320, 180);
        renderer->show();
        processEventsFor(50);
        ASSERT_GE(paintsOf(*renderer), 1);
    }
    void TearDown() override
    {
        // The renderer goes first and pending events get a moment to run; only then are the counts
        // read, before the seam is reset.
        renderer.reset();
        processEventsFor(10);
        EXPECT_EQ(liveGpuObjects(), 0);
        EXPECT_EQ(gpuMisuseCount(), 0);
        resetGpuSeam();
    }

    std::unique_ptr<VideoRenderer> renderer;
};

TEST_F(RendererSubtitles, TimeOnAFiveThousandCueTrackRepaintsOnlyWhenTheActiveCuesChange)
{
    renderer->presentFrame(CorvelaneTest::uniformFrame(32, 18, black));
    renderer->setSubtitleTrack(textTrack(5000));
    // Read after the frame and the track, so the numbers below count only what setSubtitleTime
    // causes.
    const long start = paintsOf(*renderer);

    renderer->setSubtitleTime(4000.1);  // cue 2000 comes on
    EXPECT_EQ(paintsOf(*renderer), start + 1);
    EXPECT_FALSE(brightBox(*renderer, 200).isEmpty());
    // The steps reach 4000.1 + 1999 * 0.0007 = 4001.4993.
    for (int k = 0; k < 2000; ++k)
        renderer->setSubtitleTime(4000.1 + k * 0.0007);  // still within cue 2000
    EXPECT_EQ(paintsOf(*renderer), start + 1);

    renderer->setSubtitleTime(4001.7);  // between cues: the image goes
    EXPECT_EQ(paintsOf(*renderer), start + 2);
    EXPECT_TRUE(brightBox(*renderer, 200).isEmpty());
    // This starts a little before the last time set and ends at 4001.897, all of it in the gap
    // before cue 2001 at 4002.
    for (int k = 0; k < 100; ++k)
        renderer->setSubtitleTime(4001.6 + k * 0.003);
    EXPECT_EQ(paintsOf(*renderer), start + 2);  // nothing to remove twice

    renderer->setSubtitleTime(4002.0);  // cue 2001
    EXPECT_EQ(paintsOf(*renderer), start + 3);
}

TEST_F(RendererSubtitles, ForcedRepaintsAndTheTrackRemoved)
{
    renderer->presentFrame(CorvelaneTest::uniformFrame(32, 18, black));
    // The time is set before the track, so handing over the track alone must bring up the cue.
    renderer->setSubtitleTime(0.5);
    renderer->setSubtitleTrack(textTrack(3));
    long paints = paintsOf(*renderer);
    const QRect plain = brightBox(*renderer, 200);
    ASSERT_FALSE(plain.isEmpty());

    SubtitleAppearance larger;
    larger.size = 2.0;
    renderer->setSubtitleAppearance(larger);
    EXPECT_EQ(paintsOf(*renderer), ++paints);
    EXPECT_GT(brightBox(*renderer, 200).height(), plain.height());

    renderer->presentFrame(CorvelaneTest::uniformFrame(32, 18, black));  // same geometry: only the picture
    EXPECT_EQ(paintsOf(*renderer), ++paints);
    // 32 by 24 fills the height of 180 and is 240 wide, where 32 by 18 filled the whole output.
    // The picture's rectangle changes, so the subtitles are painted again after the frame: two
    // presents.
    renderer->presentFrame(CorvelaneTest::uniformFrame(32, 24, black));  // new geometry: the subtitles too
    EXPECT_EQ(paintsOf(*renderer), paints += 2);
    renderer->setImageSettings(ImageSettings{});  // the settings redraw, then the subtitles
    EXPECT_EQ(paintsOf(*renderer), paints += 2);

    renderer->setSubtitleTrack(nullptr);
    EXPECT_EQ(paintsOf(*renderer), ++paints);
    EXPECT_TRUE(brightBox(*renderer, 200).isEmpty());
    // With no track left, neither a new time nor a new appearance has anything to redraw.
    renderer->setSubtitleTime(0.6);
    renderer->setSubtitleAppearance(SubtitleAppearance{});
    EXPECT_EQ(paintsOf(*renderer), paints);
}

TEST_F(RendererSubtitles, InsidePlacesTextOnThePictureElseOnTheWholeOutput)
{
    // A 32 x 9 picture on a 320 x 180 output is letterboxed to rows 45 .. 134.
    SubtitleAppearance look;
    look.size = 2.5;  // legible on a picture only 90 rows high
    renderer->setSubtitleAppearance(look);
    renderer->presentFrame(CorvelaneTest::uniformFrame(32, 9, black));
    renderer->setSubtitleTime(0.5);
    renderer->setSubtitleTrack(textTrack(1));
    const QRect inside = brightBox(*renderer, 200);
    ASSERT_FALSE(inside.isEmpty());
    EXPECT_LT(inside.bottom(), 135);
    EXPECT_GE(inside.top(), 45);

    look.inside = false;
    renderer->setSubtitleAppearance(look);
    const QRect outside = brightBox(*renderer, 200);
    ASSERT_FALSE(outside.isEmpty());
    // The text now stands in the black bar below the picture, which ends at row 134.
    EXPECT_GT(outside.bottom(), 140);
    EXPECT_GT(outside.height(), inside.height());  // scaled to the taller area
}

TEST_F(RendererSubtitles, BitmapCuesFollowThePictureRectangle)
{
    auto track = std::make_shared<SubtitleTrackData>();
    track->playResX = 100;
    track->playResY = 50;
    track->cues = {CorvelaneTest::bitmapCue(50, 25, 10, 5, 50)};
    track->sortCues();
    SubtitleAppearance whole;
    whole.inside = false;  // bitmaps still follow the picture
    renderer->setSubtitleAppearance(whole);
    renderer->presentFrame(CorvelaneTest::uniformFrame(32, 9, black));  // picture at (0, 45) 320 x 90
    renderer->setSubtitleTime(1.0);
    renderer->setSubtitleTrack(track);
    // The scale is 320 / 100 = 3.2 across and 90 / 50 = 1.8 down: x = 50 * 3.2 = 160, y = 45 + 25
    // * 1.8 = 90, and 10 by 5 becomes 32 by 9.
    EXPECT_EQ(brightBox(*renderer, 200, true), QRect(160, 45 + 45, 32, 9));
}

}  // namespace
