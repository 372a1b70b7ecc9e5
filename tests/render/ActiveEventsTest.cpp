/*
 * Builds small subtitle tracks and asks activeEventsAt for the indices of the cues showing at a
 * given time. The helper sorts the cues first, so an expected index is a place in sorted order,
 * and it can blank the track's longest duration to test the search without it. Results are
 * compared as whole lists, so order counts too.
 */
#include "render/overlay/ActiveEvents.h"

#include "media/subtitles/SubtitleTrack.h"
#include "tests/render/OverlayTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace CorvelaneVideo;
using CorvelaneTest::textCue;

namespace {

SubtitleTrackData trackOf(std::vector<SubtitleCue> cues, bool giveMaxDuration)
{
    SubtitleTrackData track;
    track.cues = std::move(cues);
    track.sortCues();
    // sortCues leaves the longest cue duration in the track; zero stands for a track that does not
    // know it.
    if (!giveMaxDuration)
        track.maxCueDuration = 0.0;
    return track;
}

struct ActiveCase {
    double t;
    std::vector<std::int32_t> expected;
};

class ActiveEventsBoundaries : public ::testing::TestWithParam<ActiveCase> {};

TEST_P(ActiveEventsBoundaries, StartIncludedEndExcluded)
{
    // At 12.0 the cue ending at 12 is gone and the one starting there shows, beside the long one:
    // {1, 3}.
    const SubtitleTrackData track = trackOf(
        {textCue(1, 3, "a"), textCue(2, 20, "long"), textCue(10, 12, "b"), textCue(12, 13, "c")}, true);
    EXPECT_EQ(activeEventsAt(track, GetParam().t), GetParam().expected) << GetParam().t;
}

INSTANTIATE_TEST_SUITE_P(Times, ActiveEventsBoundaries, ::testing::Values(
    ActiveCase{0.5, {}},
    ActiveCase{1.0, {0}},
    ActiveCase{2.5, {0, 1}},
    ActiveCase{9.999, {1}},
    ActiveCase{10.0, {1, 2}},
    ActiveCase{11.999, {1, 2}},
    ActiveCase{12.0, {1, 3}},
    ActiveCase{20.0, {}},
    ActiveCase{std::numeric_limits<double>::quiet_NaN(), {}}));

TEST(ActiveEvents, WithoutALongestDurationLooksBackSixHundredSeconds)
{
    const SubtitleTrackData blind = trackOf({textCue(0, 2000, "all night")}, false);
    // The look-back limit is inclusive: 600.0 - 600 reaches the start at 0, 600.5 - 600 = 0.5 no
    // longer does, although the cue runs until 2000.
    EXPECT_EQ(activeEventsAt(blind, 599.0), std::vector<std::int32_t>{0});
    EXPECT_EQ(activeEventsAt(blind, 600.0), std::vector<std::int32_t>{0});
    EXPECT_TRUE(activeEventsAt(blind, 600.5).empty());

    const SubtitleTrackData told = trackOf({textCue(0, 2000, "all night")}, true);
    EXPECT_DOUBLE_EQ(told.maxCueDuration, 2000.0);
    EXPECT_EQ(activeEventsAt(told, 1500.0), std::vector<std::int32_t>{0});
}

TEST(ActiveEvents, AnEmptyTrackHasNothing)
{
    EXPECT_TRUE(activeEventsAt(SubtitleTrackData{}, 5.0).empty());
}

}  // namespace
