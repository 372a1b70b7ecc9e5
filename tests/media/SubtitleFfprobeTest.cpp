// Our cue times against FFmpeg's own demuxers for the same file. Deliberate differences, kept
// out of these files: a MicroDVD or MPL2 cue whose end is not after its start lasts 2 s here
// (FFmpeg gives no duration), and an SRT or WebVTT time line whose end comes before its start is
// swapped here.
#include "media/subtitles/SubtitleParser.h"
#include "media/subtitles/SubtitleText.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace CorvelaneVideo;

// Both values are in seconds, and end is a point in time, not a duration.
struct Timing {
    double start;
    double end;
};

// Accepts the text only if all of it is a number. "N/A", an empty string or "1.5x" return false,
// the last because from_chars stops before the end. Unlike stream input, from_chars does not
// depend on the locale.
bool readNumber(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

std::vector<Timing> ffprobeTimings(const std::string& format, const std::string& path)
{
    // Naming the demuxer with -f keeps ffprobe from guessing the format. The output is one bare
    // "pts,duration" line per packet.
    auto probe = CorvelaneTest::runCommand("ffprobe -v error -f " + format
                                           + " -show_packets -show_entries packet=pts_time,duration_time"
                                             " -of csv=p=0 "
                                           + CorvelaneTest::shellQuote(path));
    // A fatal ASSERT needs a function returning void, so a failure is only recorded here and the
    // caller goes on with whatever was printed.
    EXPECT_EQ(probe.exitCode, 0);
    std::vector<Timing> timings;
    std::istringstream lines(probe.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        // A further field after the duration is cut off. The line "1.000000,1.500000" becomes
        // start 1.0 and end 2.5.
        std::size_t next = line.find(',', comma + 1);
        double pts = 0;
        double duration = 0;
        // A packet without a numeric time or duration is left out, which then shows as a different
        // cue count in the test.
        if (readNumber(line.substr(0, comma), pts)
            && readNumber(line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1),
                          duration))
            timings.push_back({pts, pts + duration});
    }
    return timings;
}

// The format is both the ffprobe demuxer name and the test's name suffix, so it must be unique in
// the list and hold only letters, digits and underscores.
struct DemuxerCase {
    const char* file;
    const char* format;
};

void PrintTo(const DemuxerCase& c, std::ostream* os)
{
    *os << c.file;
}

class SubtitleParseAgainstFfmpeg : public ::testing::TestWithParam<DemuxerCase> {};

TEST_P(SubtitleParseAgainstFfmpeg, CueTimesWithinOneMillisecond)
{
    const std::string path = CorvelaneTest::testData(std::string("subtitles/") + GetParam().file).string();
    std::vector<std::uint8_t> raw = CorvelaneTest::readBytes(path);
    SubtitleTrackData track;
    // The parser is not told the format; it has to recognise it from the decoded text, while
    // ffprobe is given it.
    ASSERT_TRUE(parseSubtitleText(decodeSubtitleBytes(std::vector<char>(raw.begin(), raw.end())), track));
    std::vector<Timing> expected = ffprobeTimings(GetParam().format, path);
    // Stops the test on a mismatch, since the loop indexes both lists by the same position. The
    // pairing relies on both lists being in the same order.
    ASSERT_EQ(track.cues.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(track.cues[i].start, expected[i].start, 0.001) << "cue " << i;
        EXPECT_NEAR(track.cues[i].end, expected[i].end, 0.001) << "cue " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SubtitleParseAgainstFfmpeg,
                         ::testing::Values(DemuxerCase{"sample.srt", "srt"}, DemuxerCase{"sample.vtt", "webvtt"},
                                           DemuxerCase{"sample.ass", "ass"},
                                           DemuxerCase{"sample-microdvd.sub", "microdvd"},
                                           DemuxerCase{"sample.mpl2", "mpl2"}),
                         [](const auto& info) { return std::string(info.param.format); });

}  // namespace
