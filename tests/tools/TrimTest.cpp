/*
 * Runs real trim jobs on fixture files and inspects the pieces they write. Each test builds a job,
 * passes it to runTrim and checks both the returned result and the output file, which it reads
 * through the ToolTest probes. The cases cover where a piece starts, which streams it keeps, how
 * far the source is read, and that refused, failed or cancelled jobs leave no output. Two tests
 * replace the packet reading through a hook, which the fixture clears after every test.
 */
#include "tools/trim/TrimJob.h"

#include "platform/text/Paths.h"
#include "tests/support/Fixtures.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/common/PacketReads.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <utility>
#include <sstream>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::fixture;
using CorvelaneTest::TempDir;
using ToolTest::wide;

class Trim : public testing::Test {
protected:
    // The hooks capture local variables of a test body by reference. Clearing them here, which
    // also happens after a failed assertion, keeps later reads from reaching variables that are
    // gone.
    void TearDown() override { setToolPacketReadHook({}); }

    // Builds a job from a fixture to the test's own folder. An end of 0 means up to the end of the
    // file. Streams stay unset, which leaves the choice to the job; tests that name them use, in
    // trim.mkv, 0 for the h264 picture, 1 for a sound track, 3 for the SubRip text and 4 for the
    // png cover.
    TrimJob job(const std::string& input, const std::string& output, double start, double end)
    {
        TrimJob j;
        j.input = wide(fixture("tools/" + input));
        j.output = wide(dir / output);
        j.start = start;
        j.end = end;
        return j;
    }
    std::filesystem::path out(const std::string& name) const { return dir / name; }

    // The decode times of one stream's packets, in seconds.
    static std::vector<double> decodeTimes(const std::filesystem::path& file, const std::string& stream)
    {
        std::istringstream lines(ToolTest::probeLines(file, stream, "packet=dts_time"));
        std::vector<double> times;
        // Packets without a decode time are printed as N/A, which std::stod would reject with an
        // exception.
        for (std::string line; std::getline(lines, line);)
            if (line != "N/A")
                times.push_back(std::stod(line));
        return times;
    }

    TempDir dir;
};

TEST_F(Trim, APieceStartsAtTheKeyFrameBeforeItsStartWithRisingDecodeTimes)
{
    std::vector<double> progress;
    TrimJob j = job("trim.mkv", "piece.mp4", 10, 15);
    j.progress = [&](double s) { progress.push_back(s); };
    const TrimResult r = runTrim(j);
    ASSERT_TRUE(r.ok) << r.message;
    // The MP4 container holds no SubRip: the subtitle stream is named as left out.
    EXPECT_EQ(r.leftOut, std::vector<int>{3});
    // Key frames lie every 2.4 s: the one at or before 10 s is at 9.6 s.
    EXPECT_NEAR(r.clipStart, 9.6, 0.05);
    // The length counts from the key frame, not from the requested start: about 5.4 s instead of
    // 5.
    EXPECT_NEAR(r.clipLength, 15 - 9.6, 0.2);
    ASSERT_FALSE(progress.empty());
    // Progress is given on the source's time line, so it ends at the clip's start plus its length,
    // near 15, and not at the length.
    EXPECT_NEAR(progress.back(), r.clipStart + r.clipLength, 1e-9);

    const auto file = out("piece.mp4");
    std::istringstream first(ToolTest::probeLines(file, "v:0", "packet=dts_time,flags", "-read_intervals %+#1"));
    std::string dts, flags;
    std::getline(first, dts);
    std::getline(first, flags);
    EXPECT_NEAR(std::stod(dts), 0.0, 0.13);  // B-frames: the edit list may shift it by the delay
    EXPECT_EQ(flags.front(), 'K');
    for (const std::string stream : {"v:0", "a:0", "a:1"}) {
        const auto times = decodeTimes(file, stream);
        // An empty list would count as rising, so a minimum number of packets is required first.
        ASSERT_GT(times.size(), 10u) << stream;
        // The search looks for a neighbour pair whose first time is greater or equal, so two equal
        // times fail as well as falling ones.
        EXPECT_TRUE(std::adjacent_find(times.begin(), times.end(), std::greater_equal<>()) == times.end()) << stream;
    }
    EXPECT_EQ(ToolTest::probeLines(file, "a", "stream=codec_name"), "aac\nac3\n");
    EXPECT_TRUE(ToolTest::decodesCleanly(file));
    // The index box comes before the media data here, so a player can start without reading to the
    // end of the file.
    EXPECT_LT(ToolTest::topLevelBox(file, "moov"), ToolTest::topLevelBox(file, "mdat"));
}

