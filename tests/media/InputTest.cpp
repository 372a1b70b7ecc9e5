/*
 * Tests openInput and closeInput on a file below a folder declared remote and on a local one. The
 * holder tells the route taken: non-null when the read-ahead feeds the demuxer, null when FFmpeg's
 * file protocol does. Packets are turned into text lines and compared with those of the ffmpeg
 * command or of the other route. Environment variables and failures are set before open(), and
 * what openInput left in the options is checked after it.
 */
#include "media/input/Input.h"
#include "platform/files/TestSeam.h"
#include "platform/text/Paths.h"
#include "platform/threads/TestSeam.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
#include <libavutil/opt.h>
}

namespace {

using namespace CorvelaneVideo;
namespace fs = std::filesystem;

using PacketLines = std::map<int, std::vector<std::string>>;

// One packet as ffmpeg's framemd5 muxer writes it: stream, dts, pts, duration, size, MD5.
std::string framemd5Line(const AVPacket& packet)
{
    std::uint8_t digest[16];
    av_md5_sum(digest, packet.data, packet.size);
    char hex[33];
    // Each step writes two digits and a terminator that the next step overwrites; the last
    // terminator lands in hex[32], hence 33 characters.
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    char line[160];
    // The column widths matter, because the lines are compared as text with the output of the
    // ffmpeg command.
    std::snprintf(line, sizeof line, "%d, %10lld, %10lld, %8lld, %8d, %s", packet.stream_index,
                  static_cast<long long>(packet.dts), static_cast<long long>(packet.pts),
                  static_cast<long long>(packet.duration), packet.size, hex);
    return line;
}

// Up to LIMIT packets from the current position, per stream in demuxing order.
PacketLines demuxedLines(AVFormatContext* context, int limit = INT_MAX)
{
    PacketLines lines;
    AVPacket* packet = av_packet_alloc();
    // The limit is checked before the read, so a limit of 40 takes no 41st packet. An error ends
    // the loop just as the end of the file does.
    for (int n = 0; n < limit && av_read_frame(context, packet) >= 0; ++n) {
        lines[packet->stream_index].push_back(framemd5Line(*packet));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return lines;
}

// The ffmpeg CLI's view of the same file; it interleaves by time, so streams are compared apart.
PacketLines referenceLines(const fs::path& file)
{
    // Stream copy leaves the packets undecoded, so the sums cover the same bytes that demuxedLines
    // hashes, and -map 0 takes every stream instead of ffmpeg's default choice.
    const auto result = CorvelaneTest::runCommand(
        "ffmpeg -nostdin -loglevel error -i " + CorvelaneTest::shellQuote(platform::pathToUtf8(file)) +
        " -map 0 -c copy -f framemd5 -");
    EXPECT_EQ(result.exitCode, 0);
    PacketLines lines;
    std::istringstream in(result.output);
    std::string line;
    while (std::getline(in, line)) {
        // Header lines start with '#'. stoi stops at the first comma, so a line starting "1, "
        // goes to stream 1.
        if (!line.empty() && line[0] != '#')
            lines[std::stoi(line)].push_back(line);
    }
    return lines;
}

// The file protocol's "blocksize" behind an open context, or nothing for custom I/O.
std::optional<std::int64_t> fileProtocolBlockSize(AVFormatContext* context)
{
    std::int64_t value = 0;
    // The option belongs to the protocol beneath the AVIOContext, so the search has to include
    // child objects.
    if (!context->pb || av_opt_get_int(context->pb, "blocksize", AV_OPT_SEARCH_CHILDREN, &value) < 0)
        return std::nullopt;
    return value;
}

// The value is copied, so it outlives the dictionary. A missing key gives nullopt, which differs
// from an empty value.
std::optional<std::string> dictionaryValue(AVDictionary* options, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(options, key, nullptr, 0);
    return entry ? std::optional<std::string>(entry->value) : std::nullopt;
}

// Nullopt removes the variable, while an empty string sets it to empty; the tests cover both.
void setVariable(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("CORVELANE_NO_PREFETCH");
        unsetenv("CORVELANE_NET_BLOCK");
        platform::seam::resetFileSeam();
        share = dir / "share";
        fs::create_directory(share);
        platform::seam::setRemoteRoot(share);
        // The space and the non-ASCII letters make the tests on this file cover path conversion
        // too, and shell quoting where the ffmpeg command reads it.
        networkFile = share / platform::pathFromUtf8("Fl\xC3\xBC" "ss \xD0\x96.mkv");
        fs::copy_file(localFile, networkFile);
    }

    void TearDown() override
    {
        // Also runs after a failed open or a close within the test, when context and holder may
        // already be null.
        closeInput(&context, holder);
        av_dict_free(&options);
        unsetenv("CORVELANE_NO_PREFETCH");
        unsetenv("CORVELANE_NET_BLOCK");
        platform::seam::resetFileSeam();
        platform::seam::resetThreadSeam();
    }

    // Closes what was open before, so one test can open several files in turn. The whitelist keeps
    // FFmpeg to the file protocol. Returns 0 or a negative AVERROR code, and leaves the options
    // for the test to look at.
    int open(const fs::path& file)
    {
        closeInput(&context, holder);
        av_dict_free(&options);
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        return openInput(&context, file, &options, holder);
    }

    CorvelaneTest::TempDir dir;
    fs::path localFile = CorvelaneTest::fixture("input/av-5mb.mkv");
    fs::path share;
    fs::path networkFile;
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    PrefetchedInputHolder holder{nullptr, destroyPrefetchedInput};
};

TEST_F(Input, NetworkFileIsDemuxedThroughTheReadAheadExactlyAsFfmpegReadsIt)
{
    ASSERT_EQ(open(networkFile), 0);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->flags & AVFMT_FLAG_CUSTOM_IO);
    // The demuxer reads through the holder's I/O context, so the holder has to live as long as the
    // format context uses it.
    EXPECT_EQ(context->pb, holder->io);
    EXPECT_FALSE(dictionaryValue(options, "blocksize"));
    ASSERT_GE(avformat_find_stream_info(context, nullptr), 0);
    EXPECT_EQ(context->nb_streams, 2u);

