/*
 * Runs the extraction of subtitle streams from media files and compares the resulting track with
 * known cues, pictures, error texts and timings. Most tests go through one helper that bundles the
 * result, the message and the track, and that passes on an optional progress callback, reading
 * budget and cancel flag. Text streams are checked as ASS events, bitmap streams pixel by pixel
 * against the generator of their pictures. Further tests follow how partial results widen around a
 * playback position, and what is left when reading is cancelled, runs into the memory bound or
 * meets a file cut short. Remote paths and the pixel limit are process-wide test settings, so they
 * are put back right after the call that needs them.
 */
#include "media/subtitles/EmbeddedSubtitles.h"

#include "media/probe/FfmpegError.h"
#include "media/probe/MediaInfo.h"
#include "media/probe/Probe.h"
#include "media/subtitles/TestSeam.h"
#include "platform/files/TestSeam.h"
#include "tests/media/SubtitleMedia.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cfloat>
#include <cmath>
#include <functional>
#include <chrono>
#include <thread>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::fixture;

// The track can hold cues even when ok is false: the memory bound hands over what was read before
// it.
struct Extracted {
    bool ok = false;
    std::string error;
    SubtitleTrackData track;
};

// A null budget leaves the choice of reading pace to the extraction itself, and a null cancel flag
// means that the call cannot be cancelled.
Extracted extract(const std::filesystem::path& path, int stream, double position = 0.0,
                  const ExtractProgress& progress = {}, const ExtractBudget* budget = nullptr,
                  const std::atomic<bool>* cancel = nullptr)
{
    Extracted result;
    result.ok = extractEmbeddedSubtitles(path, stream, position, result.track, result.error, cancel, progress, budget);
    return result;
}

TEST(EmbeddedSubtitleTracks, ListsSubtitleStreamsAndWhichCanBeShown)
{
    MediaInfo info;
    auto add = [&](StreamKind kind, const char* codec) {
        StreamInfo stream;
        // The index equals the place in the list, so the three subtitle streams added below become
        // 2, 3 and 4.
        stream.index = static_cast<int>(info.streams.size());
        stream.kind = kind;
        stream.codec = codec;
        info.streams.push_back(stream);
    };
    add(StreamKind::Video, "h264");
    add(StreamKind::Audio, "aac");
    add(StreamKind::Subtitle, "subrip");
    add(StreamKind::Subtitle, "hdmv_pgs_subtitle");
    add(StreamKind::Subtitle, "eia_608");
    info.streams[2].language = "eng";
    info.streams[2].title = "Full";
    info.streams[3].forced = true;
    info.streams[4].hearingImpaired = true;
    auto tracks = embeddedSubtitleTracks(info);
    // Streams that cannot be shown are listed as well, with supported false, instead of being left
    // out.
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].streamIndex, 2);
    EXPECT_EQ(tracks[0].language, "eng");
    EXPECT_EQ(tracks[0].title, "Full");
    EXPECT_TRUE(tracks[0].supported);
    EXPECT_EQ(tracks[1].streamIndex, 3);
    // Supported does not mean text: PGS is a bitmap format, and isTextSubtitleCodec refuses it
    // below.
    EXPECT_TRUE(tracks[1].supported);
    EXPECT_TRUE(tracks[1].forced);
    EXPECT_EQ(tracks[2].streamIndex, 4);
    EXPECT_FALSE(tracks[2].supported);
    EXPECT_TRUE(tracks[2].hearingImpaired);

    for (const char* codec : {"subrip", "srt", "ass", "ssa", "mov_text", "webvtt", "text", "subviewer", "subviewer1",
                              "microdvd", "sami"})
        EXPECT_TRUE(isTextSubtitleCodec(codec)) << codec;
    // Names are compared with their case, so "SubRip" is refused although "subrip" is accepted.
    for (const char* codec : {"dvd_subtitle", "hdmv_pgs_subtitle", "dvb_subtitle", "eia_608", "SubRip", ""})
        EXPECT_FALSE(isTextSubtitleCodec(codec)) << codec;
}

