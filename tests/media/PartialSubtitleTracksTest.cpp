// The partial tracks an extraction hands its callback: each is the track read so far, sorted and
// with its ends settled as the final track is, and none is a second copy of the pictures.
#include "media/subtitles/EmbeddedSubtitles.h"

#include "tests/media/HeapCount.h"
#include "tests/media/SubtitleMedia.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::PgsPicture;

struct Partial {
    SubtitleTrackData track;
    double from = 0.0;
    double to = 0.0;
};

struct Extraction {
    bool ok = false;
    std::string error;
    SubtitleTrackData track;
    std::vector<Partial> partials;
};

Extraction extractWithPartials(const std::filesystem::path& file, int stream, double position)
{
    Extraction got;
    ExtractProgress progress = [&](const SubtitleTrackData& track, double from, double to, bool complete) {
        if (!complete)
            got.partials.push_back({track, from, to});
    };
    got.ok = extractEmbeddedSubtitles(file, stream, position, got.track, got.error, nullptr, progress, nullptr);
    return got;
}

// A time as the extraction computes it from the 90 kHz timestamps of a PGS file starting at 0.
double pgsTime(double seconds)
{
    return static_cast<double>(std::llround(seconds * 90000.0)) * (1.0 / 90000.0);
}

// Seven pictures in one block of ten seconds, read out of order: equal starts (2 and 5), cues
// read before earlier ones, cues ended by their clearing set or by the next picture, and an open
// last picture that a later block ends.
std::vector<PgsPicture> block(int number, int firstX)
{
    const double at = 10.0 * number;
    const std::vector<std::pair<double, double>> times = {{5.0, -1}, {2.0, 3.0}, {2.0, -1}, {6.0, -1},
                                                          {1.0, 1.5}, {5.0, 9.0}, {4.0, -1}};
    std::vector<PgsPicture> pictures;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double end = times[i].second < 0 ? -1.0 : at + times[i].second;
        pictures.push_back({at + times[i].first, end, firstX + 20 * static_cast<int>(i), 300, 16, 8,
                            static_cast<int>(i)});
    }
    return pictures;
}

// The file order: a picture at 0 (the file's start time), then the blocks 2, 0, 3, 1.
std::vector<PgsPicture> outOfOrderPictures()
{
    std::vector<PgsPicture> pictures = {{0.0, 0.5, 680, 10, 16, 8, 9}};
    for (int number : {2, 0, 3, 1}) {
        const auto more = block(number, 10 + 140 * number);
        pictures.insert(pictures.end(), more.begin(), more.end());
    }
    return pictures;
}

// The track after the first COUNT display sets of PICTURES (in file order, clearing sets
// included): their cues sorted by start with ties in reading order, each open picture shown
// until the next event read after its start, else for 3 s. Pixels and places come from the
// final track, whose cues differ in x.
std::vector<SubtitleCue> expectedAfter(const std::vector<PgsPicture>& pictures, std::size_t count,
                                       const SubtitleTrackData& final)
{
    std::vector<double> events;
    std::vector<const PgsPicture*> read;
    for (const PgsPicture& picture : pictures) {
        if (events.size() == count)
            break;
        events.push_back(pgsTime(picture.start));
        read.push_back(&picture);
        if (picture.end >= 0 && events.size() < count)
            events.push_back(pgsTime(picture.end));
    }
    std::vector<SubtitleCue> cues;
    for (const PgsPicture* picture : read) {
        const auto same = std::find_if(final.cues.begin(), final.cues.end(),
                                       [&](const SubtitleCue& cue) { return cue.x == picture->x; });
        if (same == final.cues.end()) {
            ADD_FAILURE() << "no picture at x " << picture->x;
            continue;
        }
        SubtitleCue cue = *same;
        cue.start = pgsTime(picture->start);
        std::optional<double> next;
        for (double event : events) {
            if (event > cue.start && (!next || event < *next))
                next = event;
        }
        cue.end = next ? *next : cue.start + 3.0;
        cues.push_back(std::move(cue));
    }
    std::stable_sort(cues.begin(), cues.end(), [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; });
    return cues;
}

std::size_t displaySets(const std::vector<PgsPicture>& pictures)
{
    return std::accumulate(pictures.begin(), pictures.end(), std::size_t(0),
                           [](std::size_t n, const PgsPicture& p) { return n + (p.end >= 0 ? 2 : 1); });
}

double largestDuration(const std::vector<SubtitleCue>& cues)
{
    double largest = 0.0;
    for (const SubtitleCue& cue : cues)
        largest = std::max(largest, cue.end - cue.start);
    return largest;
}