// The MPEG-TS demuxer lands on any packet, often a picture after the key frame: the piece still
// starts at the key frame at or before the start, with its sound. Beside sound the pictures start
// 10 ms later, so the key frames lie at 0.01, 1.01 and 2.01 s; alone, at 0, 1 and 2 s.
TEST_F(Trim, MpegTsPiecesStartAtTheKeyFrameAtOrBeforeTheirStart)
{
    for (const bool withSound : {false, true}) {
        const double firstKey = withSound ? 0.01 : 0.0;
        for (const double start : {0.3, 0.9, 1.0, 1.02, 1.5, 2.0, 2.2, 2.9}) {
            SCOPED_TRACE("start " + std::to_string(start) + (withSound ? " with sound" : ""));
            double key = firstKey;
            // Steps to the last key frame not after the start, with 1 ms of tolerance. Start 2.0
            // expects 2.0 for the picture alone, but 1.01 with sound, because the key frame at
            // 2.01 is already too late.
            while (key + 1.0 <= start + 0.001)
                key += 1.0;
            const std::string name = "piece" + std::to_string(static_cast<int>(start * 100)) + (withSound ? "s.ts" : ".ts");
            const TrimResult r = runTrim(job(withSound ? "keys.ts" : "keys-picture.ts", name, start, 0));
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_NEAR(r.clipStart, key, 0.001);
            // The first picture's flags, then the file's length.
            std::istringstream probed(ToolTest::probeLines(out(name), "v:0", "packet=flags:format=duration",
                                                           "-read_intervals %+#1"));
            std::string flags, duration;
            std::getline(probed, flags);
            std::getline(probed, duration);
            EXPECT_EQ(flags.substr(0, 1), "K") << flags;
            // The job has no end, so the piece runs to the end of the 3 s source: start 1.5
            // without sound gives a clip from 1.0 that lasts 2 s.
            EXPECT_NEAR(std::stod(duration), 3.0 - r.clipStart, 0.1);
            if (withSound) {
                EXPECT_EQ(ToolTest::probeEntry(out(name), "a", "stream=codec_name"), "mp2");
            }
        }
    }
}

TEST_F(Trim, MatroskaKeepsTheSubtitlesButNotAnUnnamedCover)
{
    const TrimResult r = runTrim(job("trim.mkv", "piece.mkv", 10, 15));
    ASSERT_TRUE(r.ok) << r.message;
    // The cover is missing from the piece, yet it is not reported: leftOut lists streams the
    // container cannot hold, not a cover nobody asked for.
    EXPECT_TRUE(r.leftOut.empty());
    const auto file = out("piece.mkv");
    EXPECT_EQ(ToolTest::probeLines(file, "s", "stream=codec_name"), "subrip\n");
    EXPECT_EQ(ToolTest::probeLines(file, "v", "stream=codec_name"), "h264\n");
    EXPECT_TRUE(ToolTest::decodesCleanly(file));

    // With the subtitles as the only chosen stream nothing remains for an MP4, so the job is
    // refused and does not write an empty file.
    TrimJob onlySubtitles = job("trim.mkv", "subs.mp4", 0, 0);
    onlySubtitles.streams = {3};
    const TrimResult refused = runTrim(onlySubtitles);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "The chosen file type cannot hold these streams.");
    EXPECT_EQ(refused.leftOut, std::vector<int>{3});
    EXPECT_FALSE(std::filesystem::exists(out("subs.mp4")));
}