TEST(EmbeddedSubtitleTracks, FromAProbedFile)
{
    MediaInfo info = probeMedia(fixture("subtitles/text.mkv"), false);
    ASSERT_TRUE(info.error.empty()) << info.error;
    auto tracks = embeddedSubtitleTracks(info);
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].streamIndex, 1);
    EXPECT_EQ(tracks[0].codec, "subrip");
    EXPECT_EQ(tracks[0].language, "eng");
    EXPECT_EQ(tracks[1].codec, "ass");
    EXPECT_TRUE(tracks[1].forced);
    EXPECT_EQ(tracks[2].codec, "webvtt");
    for (const auto& track : tracks)
        EXPECT_TRUE(track.supported);
}

// An expected cue: times in seconds, text with ASS override tags, and the index of its style in
// the track's list.
struct TextCue {
    double start;
    double end;
    const char* text;
    int style;
};

struct TextTrackCase {
    const char* file;
    int stream;
    std::vector<TextCue> cues;
    bool assStyled;  // only ASS keeps its own colours; plain-text codecs take the user's
};

// GoogleTest finds this overload by the argument's type and uses it to name the case in its
// messages, where it would otherwise print raw bytes.
void PrintTo(const TextTrackCase& c, std::ostream* os)
{
    *os << c.file << " #" << c.stream;
}

class EmbeddedSubtitlesText : public ::testing::TestWithParam<TextTrackCase> {};

TEST_P(EmbeddedSubtitlesText, CuesAsAssEvents)
{
    Extracted got = extract(fixture(std::string("subtitles/") + GetParam().file), GetParam().stream);
    ASSERT_TRUE(got.ok) << got.error;
    // Each cue refers to a style by index, so even a plain-text track must bring at least one.
    ASSERT_FALSE(got.track.styles.empty());
    const auto& expected = GetParam().cues;
    // Stops the test on a mismatch, as the loop indexes both lists by the same number.
    ASSERT_EQ(got.track.cues.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const SubtitleCue& cue = got.track.cues[i];
        EXPECT_NEAR(cue.start, expected[i].start, 0.001) << i;
        EXPECT_NEAR(cue.end, expected[i].end, 0.001) << i;
        EXPECT_EQ(cue.text, expected[i].text) << i;
        EXPECT_EQ(cue.styleIndex, expected[i].style) << i;
        EXPECT_EQ(cue.assStyled, GetParam().assStyled) << i;
        EXPECT_TRUE(cue.pixels.empty());
    }
}

// The doubled backslash is one in the string: a line break arrives as \N and italics as {\i1} and
// {\i0}. The comma in the second cue must survive, although commas also separate the fields of an
// ASS event.
const std::vector<TextCue> kSrtCues = {{1.0, 2.5, "Hello\\N{\\i1}world{\\i0}", 0},
                                       {3.0, 4.25, "Second, with comma", 0},
                                       {6.5, 8.0, "Third", 0}};