TEST(PartialSubtitleTracks, EachIsTheTrackReadSoFarSortedWithSettledEnds)
{
    const std::vector<PgsPicture> pictures = outOfOrderPictures();
    const Extraction got = extractWithPartials(CorvelaneTest::pgsFile("out-of-order.sup", 720, 480, pictures), 0, 0.0);
    ASSERT_TRUE(got.ok) << got.error;
    ASSERT_EQ(got.track.cues.size(), pictures.size());
    const std::size_t sets = displaySets(pictures);
    EXPECT_EQ(got.track.cues, expectedAfter(pictures, sets, got.track));
    EXPECT_EQ(got.track.maxCueDuration, largestDuration(got.track.cues));

    // Each partial track is one of the states after some display sets; the timing of the
    // publications decides which, so any state with as many cues may match.
    ASSERT_GE(got.partials.size(), 3u);
    std::multimap<std::size_t, std::vector<SubtitleCue>> states;
    for (std::size_t count = 1; count <= sets; ++count) {
        std::vector<SubtitleCue> state = expectedAfter(pictures, count, got.track);
        states.emplace(state.size(), std::move(state));
    }
    for (std::size_t i = 0; i < got.partials.size(); ++i) {
        const SubtitleTrackData& partial = got.partials[i].track;
        EXPECT_EQ(got.partials[i].from, 0.0);
        EXPECT_EQ(partial.styles, got.track.styles);
        EXPECT_EQ(partial.playResX, 720);
        EXPECT_EQ(partial.maxCueDuration, largestDuration(partial.cues)) << i;
        const auto [first, last] = states.equal_range(partial.cues.size());
        const bool known = std::any_of(first, last, [&](const auto& state) { return state.second == partial.cues; });
        EXPECT_TRUE(known) << "partial " << i << " with " << partial.cues.size() << " cues";
    }
}

// In two passes the partial tracks hold a part of the timeline around the position and then,
// before it, a growing part from the beginning: the final track's cues in its order with one gap.
TEST(PartialSubtitleTracks, SecondPassCuesGoBeforeTheFirstPasses)
{
    const Extraction got = extractWithPartials(CorvelaneTest::fixture("subtitles/long.mkv"), 1, 100.0);
    ASSERT_TRUE(got.ok) << got.error;
    const std::vector<SubtitleCue>& all = got.track.cues;
    bool sawSecondPass = false;
    for (const Partial& partial : got.partials) {
        const std::vector<SubtitleCue>& cues = partial.track.cues;
        ASSERT_LE(cues.size(), all.size());
        const auto [prefixEnd, allAt] = std::mismatch(cues.begin(), cues.end(), all.begin());
        if (prefixEnd == cues.end())
            continue;
        const auto resume = std::find(allAt, all.end(), *prefixEnd);
        ASSERT_NE(resume, all.end()) << "a cue not in the final track";
        ASSERT_LE(static_cast<std::size_t>(cues.end() - prefixEnd), static_cast<std::size_t>(all.end() - resume));
        EXPECT_TRUE(std::equal(prefixEnd, cues.end(), resume)) << "cues out of the final order";
        sawSecondPass = sawSecondPass || (prefixEnd != cues.begin() && partial.from == 0.0);
    }
    EXPECT_TRUE(sawSecondPass);
}

// The pictures are held once: the callback is given the track being filled, and no copy of it
// is made while the stream is read.
TEST(PartialSubtitleTracks, PicturesAreHeldOnce)
{
    std::vector<PgsPicture> pictures;
    std::int64_t pixelBytes = 0;
    for (int i = 0; i < 48; ++i) {
        pictures.push_back({i * 1.0, i * 1.0 + 0.5, 10 + i, 100, 300, 100, i});
        pixelBytes += 300 * 100 * 4;
    }
    const auto file = CorvelaneTest::pgsFile("pictures-48.sup", 720, 480, pictures);
    SubtitleTrackData track;
    std::string error;
    int partials = 0;
    bool sameTrack = true;
    ExtractProgress progress = [&](const SubtitleTrackData& part, double, double, bool complete) {
        partials += complete ? 0 : 1;
        sameTrack = sameTrack && &part == &track;
    };
    const std::int64_t before = CorvelaneTest::heapBytesInUse();
    CorvelaneTest::resetHeapPeak();
    ASSERT_TRUE(extractEmbeddedSubtitles(file, 0, 0.0, track, error, nullptr, progress, nullptr)) << error;
    const std::int64_t peak = CorvelaneTest::heapPeakBytes() - before;
    ASSERT_EQ(track.cues.size(), pictures.size());
    EXPECT_GE(partials, 5);
    EXPECT_TRUE(sameTrack);
    EXPECT_LT(static_cast<double>(peak), 1.2 * static_cast<double>(pixelBytes))
        << "peak " << peak << " bytes for " << pixelBytes << " bytes of pixels";
}

}  // namespace
