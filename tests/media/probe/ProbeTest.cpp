/*
 * Runs probeMedia on fixtures, remuxed copies and files written to a temporary directory, and
 * checks the MediaInfo it returns. Tests that need a good probe mostly go through probeOrFail, and
 * those with a single stream through onlyVideo. Light levels are checked along both routes: side
 * data in the container, and the bitstream when the second argument asks for it. Failing inputs
 * come from a table whose entries make their own input, and must leave the rest of the result at
 * its defaults.
 */
#include "media/probe/Probe.h"

#include "media/probe/ColourName.h"
#include "tests/media/probe/SideDataRemux.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using CorvelaneTest::fixture;
using CorvelaneTest::StreamSideData;
using CorvelaneTest::TempDir;
using CorvelaneVideo::MediaInfo;
using CorvelaneVideo::probeMedia;
using CorvelaneVideo::StreamInfo;
using CorvelaneVideo::StreamKind;

MediaInfo probeOrFail(const fs::path& path, bool readLightLevels = false)
{
    MediaInfo info = probeMedia(path, readLightLevels);
    EXPECT_EQ(info.error, "") << path;
    return info;
}

// Returns a reference into INFO, or to a static empty stream on failure. Callers pass a temporary
// MediaInfo, so they must copy the result within the same statement; a kept reference would dangle
// once the temporary is gone.
const StreamInfo& onlyVideo(const MediaInfo& info)
{
    static const StreamInfo none;
    if (info.streams.size() != 1 || info.streams[0].kind != StreamKind::Video) {
        ADD_FAILURE() << "expected one video stream, got " << info.streams.size();
        return none;
    }
    return info.streams[0];
}

TEST(Probe, ListsVideoTwoAudioStreamsAndCoverArt)
{
    const fs::path path = fixture("probe/four_streams.mkv");
    const MediaInfo info = probeOrFail(path);
    EXPECT_EQ(info.container, "matroska,webm");
    EXPECT_NEAR(info.duration, 1.0, 0.1);
    EXPECT_EQ(info.fileSize, static_cast<std::int64_t>(fs::file_size(path)));
    EXPECT_GT(info.bitRate, 0);
    // ASSERT ends the test here, since the lines below index four streams without a bounds check.
    ASSERT_EQ(info.streams.size(), 4u);
    const StreamKind kinds[] = {StreamKind::Video, StreamKind::Audio, StreamKind::Audio, StreamKind::Other};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(info.streams[i].index, i);
        EXPECT_EQ(info.streams[i].kind, kinds[i]) << i;
    }
    const StreamInfo& video = info.streams[0];
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.width, 160);
    EXPECT_EQ(video.height, 120);
    EXPECT_DOUBLE_EQ(video.frameRate, 25.0);
    EXPECT_EQ(video.pixelFormat, "yuv420p");
    EXPECT_EQ(video.bitDepth, 8);
    EXPECT_FALSE(video.profile.empty());
    EXPECT_EQ(video.hdrKind, "");
    EXPECT_EQ(video.sampleAspect, 1.0);

    const StreamInfo& first = info.streams[1];
    EXPECT_EQ(first.codec, "aac");
    EXPECT_EQ(first.channels, 1);
    EXPECT_EQ(first.sampleRate, 44100);
    EXPECT_EQ(first.language, "eng");
    EXPECT_TRUE(first.isDefault);
    // Fields that belong to another kind of stream keep their empty defaults: no width on audio,
    // no channels on the cover.
    EXPECT_EQ(first.width, 0);
    EXPECT_EQ(first.pixelFormat, "");
    const StreamInfo& second = info.streams[2];
    EXPECT_EQ(second.channels, 2);
    EXPECT_EQ(second.sampleRate, 48000);
    EXPECT_EQ(second.language, "ger");
    EXPECT_EQ(second.title, "Kommentar");
    EXPECT_FALSE(second.isDefault);

    const StreamInfo& cover = info.streams[3];
    EXPECT_EQ(cover.codec, "png");
    EXPECT_EQ(cover.width, 64);
    EXPECT_EQ(cover.height, 48);
    EXPECT_EQ(cover.channels, 0);
}

TEST(Probe, PqHevcWithoutLightLevelsIsHdr10WithZeroLevels)
{
    // Asking for light levels makes no difference here: the kind is HDR10 either way, and the
    // level fields stay zero.
    for (bool readLightLevels : {false, true}) {
        const StreamInfo video = onlyVideo(probeOrFail(fixture("probe/pq_plain.mkv"), readLightLevels));
        EXPECT_EQ(video.hdrKind, "HDR10");
        EXPECT_EQ(video.profile, "Main 10");
        EXPECT_EQ(video.pixelFormat, "yuv420p10le");
        EXPECT_EQ(video.bitDepth, 10);
        EXPECT_EQ(video.colourSpace, "bt2020nc");
        EXPECT_EQ(video.colourPrimaries, "bt2020");
        EXPECT_EQ(video.colourTransfer, "smpte2084");
        EXPECT_EQ(video.colourRange, "tv");
        EXPECT_EQ(video.maxCll, 0);
        EXPECT_EQ(video.maxFall, 0);
        EXPECT_EQ(video.masteringPeak, 0.0);
        EXPECT_EQ(video.doviProfile, 0);
    }
}

TEST(Probe, LightLevelsInTheBitstreamComeOnlyWhenAskedFor)
{
    const fs::path path = fixture("probe/pq_levels.mkv");
    // Without the request the kind is known but the levels are zero. The same file read with it
    // gives 1000, 400 and 1000.0, so the extra step is what finds them.
    const StreamInfo quick = onlyVideo(probeOrFail(path, false));
    EXPECT_EQ(quick.hdrKind, "HDR10");
    EXPECT_EQ(quick.maxCll, 0);
    EXPECT_EQ(quick.masteringPeak, 0.0);
    const StreamInfo full = onlyVideo(probeOrFail(path, true));
    EXPECT_EQ(full.maxCll, 1000);
    EXPECT_EQ(full.maxFall, 400);
    EXPECT_DOUBLE_EQ(full.masteringPeak, 1000.0);
}

TEST(Probe, StandardRangeVideoIsNeverDecodedForLightLevels)
{
    // Light levels are requested here, so the zero maxCll is not due to a flag left off.
    const StreamInfo video = onlyVideo(probeOrFail(fixture("probe/sdr_levels.mkv"), true));
    EXPECT_EQ(video.hdrKind, "");
    EXPECT_EQ(video.maxCll, 0);
}

TEST(Probe, AribTransferIsHlg)
{
    EXPECT_EQ(probeOrFail(fixture("probe/hlg.mkv")).streams.at(0).hdrKind, "HLG");
}

TEST(Probe, StreamSideDataGivesLevelsAndDolbyVision)
{
    TempDir dir;
    // The source gives no levels of its own, as the earlier test on pq_plain.mkv shows, so
    // whatever is read back was put there by the remux.
    StreamSideData hdr10;
    hdr10.maxCll = 500;
    hdr10.maxFall = 200;
    hdr10.masteringPeak = 4000;
    ASSERT_TRUE(CorvelaneTest::remuxWithSideData(fixture("probe/pq_plain.mkv"), dir / "hdr10.mkv", hdr10));
    // Light levels are not requested, so these values must come from the container.
    const StreamInfo levels = onlyVideo(probeOrFail(dir / "hdr10.mkv"));
    EXPECT_EQ(levels.hdrKind, "HDR10");
    EXPECT_EQ(levels.maxCll, 500);
    EXPECT_EQ(levels.maxFall, 200);
    EXPECT_DOUBLE_EQ(levels.masteringPeak, 4000.0);

    // Starts from the HDR10 data, so the file carries both. The kind then names profile and
    // compatibility, 8 and 1 giving 8.1, while maxCll 500 is still read.
    StreamSideData dolby = hdr10;
    dolby.doviProfile = 8;
    dolby.doviCompatibility = 1;
    ASSERT_TRUE(CorvelaneTest::remuxWithSideData(fixture("probe/pq_plain.mkv"), dir / "dv.mkv", dolby));
    const StreamInfo vision = onlyVideo(probeOrFail(dir / "dv.mkv"));
    EXPECT_EQ(vision.hdrKind, "Dolby Vision 8.1");
    EXPECT_EQ(vision.doviProfile, 8);
    EXPECT_EQ(vision.maxCll, 500);
}

// A content light level without a mastering peak still sends the stream to the decoder, and
// what its first frame carries replaces what the container said.
TEST(Probe, FirstFrameLevelsReplaceIncompleteStreamLevels)
{
    TempDir dir;
    StreamSideData lightOnly;
    // 500 and 200 differ from the 1000 and 400 in the bitstream, so each result tells which source
    // it came from.
    lightOnly.maxCll = 500;
    lightOnly.maxFall = 200;
    ASSERT_TRUE(CorvelaneTest::remuxWithSideData(fixture("probe/pq_levels.mkv"), dir / "cll.mkv", lightOnly));
    const StreamInfo quick = onlyVideo(probeOrFail(dir / "cll.mkv", false));
    EXPECT_EQ(quick.maxCll, 500);
    EXPECT_EQ(quick.masteringPeak, 0.0);
    const StreamInfo full = onlyVideo(probeOrFail(dir / "cll.mkv", true));
    EXPECT_EQ(full.maxCll, 1000);
    EXPECT_EQ(full.maxFall, 400);
    EXPECT_DOUBLE_EQ(full.masteringPeak, 1000.0);
}

TEST(Probe, ChaptersKeepTheFilesOrderAndTitles)
{
    const MediaInfo info = probeOrFail(fixture("probe/chapters.mkv"));
    ASSERT_EQ(info.chapters.size(), 3u);
    const double starts[] = {0.0, 1.0, 2.5}, ends[] = {1.0, 2.5, 3.0};
    const char* titles[] = {"Opening", "Middle", "End"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(info.chapters[i].start, starts[i]);
        EXPECT_DOUBLE_EQ(info.chapters[i].end, ends[i]);
        EXPECT_EQ(info.chapters[i].title, titles[i]);
    }
}

TEST(Probe, ChaptersStartingBeforeZeroAreLeftOut)
{
    TempDir dir;
    // The early chapter starts at -500/1000, or -0.5 s, and is dropped although it ends at 1.5 s.
    // It sits between the other two, so the test also shows that reading goes on after it.
    CorvelaneTest::writeText(dir / "chapters.ffmeta",
                             ";FFMETADATA1\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=First\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=-500\nEND=1500\ntitle=Early\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=3000\ntitle=Last\n");
    const MediaInfo info = probeOrFail(dir / "chapters.ffmeta");
    ASSERT_EQ(info.chapters.size(), 2u);
    EXPECT_EQ(info.chapters[0].title, "First");
    EXPECT_EQ(info.chapters[1].title, "Last");
    EXPECT_DOUBLE_EQ(info.chapters[1].start, 2.0);
}

TEST(Probe, StartOffsetsCountFromTheContainersStart)
{
    const MediaInfo info = probeOrFail(fixture("probe/offset.ts"));
    EXPECT_EQ(info.container, "mpegts");
    ASSERT_EQ(info.streams.size(), 2u);
    EXPECT_EQ(info.streams[0].kind, StreamKind::Video);
    // MPEG-TS timestamps need not begin at zero, so the video that opens the file must read as 0
    // and the audio as about 0.5 s after it.
    EXPECT_NEAR(info.streams[0].startOffset, 0.0, 1e-9);
    EXPECT_EQ(info.streams[1].kind, StreamKind::Audio);
    EXPECT_NEAR(info.streams[1].startOffset, 0.5, 0.05);
}

TEST(Probe, NonAsciiFileNamesOpen)
{
    TempDir dir;
    const fs::path copy = dir.path() / fs::path(u8"Vidéo – 東京 ✓.mkv");
    fs::copy_file(fixture("probe/four_streams.mkv"), copy);
    const MediaInfo info = probeOrFail(copy);
    EXPECT_EQ(info.streams.size(), 4u);
    EXPECT_EQ(info.fileSize, static_cast<std::int64_t>(fs::file_size(copy)));
}

TEST(Probe, ALongTextFileOpensAsText)
{
    TempDir dir;
    std::string text;
    // 200 lines make about 11 KB, enough for FFmpeg to take the file as text; the 23 bytes of
    // two_line_text below are refused as invalid data.
    for (int i = 0; i < 200; ++i)
        text += "Line " + std::to_string(i) + " of a plain text file that is not media at all.\n";
    CorvelaneTest::writeText(dir / "notes.txt", text);
    const MediaInfo info = probeMedia(dir / "notes.txt", false);
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.container, "tty");
}

// ---- failures ------------------------------------------------------------------------------------

struct BadInput {
    const char* name;
    // Called inside the test with that test's own directory, so no file is written when the table
    // is built.
    std::function<fs::path(const TempDir&)> make;
    std::string error;
};

void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }


fs::path written(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    CorvelaneTest::writeText(dir / name, bytes);
    return dir / name;
}

const std::string NotOpened = "The file could not be opened: ";

class ProbeFailure : public ::testing::TestWithParam<BadInput> {};

TEST_P(ProbeFailure, GivesTheMessageAndNothingElse)
{
    TempDir dir;
    // Inputs that do exist on disk, such as the 4096 bytes of noise.mkv, must still report a file
    // size of 0.
    const MediaInfo info = probeMedia(GetParam().make(dir), true);
    EXPECT_EQ(info.error, GetParam().error);
    EXPECT_EQ(info.container, "");
    EXPECT_EQ(info.duration, 0.0);
    EXPECT_EQ(info.fileSize, 0);
    EXPECT_EQ(info.bitRate, 0);
    EXPECT_TRUE(info.streams.empty());
    EXPECT_TRUE(info.chapters.empty());
}

// Each expected text is the fixed prefix plus an error text. The two addresses fail with Invalid
// argument rather than a network error. The names become test name suffixes, so keep them unique
// and to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Probe, ProbeFailure, ::testing::Values(
    BadInput{"missing", [](const TempDir& d) { return d / "absent.mkv"; },
             NotOpened + "No such file or directory"},
    BadInput{"two_line_text", [](const TempDir& d) { return written(d, "two.txt", "first line\nsecond line\n"); },
             NotOpened + "Invalid data found when processing input"},
    BadInput{"web_address", [](const TempDir&) { return fs::path("https://example.com/video.mp4"); },
             NotOpened + "Invalid argument"},
    BadInput{"other_protocol", [](const TempDir&) { return fs::path("tcp://127.0.0.1:9/stream"); },
             NotOpened + "Invalid argument"},
    BadInput{"garbage", [](const TempDir& d) { return written(d, "noise.mkv", std::string(4096, '\x5a')); },
             NotOpened + "Invalid data found when processing input"},
    BadInput{"empty", [](const TempDir& d) { return written(d, "empty.mp4", ""); },
             NotOpened + "Invalid data found when processing input"},
    BadInput{"truncated", [](const TempDir& d) {
                 const auto bytes = CorvelaneTest::readBytes(fixture("probe/four_streams.mkv"));
                 // The fixture must hold at least 300 bytes. The cut file fails with Input/output
                 // error, unlike the garbage case, which is invalid data.
                 return written(d, "cut.mkv", std::string(bytes.begin(), bytes.begin() + 300));
             },
             NotOpened + "Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Probe, ManyThreadsProbeAtOnce)
{
    const fs::path paths[] = {fixture("probe/four_streams.mkv"), fixture("probe/pq_levels.mkv"),
                              fixture("probe/chapters.mkv"), fixture("probe/offset.ts")};
    // Sized before the threads start, so each one writes its own element and the vector never
    // moves. Eight probes over four paths mean that two threads read each file.
    std::vector<MediaInfo> results(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = probeMedia(paths[i % 4], true); });
    for (std::thread& thread : threads)
        thread.join();
    // The results may be read only after the joins. A fresh probe on this thread, without light
    // levels, gives the expected stream count.
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].error, "") << i;
        EXPECT_EQ(results[i].streams.size(), probeMedia(paths[i % 4], false).streams.size()) << i;
    }
}

// ---- colour names ------------------------------------------------------------------------------

TEST(ColourNameOrEmpty, DropsOnlyTheExactWordsForUnsaid)
{
    using CorvelaneVideo::colourNameOrEmpty;
    // FFmpeg's colour name functions return null for values outside their range.
    EXPECT_EQ(colourNameOrEmpty(nullptr), "");
    EXPECT_EQ(colourNameOrEmpty("unknown"), "");
    EXPECT_EQ(colourNameOrEmpty("unspecified"), "");
    EXPECT_EQ(colourNameOrEmpty("reserved"), "");
    EXPECT_EQ(colourNameOrEmpty("bt709"), "bt709");
    // Matching is exact: a capital letter or a trailing space makes the word an ordinary name,
    // which is kept.
    EXPECT_EQ(colourNameOrEmpty("Unknown"), "Unknown");
    EXPECT_EQ(colourNameOrEmpty("unknown "), "unknown ");
}

}  // namespace