TEST_F(Trim, TheCoverIsCopiedOnlyWhenNamed)
{
    // MP4 keeps a cover as such; this FFmpeg's Matroska writer drops covers.
    TrimJob j = job("trim.mkv", "cover.mp4", 0, 2);
    j.streams = {0, 4};
    const TrimResult r = runTrim(j);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NEAR(r.clipStart, 0.0, 0.05);
    // Each stream prints its codec and then its attached_pic flag, so the png must still be marked
    // as a cover and the h264 picture must not.
    EXPECT_EQ(ToolTest::probeLines(out("cover.mp4"), "v", "stream=codec_name:stream_disposition=attached_pic"),
              "h264\n0\npng\n1\n");

    // A cover beside sound alone: the sound starts the piece.
    j.streams = {4, 1};
    j.output = wide(out("cover-sound.mp4"));
    const TrimResult withSound = runTrim(j);
    ASSERT_TRUE(withSound.ok) << withSound.message;
    EXPECT_EQ(ToolTest::probeLines(out("cover-sound.mp4"), "v", "stream=codec_name"), "png\n");
    j.streams = {0, 4};

    // After a seek the demuxer hands the cover out again.
    j.start = 10;
    j.end = 12;
    j.output = wide(out("cover-later.mp4"));
    ASSERT_TRUE(runTrim(j).ok);
    EXPECT_EQ(ToolTest::probeLines(out("cover-later.mp4"), "v", "stream=codec_name"), "h264\npng\n");
}

TEST_F(Trim, ASoundTrackAloneStartsAtItsFirstPacketAfterTheSeek)
{
    TrimJob j = job("trim.mkv", "sound.m4a", 10, 12);
    j.streams = {1};
    const TrimResult r = runTrim(j);
    ASSERT_TRUE(r.ok) << r.message;
    // The start may lie up to half a second before 10 s but not after it, so no requested sound is
    // lost.
    EXPECT_LE(r.clipStart, 10.0);
    EXPECT_GE(r.clipStart, 9.5);
    EXPECT_NEAR(std::stod(ToolTest::probeEntry(out("sound.m4a"), "a:0", "format=duration")), 12 - r.clipStart, 0.1);
    // ".m4a" is written by a muxer named neither mp4 nor mov.
    EXPECT_GT(ToolTest::topLevelBox(out("sound.m4a"), "moov"), ToolTest::topLevelBox(out("sound.m4a"), "mdat"));
}

TEST_F(Trim, ASparseSubtitleStreamDoesNotKeepTheCopyReadingToTheEnd)
{
    double latest = 0;
    setToolPacketReadHook([&latest](AVFormatContext* format, AVPacket* packet) {
        // The hook takes the place of the normal read, so it has to fetch the packet itself. It
        // only notes the latest presentation time, in seconds, and skips packets that have none.
        const int read = av_read_frame(format, packet);
        if (read >= 0 && packet->pts != AV_NOPTS_VALUE)
            latest = std::max(latest, packet->pts * av_q2d(format->streams[packet->stream_index]->time_base));
        return read;
    });
    const TrimResult r = runTrim(job("sparse.mkv", "sparse.mkv", 2, 4));
    ASSERT_TRUE(r.ok) << r.message;
    // The piece ends at 4 s. Reading goes on for at least another 10 s while the subtitle stream
    // stays silent, then stops before 16 s instead of running through the file.
    EXPECT_GE(latest, 14.0);
    EXPECT_LT(latest, 16.0);
    EXPECT_EQ(ToolTest::probeLines(out("sparse.mkv"), "v:0", "stream=codec_name"), "h264\n");
}