    EXPECT_EQ(demuxedLines(context), referenceLines(networkFile));
    const auto calls = platform::seam::fileCallCounts();
    EXPECT_EQ(calls.createFile, 1u);
    // With no read above 1048576 bytes, a file of more than 4 MiB needs more than four reads, so
    // one large read would fail here.
    EXPECT_GT(calls.readFile, 4u);
    EXPECT_LE(calls.largestRead, 1048576u);

    // The AVIO callbacks: the size without moving, refused seeks leave the position.
    const std::int64_t at = avio_tell(context->pb);
    EXPECT_EQ(avio_size(context->pb), static_cast<std::int64_t>(fs::file_size(networkFile)));
    EXPECT_EQ(avio_tell(context->pb), at);
    EXPECT_EQ(avio_seek(context->pb, -5, SEEK_SET), AVERROR(EINVAL));
    EXPECT_EQ(avio_tell(context->pb), at);

    closeInput(&context, holder);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(holder, nullptr);
}

TEST_F(Input, SeeksThroughTheReadAheadGiveTheFileProtocolsPackets)
{
    auto packetsAfterSeeks = [&](const fs::path& file) {
        EXPECT_EQ(open(file), 0);
        std::vector<PacketLines> seen;
        // Goes forward, back to the start and forward again, so the read-ahead has to serve jumps
        // in both directions.
        for (std::int64_t seconds : {4, 0, 2}) {
            // Stream -1 means the time is in AV_TIME_BASE units, so 4 seconds is 4000000. The flag
            // picks a keyframe at or before it.
            EXPECT_GE(av_seek_frame(context, -1, seconds * AV_TIME_BASE, AVSEEK_FLAG_BACKWARD), 0);
            seen.push_back(demuxedLines(context, 40));
        }
        return seen;
    };
    const auto throughReadAhead = packetsAfterSeeks(networkFile);
    // Without the two holder checks, both runs could have taken the same route and the comparison
    // would prove nothing.
    ASSERT_NE(holder, nullptr);
    const auto throughFileProtocol = packetsAfterSeeks(localFile);
    ASSERT_EQ(holder, nullptr);
    EXPECT_EQ(throughReadAhead, throughFileProtocol);
    // Two empty results would also be equal.
    EXPECT_FALSE(throughReadAhead[0].empty());
}

struct SwitchCase {
    const char* name;
    std::optional<std::string> value;
    bool readAhead;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class InputNoPrefetch : public Input, public ::testing::WithParamInterface<SwitchCase> {};

// "1" and "10" switch it off; "0", "01", an empty value and an unset variable leave it on.
TEST_P(InputNoPrefetch, OnlyALeadingOneSwitchesTheReadAheadOff)
{
    setVariable("CORVELANE_NO_PREFETCH", GetParam().value);
    ASSERT_EQ(open(networkFile), 0);
    EXPECT_EQ(holder != nullptr, GetParam().readAhead);
    // With the read-ahead off, a network file gets the larger block size from the file protocol
    // instead.
    if (!GetParam().readAhead) {
        EXPECT_EQ(fileProtocolBlockSize(context), 1048576);
    }
    EXPECT_GT(demuxedLines(context, 10).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Input, InputNoPrefetch,
                         ::testing::Values(SwitchCase{"one", "1", false}, SwitchCase{"ten", "10", false},
                                           SwitchCase{"zero", "0", true}, SwitchCase{"empty", "", true},
                                           SwitchCase{"zeroOne", "01", true},
                                           SwitchCase{"unset", std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BlockCase {
    const char* name;
    std::optional<std::string> value;
    bool network;
    std::int64_t expected;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class InputNetBlock : public Input, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(InputNetBlock, NetworkFilesWithoutReadAheadGetTheBlockSize)
{
    // The block size only applies to the file protocol, so the read-ahead is switched off first.
    setenv("CORVELANE_NO_PREFETCH", "1", 1);
    setVariable("CORVELANE_NET_BLOCK", GetParam().value);
    ASSERT_EQ(open(GetParam().network ? networkFile : localFile), 0);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(fileProtocolBlockSize(context), GetParam().expected);
}

// INT_MAX is the file protocol's own default. The local case expects it although the variable says
// 65536, which shows the variable is ignored there.
INSTANTIATE_TEST_SUITE_P(
    Input, InputNetBlock,
    ::testing::Values(BlockCase{"unset", std::nullopt, true, 1048576}, BlockCase{"empty", "", true, 1048576},
                      BlockCase{"given", "65536", true, 65536},
                      BlockCase{"localNeverGetsIt", "65536", false, INT_MAX}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads fail from byte 3670016, that is 3 * 1048576 + 524288. The failure is set before the open,
// since a read-ahead already running could have passed that point.
TEST_F(Input, ShareThatFailsMidFileEndsDemuxingWithAnErrorNotAHang)
{
    // The fetch of the fourth block gets half of it, then the share goes away.
    platform::seam::failReadsFrom(3 * 1048576 + 524288);
    ASSERT_EQ(open(networkFile), 0);
    ASSERT_NE(holder, nullptr);
    AVPacket* packet = av_packet_alloc();
    int result = 0;
    std::int64_t lastEnd = 0;
    while ((result = av_read_frame(context, packet)) >= 0) {
        // The end of the packet in the file, from its byte position and size, shows how far the
        // data reached the demuxer.
        lastEnd = packet->pos + packet->size;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // A plain end of file would give AVERROR_EOF, and a cut-off file would look complete.
    EXPECT_EQ(result, AVERROR(EIO));
    EXPECT_LE(lastEnd, 3 * 1048576 + 524288);
    EXPECT_GT(lastEnd, 3 * 1048576);  // the half block that arrived was demuxed
}

TEST_F(Input, EmptyNetworkFileGetsNoReadAhead)
{
    const fs::path empty = share / "empty.mkv";
    CorvelaneTest::writeText(empty, "");
    const int result = open(empty);
    EXPECT_LT(result, 0);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(dictionaryValue(options, "blocksize"), "1048576");  // FFmpeg's file protocol was asked
    EXPECT_EQ(platform::seam::fileCallCounts().readFile, 0u);
}

TEST_F(Input, MissingNetworkFileReportsTheFileProtocolsError)
{
    EXPECT_EQ(open(share / "gone.mkv"), AVERROR(ENOENT));
    EXPECT_EQ(holder, nullptr);
    // The block size among the options shows that the file protocol was tried after the read-ahead
    // could not be used.
    EXPECT_EQ(dictionaryValue(options, "blocksize"), "1048576");
}

// The read-ahead could read this file, so the demuxer's verdict is final. No block size in the
// options means the file protocol was not tried afterwards.
TEST_F(Input, NonMediaNetworkFileFailsWithoutASecondAttempt)
{
    const fs::path text = share / "notes.txt";
    CorvelaneTest::writeText(text, "first line\nsecond line\n");
    EXPECT_EQ(open(text), AVERROR_INVALIDDATA);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(context, nullptr);
    EXPECT_FALSE(dictionaryValue(options, "blocksize"));
}

TEST_F(Input, ReadAheadThreadThatCannotStartFallsBackToTheFileProtocol)
{
    // Fails one thread start, so the open has to succeed without the read-ahead.
    platform::seam::failThreadStarts(1);
    ASSERT_EQ(open(networkFile), 0);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(fileProtocolBlockSize(context), 1048576);
    ASSERT_GE(avformat_find_stream_info(context, nullptr), 0);
    // The local file is the source the network file was copied from, so its packets are the same.
    EXPECT_EQ(demuxedLines(context), referenceLines(localFile));
}

TEST_F(Input, LocalFileOpensThroughTheFileProtocolAlone)
{
    ASSERT_EQ(open(localFile), 0);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(fileProtocolBlockSize(context), INT_MAX);
    // The counted file calls belong to the read-ahead's route; a local file makes none.
    EXPECT_EQ(platform::seam::fileCallCounts().createFile, 0u);
}

}  // namespace