// In the ASS stream the second cue overlaps the first and uses style 1, while a cue naming a style
// the script lacks falls back to style 0.
INSTANTIATE_TEST_SUITE_P(
    Files, EmbeddedSubtitlesText,
    ::testing::Values(TextTrackCase{"text.mkv", 1, kSrtCues, false},
                      TextTrackCase{"text.mkv", 2,
                                    {{1.0, 3.5, "First, with a comma", 0},
                                     {2.0, 6.0, "{\\an8}A sign overlapping", 1},
                                     {4.25, 5.75, "Unknown style", 0}},
                                    true},
                      TextTrackCase{"text.mkv", 3, {{1.0, 2.0, "{\\b1}Bold{\\b0} text", 0}, {5.0, 7.5, "Later & last", 0}}, false},
                      // mov_text styles end with the cue, so FFmpeg writes no closing tag.
                      TextTrackCase{"movtext.mp4", 1,
                                    {{1.0, 2.5, "Hello\\N{\\i1}world", 0},
                                     {3.0, 4.25, "Second, with comma", 0},
                                     {6.5, 8.0, "Third", 0}},
                                    false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(EmbeddedSubtitles, AssTrackTakesTheScriptStylesAndPlayResolution)
{
    Extracted got = extract(fixture("subtitles/text.mkv"), 2);
    ASSERT_TRUE(got.ok) << got.error;
    ASSERT_EQ(got.track.styles.size(), 2u);
    EXPECT_EQ(got.track.styles[1].name, "Sign");
    EXPECT_EQ(got.track.styles[1].primaryColour, 0xFFFFu);
    EXPECT_EQ(got.track.playResX, 1280);
    EXPECT_EQ(got.track.playResY, 720);
    // The longest cue of this stream is the sign, from 2.0 to 6.0 s; the other two last 2.5 and
    // 1.5 s.
    EXPECT_DOUBLE_EQ(got.track.maxCueDuration, 4.0);
}

struct BitmapCase {
    const char* file;
    std::size_t pictures;   // the converters drop the last, endless picture
    double firstStart;      // the first picture's time in the file
    double tolerance;       // DVD control sequences count in steps of 1024/90000 s
    int playResX;           // DVB pictures are placed on the video, and these files have none
    int playResY;
};

void PrintTo(const BitmapCase& c, std::ostream* os)
{
    *os << c.file;
}

class EmbeddedSubtitlesBitmap : public ::testing::TestWithParam<BitmapCase> {};

// Every picture ends at its clearing event (or the next picture), and the open last one of the
// PGS file lasts 3 s.
TEST_P(EmbeddedSubtitlesBitmap, PicturesEndAtTheirClearingEvents)
{
    const BitmapCase& c = GetParam();
    Extracted got = extract(CorvelaneTest::bitmapSubtitleFile(c.file), 0);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.track.playResX, c.playResX);
    EXPECT_EQ(got.track.playResY, c.playResY);
    const auto& pictures = CorvelaneTest::bitmapPictures();
    const auto ends = CorvelaneTest::bitmapPictureEnds();
    ASSERT_EQ(got.track.cues.size(), c.pictures);
    // The picture list has its own clock, and a container may place the first picture elsewhere.
    // One offset, taken from the first picture, moves all expected times; for the VobSub file it
    // makes the first start 0.5 s.
    const double shift = c.firstStart - pictures[0].start;
    for (std::size_t i = 0; i < c.pictures; ++i) {
        const SubtitleCue& cue = got.track.cues[i];
        const CorvelaneTest::PgsPicture& picture = pictures[i];
        EXPECT_NEAR(cue.start, picture.start + shift, 0.001) << i;
        // Only the ends get the tolerance of the case: one DVD control step is 1024/90000, about
        // 0.0114 s, hence 0.012 for the VobSub file.
        EXPECT_NEAR(cue.end, ends[i] + shift, c.tolerance) << i;
        EXPECT_EQ(cue.x, picture.x) << i;
        EXPECT_EQ(cue.y, picture.y) << i;
        // The size is asserted because the loops below use it to index the pixels and to compute
        // the pattern.
        ASSERT_EQ(cue.width, picture.width) << i;
        ASSERT_EQ(cue.height, picture.height) << i;
        ASSERT_TRUE(cue.isBitmap());
        EXPECT_TRUE(cue.text.empty());
        for (int row = 0; row < cue.height; ++row) {
            for (int col = 0; col < cue.width; ++col) {
                // Rows follow each other without padding, so the pixel at column col lies at row *
                // width + col. Alpha is in the top byte.
                const std::uint32_t pixel = cue.pixels[static_cast<std::size_t>(row) * cue.width + col];
                const int index = CorvelaneTest::pgsPixelIndex(picture.pattern, col, row, cue.width, cue.height);
                const std::uint32_t alpha = pixel >> 24;
                // Premultiplied: no channel above alpha.
                ASSERT_LE((pixel >> 16) & 0xFF, alpha);
                ASSERT_LE((pixel >> 8) & 0xFF, alpha);
                ASSERT_LE(pixel & 0xFF, alpha);
                // Index 0 is the transparent one. In premultiplied form it must be zero as a
                // whole, with no colour left under an alpha of 0.
                if (index == 0)
                    ASSERT_EQ(pixel, 0u) << i << " " << col << "," << row;
                else
                    ASSERT_GT(alpha, 0u) << i << " " << col << "," << row;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, EmbeddedSubtitlesBitmap,
                         ::testing::Values(BitmapCase{"pgs.sup", 6, 0.0, 0.001, 720, 480},
                                           BitmapCase{"dvd.mkv", 5, 0.0, 0.001, 720, 480},
                                           BitmapCase{"dvb.ts", 5, 0.0, 0.001, 0, 0},
                                           BitmapCase{"vobsub.idx", 5, 0.5, 0.012, 720, 480}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             // Test names may not contain a dot, so "pgs.sup" becomes "pgs".
                             return name.substr(0, name.find('.'));
                         });

TEST(EmbeddedSubtitles, PgsColoursArePremultiplied)
{
    Extracted got = extract(CorvelaneTest::bitmapSubtitleFile("pgs.sup"), 0);
    ASSERT_TRUE(got.ok) << got.error;
    const SubtitleCue& cue = got.track.cues.at(0);
    EXPECT_EQ(cue.pixels[0], 0xFFFFFFFFu);  // border: opaque white (Y 235)
    // Column 1, just inside the one-pixel border; adding a whole width below selects the second
    // row as well.
    const int bar = 1 + 0;                  // pattern 0
    const std::uint32_t grey = cue.pixels[static_cast<std::size_t>(cue.width) + bar];
    EXPECT_EQ(grey >> 24, 0x80u);
    // Colour times alpha: 128 * 130 / 255 is 65. The margin of 2 leaves room for rounding in the
    // colour conversion.
    EXPECT_NEAR(static_cast<int>((grey >> 16) & 0xFF), 0x80 * 0x82 / 255, 2);
}

TEST(EmbeddedSubtitles, BitmapPlayResolutionIsTheStreamsOwnSizeElseTheVideos)
{
    // Stream 1, since these files carry a video as stream 0. The DVD track keeps its own 720x480
    // in spite of that video, while the DVB track takes the video's 64x48.
    Extracted dvd = extract(CorvelaneTest::bitmapSubtitleFile("dvd-video.mkv"), 1);
    ASSERT_TRUE(dvd.ok) << dvd.error;
    EXPECT_EQ(dvd.track.playResX, 720);
    EXPECT_EQ(dvd.track.playResY, 480);
    EXPECT_EQ(dvd.track.cues.size(), 5u);
    // DVB pictures are placed on the video.
    Extracted dvb = extract(CorvelaneTest::bitmapSubtitleFile("dvb-video.ts"), 1);
    ASSERT_TRUE(dvb.ok) << dvb.error;
    EXPECT_EQ(dvb.track.playResX, 64);
    EXPECT_EQ(dvb.track.playResY, 48);
}

TEST(EmbeddedSubtitles, BitmapSizeBounds)
{
    // A width of 8192 is still accepted. The picture 9000 wide is left out, and that does not fail
    // the extraction.
    const std::vector<CorvelaneTest::PgsPicture> pictures = {{1.0, 2.0, 0, 0, 8192, 4, 0}, {3.0, 4.0, 0, 0, 9000, 4, 1}};
    Extracted got = extract(CorvelaneTest::pgsFile("wide.sup", 9000, 64, pictures), 0);
    ASSERT_TRUE(got.ok) << got.error;
    ASSERT_EQ(got.track.cues.size(), 1u);
    EXPECT_EQ(got.track.cues[0].width, 8192);
}

// The final track is the same whatever the position the reading starts around.
TEST(EmbeddedSubtitles, SameFinalTrackFromAnyPosition)
{
    const auto file = fixture("subtitles/long.mkv");
    Extracted fromStart = extract(file, 1, 0.0);
    ASSERT_TRUE(fromStart.ok) << fromStart.error;
    ASSERT_EQ(fromStart.track.cues.size(), 120u);
    EXPECT_NEAR(fromStart.track.cues[119].start, 119.1, 0.001);
    // Close to the start, in the middle, near the end, and far past the last cue at 119.1 s.
    for (double position : {0.4, 50.0, 100.0, 1000.0}) {
        Extracted got = extract(file, 1, position);
        ASSERT_TRUE(got.ok) << position << ": " << got.error;
        EXPECT_EQ(got.track.cues, fromStart.track.cues) << position;
        EXPECT_EQ(got.track.maxCueDuration, fromStart.track.maxCueDuration);
    }
}

// What one progress call reported: the number of cues so far, the stretch of time they cover in
// seconds, whether it was the final call, and whether the cues were in order.
struct Publication {
    std::size_t cues;
    double from;
    double to;
    bool complete;
    bool sorted;
};

std::vector<Publication> publications(const std::filesystem::path& file, int stream, double position)
{
    std::vector<Publication> seen;
    ExtractProgress progress = [&](const SubtitleTrackData& track, double from, double to, bool complete) {
        // Checked inside the callback, on the track as it is at that moment. Equal start times
        // count as sorted.
        bool sorted = std::is_sorted(track.cues.begin(), track.cues.end(),
                                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; });
        seen.push_back({track.cues.size(), from, to, complete, sorted});
    };
    Extracted got = extract(file, stream, position, progress);
    EXPECT_TRUE(got.ok) << got.error;
    return seen;
}

TEST(EmbeddedSubtitles, PartialResultsGrowOutwardFromThePosition)
{
    const std::vector<Publication> seen = publications(fixture("subtitles/long.mkv"), 1, 100.0);
    ASSERT_GE(seen.size(), 4u);
    const Publication& last = seen.back();
    EXPECT_TRUE(last.complete);
    EXPECT_EQ(last.from, 0.0);
    // The final window is unbounded: with the file read to its end, no later cue can follow.
    EXPECT_EQ(last.to, DBL_MAX);
    EXPECT_EQ(last.cues, 120u);
    std::size_t i = 0;
    double passOneEnd = 0.0;
    // The first pass is recognised by its window not starting at 0: it begins 30 s before the
    // position, at 70. The last publication stays out of both loops because it is checked above.
    for (; i + 1 < seen.size() && seen[i].from != 0.0; ++i) {
        EXPECT_EQ(seen[i].from, 70.0);
        // The end of the window may stand still between two calls but must not move back.
        EXPECT_GE(seen[i].to, passOneEnd);
        EXPECT_FALSE(seen[i].complete);
        EXPECT_TRUE(seen[i].sorted);
        passOneEnd = seen[i].to;
    }
    EXPECT_GT(i, 0u) << "pass 1 published nothing";
    // Pass 2 reports from 0 to the latest packet time of pass 1: the last cue's start.
    std::size_t passTwo = 0;
    for (; i + 1 < seen.size(); ++i, ++passTwo) {
        EXPECT_EQ(seen[i].from, 0.0);
        EXPECT_NEAR(seen[i].to, 119.1, 0.001);
        EXPECT_GE(seen[i].to, passOneEnd);
        EXPECT_FALSE(seen[i].complete);
        EXPECT_TRUE(seen[i].sorted);
    }
    EXPECT_GT(passTwo, 0u) << "pass 2 published nothing";

    // Near the beginning there is one pass, and every window starts at 0.
    for (const Publication& p : publications(fixture("subtitles/long.mkv"), 1, 0.4))
        EXPECT_EQ(p.from, 0.0);
}

TEST(EmbeddedSubtitles, VobSubRewindsToItsFirstCueForTheSecondPass)
{
    const auto idx = CorvelaneTest::bitmapSubtitleFile("vobsub.idx");
    // With the same 30 s lead the first pass starts at 6 s, so a cue before that can come only
    // from the second pass. The count of five shows that none was lost.
    const std::vector<Publication> seen = publications(idx, 0, 36.0);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().complete);
    EXPECT_EQ(seen.back().cues, 5u);
}

// The file field picks the path: empty for one that does not exist, "text" for a folder, and
// otherwise a fixture name unless it begins with a slash.
struct FailureCase {
    const char* name;
    std::string file;
    int stream;
    const char* error;
    int ffmpegCode = 0;  // FFmpeg's text for it follows the error text
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmbeddedSubtitlesFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EmbeddedSubtitlesFailure, Reports)
{
    const FailureCase& c = GetParam();
    std::filesystem::path path = c.file.empty() ? CorvelaneTest::testData("subtitles/sample.srt.missing")
                                                : std::filesystem::path(c.file);
    if (c.file == "text")
        path = CorvelaneTest::testData("subtitles");
    else if (!c.file.empty() && c.file.front() != '/')
        path = fixture("subtitles/" + c.file);
    Extracted got = extract(path, c.stream);
    EXPECT_FALSE(got.ok);
    // Compared in full, including FFmpeg's own text when the case has a code; 0 adds nothing.
    EXPECT_EQ(got.error, c.error + (c.ffmpegCode ? ffmpegErrorText(c.ffmpegCode) : std::string()));
}

// The streams of text.mkv run from 0 to 3, so 4 is the first index past them. The codes for a
// missing file and a folder must reach the message unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmbeddedSubtitlesFailure,
    ::testing::Values(
        FailureCase{"MissingFile", "", 0, "The file could not be opened: ", AVERROR(ENOENT)},
        FailureCase{"Folder", "text", 0, "The file could not be opened: ", AVERROR(EISDIR)},
        FailureCase{"NegativeIndex", "text.mkv", -1, "This is not a subtitle stream."},
        FailureCase{"IndexPastTheStreams", "text.mkv", 4, "This is not a subtitle stream."},
        FailureCase{"VideoStream", "text.mkv", 0, "This is not a subtitle stream."},
        FailureCase{"AudioStream", "movtext.mp4", 2, "This is not a subtitle stream."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmbeddedSubtitles, NotAMediaFile)
{
    Extracted got = extract(CorvelaneTest::testData("subtitles/embedded.srt.txt"), 0);
    EXPECT_FALSE(got.ok);
    // Only the beginning is compared, since the reason FFmpeg appends is not fixed here.
    EXPECT_EQ(got.error.rfind("The file could not be opened: ", 0), 0u) << got.error;
}

TEST(EmbeddedSubtitles, CancelEndsTheCall)
{
    // Raised before the call, so it has to end without giving a track.
    std::atomic<bool> cancel{true};
    Extracted before = extract(fixture("subtitles/long.mkv"), 1, 0.0, {}, nullptr, &cancel);
    EXPECT_FALSE(before.ok);
    EXPECT_EQ(before.error, "Cancelled");

    // During the start delay of a file on a network path, which takes the built-in budget.
    CorvelaneTest::TempDir share;
    std::filesystem::copy_file(fixture("subtitles/long.mkv"), share / "long.mkv");
    // Makes the temporary folder count as a network share, which brings the start delay into play
    // on a local disk.
    platform::seam::setRemoteRoot(share.path());
    cancel = false;
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&] {
        // 100 ms falls well inside the delay, which the next test measures as at least 1.19 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The time is taken before the flag is raised, so the measured latency cannot come out too
        // short.
        cancelledAt = std::chrono::steady_clock::now();
        cancel = true;
    });
    Extracted delayed = extract(share / "long.mkv", 1, 0.0, {}, nullptr, &cancel);
    const auto returnedAt = std::chrono::steady_clock::now();
    // Joined before cancelledAt is read, as the other thread writes it without a lock.
    canceller.join();
    platform::seam::resetFileSeam();
    EXPECT_FALSE(delayed.ok);
    EXPECT_EQ(delayed.error, "Cancelled");
    const double latencyMs = std::chrono::duration<double, std::milli>(returnedAt - cancelledAt).count();
    // Far below the length of the delay, so the call must notice the flag during its wait and not
    // just after it.
    EXPECT_LT(latencyMs, 150.0 * CorvelaneTest::timingScale());

    // While reading: the flag raised from the progress callback stops at the next packet.
    cancel = false;
    int calls = 0;
    ExtractProgress progress = [&](const SubtitleTrackData&, double, double, bool) {
        ++calls;
        cancel = true;
    };
    Extracted reading = extract(fixture("subtitles/long.mkv"), 1, 0.0, progress, nullptr, &cancel);
    EXPECT_FALSE(reading.ok);
    EXPECT_EQ(reading.error, "Cancelled");
    // A second call would mean that reading went on after the flag was raised.
    EXPECT_EQ(calls, 1);
}

TEST(EmbeddedSubtitles, NetworkPathStartsLate)
{
    CorvelaneTest::TempDir share;
    std::filesystem::copy_file(fixture("subtitles/long.mkv"), share / "long.mkv");
    platform::seam::setRemoteRoot(share.path());
    const auto begin = std::chrono::steady_clock::now();
    Extracted got = extract(share / "long.mkv", 1, 0.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Put back before the assertion, which may leave the test early.
    platform::seam::resetFileSeam();
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.track.cues.size(), 120u);
    // A lower bound needs no timing scale, as a slow machine can only lengthen the call.
    EXPECT_GE(seconds, 1.19);
}

TEST(EmbeddedSubtitles, PacedReadingKeepsToItsRate)
{
    const auto file = fixture("subtitles/long.mkv");
    const double size = static_cast<double>(std::filesystem::file_size(file));
    const ExtractBudget paced{0, 0.0, size, 30.0};  // about 0.5 s of packets
    const auto begin = std::chrono::steady_clock::now();
    Extracted got = extract(file, 1, 0.0, {}, &paced);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_TRUE(got.ok) << got.error;
    // Pacing may delay the cues but must not lose one.
    EXPECT_EQ(got.track.cues.size(), 120u);
    // Kept well under the expected half second, so that small differences in pacing do not fail
    // the test.
    EXPECT_GT(seconds, 0.3);
}

TEST(EmbeddedSubtitles, PixelBoundEndsWithTheCuesReadSoFar)
{
    // The first three pictures fit, the fourth does not.
    const auto& pictures = CorvelaneTest::bitmapPictures();
    std::int64_t bytes = 0;
    // Four bytes for each pixel. The limit is exactly the sum of three pictures, so a total equal
    // to it still has to pass.
    for (int i = 0; i < 3; ++i)
        bytes += std::int64_t(pictures[i].width) * pictures[i].height * 4;
    setSubtitlePixelByteLimitForTests(bytes);
    Extracted got = extract(CorvelaneTest::bitmapSubtitleFile("pgs.sup"), 0);
    // Restored at once, because the limit applies to later extractions in the process too.
    setSubtitlePixelByteLimitForTests(kSubtitlePixelByteLimit);
    // Reaching the bound is reported as a failure, yet the three cues read before it stay in the
    // track.
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error, "Not enough memory for these subtitles.");
    ASSERT_EQ(got.track.cues.size(), 3u);
    EXPECT_NEAR(got.track.cues[1].end, 3.0, 0.001);  // settled against the next picture
}

}  // namespace