// A job that must fail, with the beginning of its message. The label also becomes part of the
// test's name, so labels must be unique and made of letters, digits or underscores.
struct TrimFailure {
    const char* label;
    const char* output;
    double start, end;
    std::vector<int> streams;
    const char* message;
};

// Joins the fixture with the parameter interface, so the table rows can use the same job helper
// and folder and get the same hook clean-up.
class TrimFailures : public Trim, public testing::WithParamInterface<TrimFailure> {};

TEST_P(TrimFailures, GiveTheirMessageAndLeaveNoFile)
{
    const TrimFailure row = GetParam();
    TrimJob j = job("trim.mkv", row.output, row.start, row.end);
    j.streams = row.streams;
    // These two rows need paths outside what the job helper builds, so their label selects the
    // replacement.
    if (std::string(row.label) == "NoInput")
        j.input = wide(out("absent.mkv"));
    if (std::string(row.label) == "NoFolder")
        j.output = wide(out("missing") / "x.mkv");
    const TrimResult r = runTrim(j);
    EXPECT_FALSE(r.ok);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. Some messages go on with a path or a system error after the colon.
    EXPECT_EQ(r.message.rfind(row.message, 0), 0u) << r.message;
    // The job's own path is checked, not the row's, because NoFolder has replaced it.
    EXPECT_FALSE(std::filesystem::exists(platform::pathFromWide(j.output)));
}

INSTANTIATE_TEST_SUITE_P(Trim, TrimFailures,
    testing::Values(
        TrimFailure{"EndBeforeStart", "a.mkv", 30, 30, {}, "The end of the piece is not after its start."},
        TrimFailure{"NoInput", "a.mkv", 0, 0, {}, "The file could not be opened: "},
        TrimFailure{"UnknownType", "a.unknownext", 0, 0, {}, "The output file type is not known: "},
        TrimFailure{"NoStream", "a.mkv", 0, 0, {0, 9}, "The stream 9 does not exist."},
        TrimFailure{"NegativeStream", "a.mkv", 0, 0, {-1}, "The stream -1 does not exist."},
        TrimFailure{"NoFolder", "a.mkv", 0, 0, {}, "The output file could not be created: "}),
    [](const testing::TestParamInfo<TrimFailure>& info) { return std::string(info.param.label); });

TEST_F(Trim, AReadErrorFailsInsteadOfEndingThePieceEarly)
{
    int reads = 0;
    setToolPacketReadHook([&reads](AVFormatContext* format, AVPacket* packet) {
        // The first 200 reads succeed, so the output has been started when the error arrives, and
        // the unfinished file has to be removed.
        return ++reads > 200 ? AVERROR(EIO) : av_read_frame(format, packet);
    });
    const TrimResult r = runTrim(job("trim.mkv", "broken.mkv", 2, 15));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "The file could not be read: Input/output error");
    EXPECT_FALSE(std::filesystem::exists(out("broken.mkv")));
}

TEST_F(Trim, ATruncatedFileEndsWhereItEnds)
{
    // Data that simply stops counts as the end of the file, unlike the read error above: the job
    // succeeds with what was there.
    const TrimResult r = runTrim(job("truncated.mkv", "short.mkv", 0, 0));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_GT(r.clipLength, 0.3);
}

TEST_F(Trim, CancelLeavesNoFile)
{
    TrimJob j = job("trim.mkv", "c.mkv", 0, 0);
    // The flag must exist before the progress function is made, since the capture copies the
    // pointer at that moment. Setting it only after 5 s cancels a copy that is already under way.
    j.cancel = std::make_shared<std::atomic<bool>>(false);
    j.progress = [flag = j.cancel](double s) {
        if (s > 5)
            flag->store(true);
    };
    const TrimResult r = runTrim(j);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.message, "Cancelled.");
    EXPECT_FALSE(std::filesystem::exists(out("c.mkv")));
}

}  // namespace