namespace {

struct CutCase {
    const char* name;
    // A function and not a path, so that the file is looked up or generated when the test runs and
    // not while the parameter list is built.
    std::function<std::filesystem::path()> file;
    int stream;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmbeddedSubtitlesCutFile : public ::testing::TestWithParam<CutCase> {};

}  // namespace

// A file that ends in the middle of a packet gives what was read, or a message, from any start.
TEST_P(EmbeddedSubtitlesCutFile, EndsCleanlyWithWellFormedCues)
{
    const CutCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = CorvelaneTest::readBytes(c.file());
    CorvelaneTest::TempDir dir;
    for (double share : {0.3, 0.7}) {
        // The extension is kept because FFmpeg also considers it when it works out the format.
        const std::filesystem::path cut = dir.path() / ("cut" + c.file().extension().string());
        // The share is rounded down to whole bytes. The second share overwrites the file of the
        // first.
        CorvelaneTest::writeBytes(cut, bytes.data(), static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
        // One start at the beginning and one at 2.5 s.
        for (double position : {0.0, 2.5}) {
            SCOPED_TRACE(std::to_string(share) + " of the file, from " + std::to_string(position) + " s");
            Extracted got = extract(cut, c.stream, position);
            // Failing is a valid outcome for a cut file as long as a message explains it; the cues
            // are examined only after success.
            if (!got.ok) {
                EXPECT_FALSE(got.error.empty());
                continue;
            }
            for (const SubtitleCue& cue : got.track.cues) {
                // A cue whose end was lost with the rest of the file must still get a finite end
                // that is not before its start.
                EXPECT_TRUE(std::isfinite(cue.start) && std::isfinite(cue.end) && cue.start <= cue.end);
                EXPECT_GE(cue.styleIndex, 0);
                EXPECT_LT(cue.styleIndex, static_cast<int>(got.track.styles.size()));
                // Holds for both kinds of cue: a text cue without a size has no pixels, 0 on
                // either side, and a bitmap must be complete.
                EXPECT_EQ(cue.pixels.size(), static_cast<std::size_t>(cue.width) * static_cast<std::size_t>(cue.height));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EmbeddedSubtitlesCutFile,
    ::testing::Values(CutCase{"TextMkv", [] { return fixture("subtitles/text.mkv"); }, 1},
                      CutCase{"Pgs", [] { return CorvelaneTest::bitmapSubtitleFile("pgs.sup"); }, 0},
                      CutCase{"DvdMkv", [] { return CorvelaneTest::bitmapSubtitleFile("dvd.mkv"); }, 0},
                      CutCase{"DvbTs", [] { return CorvelaneTest::bitmapSubtitleFile("dvb.ts"); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });
