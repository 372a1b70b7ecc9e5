// The decoder's messages: what open() refuses, what ends decoding with an error, and read
// errors that only interrupt it.
#include "tests/media/decoder/DecoderTestSupport.h"
#include "tests/media/decoder/ScriptedCalls.h"

#include "tests/support/Fixtures.h"

#include "platform/files/TestSeam.h"
#include "platform/threads/TestSeam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace CorvelaneTest {
namespace {

namespace fs = std::filesystem;

// The error of a failed open; starting the decoder afterwards does nothing.
std::string openError(const fs::path& path)
{
    CorvelaneVideo::VideoDecoder decoder;
    // Shows whether a failed open really sets the message: text left over from earlier would fail
    // the comparisons.
    std::string error = "stale";
    EXPECT_FALSE(decoder.open(path, error));
    decoder.start();
    EXPECT_FALSE(decoder.frontFrame());
    return error;
}

TEST(DecoderOpen, RefusesWhatItCannotDecode)
{
    TempDir temp;
    writeText(temp / "notes.txt", "two lines\nof text\n");
    const std::vector<std::uint8_t> clip = readBytes(decoderClip("h264.mp4"));
    // The index of an MP4 written by FFmpeg comes last: half a file has none.
    writeBytes(temp / "half.mp4", clip.data(), clip.size() / 2);
    EXPECT_EQ(openError(temp / "missing.mp4"), "The file could not be opened: No such file or directory");
    EXPECT_EQ(openError(temp / "notes.txt"),
              "The file could not be opened: Invalid data found when processing input");
    EXPECT_EQ(openError(temp / "half.mp4"),
              "The file could not be opened: Invalid data found when processing input");
    // FFmpeg lists the cover art of an audio file as a video stream marked as an attached picture;
    // such a stream must not count as video.
    EXPECT_EQ(openError(decoderClip("audio.m4a")), "No video stream was found in this file.");
    EXPECT_EQ(openError(decoderClip("cover.mp3")), "No video stream was found in this file.");
}

// An H.264 track of random bytes in NUT: it opens, but no picture ever comes.
void writeGarbageH264(const fs::path& path, int packets)
{
    AVFormatContext* out = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()), 0);
    AVStream* stream = avformat_new_stream(out, nullptr);
    // The parameters are filled in by hand and without extradata, so the decoder gets no parameter
    // sets from the file header either. They must be in place before avformat_write_header.
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_H264;
    stream->codecpar->width = 160;
    stream->codecpar->height = 120;
    stream->time_base = AVRational{1, 25};
    ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out, nullptr), 0);
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(3);
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; i < packets; ++i) {
        // Needed in every round: av_interleaved_write_frame takes over the packet's buffer and
        // leaves the packet blank.
        ASSERT_GE(av_new_packet(packet, 300), 0);
        // One slice NAL unit of random bytes (no start code inside) referring to no parameter set.
        const std::uint8_t header[] = {0, 0, 0, 1, 0x41};
        // Four bytes of start code, then the NAL header: 0x41 & 0x1F = 1, a slice of a picture
        // that is not an IDR picture.
        std::copy(std::begin(header), std::end(header), packet->data);
        // Setting the top bit keeps each byte at 0x80 or above, so the zeros of a start code
        // cannot turn up in the payload.
        for (int b = sizeof(header); b < packet->size; ++b)
            packet->data[b] = static_cast<std::uint8_t>(random() | 0x80);
        packet->pts = packet->dts = i;
        packet->duration = 1;
        packet->flags = i % 25 == 0 ? AV_PKT_FLAG_KEY : 0;
        // avformat_write_header may replace the requested time base, so the stamps, counted in
        // 1/25 s, are converted to the one the stream has now.
        av_packet_rescale_ts(packet, AVRational{1, 25}, stream->time_base);
        ASSERT_GE(av_interleaved_write_frame(out, packet), 0);
    }
    av_packet_free(&packet);
    // The trailer writes out packets still queued for interleaving and needs the file open; the
    // context goes last because it holds the file handle.
    av_write_trailer(out);
    avio_closep(&out->pb);
    avformat_free_context(out);
}

TEST(DecoderErrors, GarbagePacketsAreAnUnsupportedFormat)
{
    TempDir temp;
    for (int packets : {600, 100}) {  // the 500-packet rule, and the end of a shorter file
        const fs::path path = temp / ("garbage" + std::to_string(packets) + ".nut");
        writeGarbageH264(path, packets);
        auto decoder = openDecoder(path);
        // A fatal assertion inside a helper leaves only that helper, so the test has to look for a
        // failure itself before it uses the decoder.
        if (HasFailure())
            return;
        decoder->start();
        EXPECT_TRUE(pullAll(*decoder).empty());
        EXPECT_EQ(decoder->errorText(), "This video format is not supported: h264") << packets;
        EXPECT_GT(decoder->decodeErrorCount(), 0);
    }
}

TEST(DecoderErrors, TruncatedStreamEndsWithWhatItHad)
{
    TempDir temp;
    const std::vector<std::uint8_t> clip = readBytes(decoderClip("start.ts"));
    writeBytes(temp / "half.ts", clip.data(), clip.size() / 2);
    auto decoder = openDecoder(temp / "half.ts");
    decoder->start();
    const std::vector<Picture> pictures = pullAll(*decoder);
    // Half the bytes need not hold half of the 75 pictures, so the count only has to lie in a wide
    // range.
    EXPECT_GT(pictures.size(), 20u);
    EXPECT_LT(pictures.size(), 75u);
    // A stream cut short ends like a complete one, without an error, unlike the halved MP4 above,
    // which does not even open.
    EXPECT_EQ(decoder->errorText(), "");
    EXPECT_TRUE(decoder->atEnd());
}

struct Scripted {
    std::vector<Picture> pictures;
    std::string error;
};

// The scripted calls are installed before the decoder is opened. Locals are destroyed in reverse
// order, so the decoder is gone before the calls are taken back. The error is read after pullAll,
// when decoding is over.
Scripted decodeScripted(const ScriptedFaults& faults, const std::string& clip = "h264.mp4")
{
    ScopedDecoderCalls calls(ScriptedCalls::factory(faults, std::make_shared<ScriptedLog>()));
    auto decoder = openDecoder(decoderClip(clip));
    decoder->start();
    Scripted result;
    result.pictures = pullAll(*decoder);
    result.error = decoder->errorText();
    EXPECT_TRUE(decoder->atEnd());
    return result;
}

TEST(DecoderErrors, AllocationFailureInTheThreadIsNotEnoughMemory)
{
    ScriptedFaults faults;
    faults.throwAfterPictures = 10;
    const Scripted result = decodeScripted(faults);
    EXPECT_EQ(result.error, "Not enough memory for this video.");
    // Bounded only from above: how many of the pictures decoded before the failure still come out
    // is left open.
    EXPECT_LE(result.pictures.size(), 10u);
}

TEST(DecoderErrors, ThreadThatCannotStartEndsDecodingWithAnError)
{
    auto decoder = openDecoder(decoderClip("h264.mp4"));
    platform::seam::failThreadStarts(1);
    decoder->start();
    // Reset right after start(), so that the fault cannot reach threads started later.
    platform::seam::resetThreadSeam();
    // With no thread there is nobody to reach the end, so start() itself must report it; otherwise
    // a caller waiting for pictures would wait for ever.
    EXPECT_TRUE(decoder->atEnd());
    EXPECT_EQ(decoder->errorText(), "Not enough memory for this video.");
    // stop() must also return when the thread never started.
    decoder->stop();
}

TEST(DecoderThread, RunsInThePlaybackTask)
{
    // The counters cover the whole test program, so only the difference between two readings says
    // something about this decoder.
    const auto before = platform::seam::threadCallCounts();
    {
        auto decoder = openDecoder(decoderClip("h264.mp4"));
        decoder->start();
        // A picture proves that the thread has run, and therefore joined the task, before it is
        // stopped.
        ASSERT_TRUE(waitFront(*decoder));
        decoder->stop();
    }
    // Read after the decoder is stopped and destroyed, since the thread leaves the task as it
    // ends; each join has to be matched by one revert.
    const auto after = platform::seam::threadCallCounts();
    EXPECT_EQ(after.mmcssJoins, before.mmcssJoins + 1);
    EXPECT_EQ(after.mmcssReverts, before.mmcssReverts + 1);
    EXPECT_EQ(after.lastMmcssTask, "Playback");
}

TEST(DecoderErrors, UnconvertiblePictureNamesItsFormat)
{
    ScriptedFaults faults;
    // VAAPI pictures are handles to surfaces on the graphics hardware, with no pixels in memory
    // that a software conversion could read.
    faults.pictureFormat = AV_PIX_FMT_VAAPI;
    const Scripted result = decodeScripted(faults);
    EXPECT_TRUE(result.pictures.empty());
    EXPECT_EQ(result.error, "Pixel format not supported: vaapi");
}

TEST(DecoderTimes, PicturesWithoutTimestampsAreOneFrameApart)
{
    ScriptedFaults faults;
    faults.dropTimestamps = true;
    // The spacing must come from the frame rate: picture 11 belongs at 11 * 1001 / 24000, about
    // 0.459 s.
    const Scripted result = decodeScripted(faults, "rate23976.mp4");
    ASSERT_EQ(result.pictures.size(), 12u);
    for (std::size_t k = 0; k < result.pictures.size(); ++k)
        EXPECT_NEAR(result.pictures[k]->time, k * 1001 / 24000.0, 1e-9) << k;
}

TEST(DecoderTimes, TimestampEarlierThanThePreviousIsRaisedToIt)
{
    ScriptedFaults faults;
    faults.stampZeroAt = 10;
    const Scripted result = decodeScripted(faults);
    ASSERT_EQ(result.pictures.size(), 100u);
    // Picture 10 is stamped 0 but follows picture 9 at 9 / 25 = 0.36 s, so it gets 0.36 as well.
    // Picture 11 is back at 0.44: raising one time does not shift the later ones.
    EXPECT_NEAR(result.pictures[10]->time, result.pictures[9]->time, 1e-12);
    EXPECT_NEAR(result.pictures[11]->time, 11 / 25.0, 1e-6);
}

// Works only for clips at 25 pictures a second whose luma carries the picture number. The count is
// compared first, so the loop stays inside the list.
void expectIndices(const std::vector<Picture>& pictures, int first, int count)
{
    ASSERT_EQ(static_cast<int>(pictures.size()), count);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(clipIndex(*pictures[i]), first + i) << "picture " << i;
        ASSERT_NEAR(pictures[i]->time, (first + i) / 25.0, 1e-6);
    }
}

struct ReadCase {
    const char* name;
    // Numbers of the reads that fail, counted from 0: first_read fails on the very first one.
    std::set<int> errorsAt;
    const char* clip;
    int pictures;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class DecoderReadErrors : public ::testing::TestWithParam<ReadCase> {};

// A read error is a hiccup, not the end: reading starts over once just after the last picture.
TEST_P(DecoderReadErrors, HiccupsLoseNoPicture)
{
    ScriptedFaults faults;
    faults.readErrorsAt = GetParam().errorsAt;
    const Scripted result = decodeScripted(faults, GetParam().clip);
    EXPECT_EQ(result.error, "");
    // Restarting may neither skip nor repeat a picture, so the numbers must run from 0 without a
    // gap.
    expectIndices(result.pictures, 0, GetParam().pictures);
}

// The errors of two_apart, at reads 30 and 70, are both forgiven because reading works again in
// between. With B-frames, packets are stored in decoding order, so the place to go on from is not
// simply the packet after the last picture shown.
INSTANTIATE_TEST_SUITE_P(
    Table, DecoderReadErrors,
    ::testing::Values(ReadCase{"one_in_mp4", {40}, "h264.mp4", 100},
                      ReadCase{"two_apart", {30, 70}, "h264.mp4", 100},
                      ReadCase{"first_read", {0}, "h264.mp4", 100},
                      ReadCase{"one_in_b_frames", {40}, "h264-bframes.mp4", 100},
                      ReadCase{"one_in_transport_stream", {30}, "start.ts", 75},
                      ReadCase{"one_in_matroska", {30}, "offset.mkv", 75}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecoderErrors, ReadErrorTwiceInARowIsTheDecoderError)
{
    ScriptedFaults faults;
    // Every read from number 40 on fails, so the new attempt after the restart fails too, and that
    // makes the error final.
    faults.readErrorsFrom = 40;
    const Scripted result = decodeScripted(faults);
    EXPECT_EQ(result.error, "The file could not be read: Input/output error");
    ASSERT_FALSE(result.pictures.empty());
    // Only reads 0 to 39 succeed, so at most 40 packets, and no more pictures than that, can come
    // through.
    EXPECT_LT(result.pictures.size(), 41u);
    expectIndices(result.pictures, 0, static_cast<int>(result.pictures.size()));
}

// The share drops out once: the read-ahead's failed fetch must be restarted along with the
// demuxer, else every read after the hiccup fails too.
class ShareComesBack : public CorvelaneVideo::DecoderCalls {
public:
    // Does the real read first. On the first EIO it lifts the file fault but still returns the
    // error, so the decoder meets a single failure on a file that can be read again.
    int readPacket(AVFormatContext* format, AVPacket* packet) override
    {
        const int result = DecoderCalls::readPacket(format, packet);
        if (result == AVERROR(EIO) && !failed) {
            failed = true;
            platform::seam::failReadsFrom(std::nullopt);
        }
        return result;
    }
    bool failed = false;
};

TEST(DecoderErrors, ReadAheadRestartsAfterAHiccupOnTheShare)
{
    TempDir share;
    const std::vector<std::uint8_t> clip = readBytes(decoderClip("start.ts"));
    writeBytes(share / "film.ts", clip.data(), clip.size());
    // Makes the temporary directory count as a network share, so that the read-ahead takes part.
    platform::seam::setRemoteRoot(share.path());
    // Reads fail from the middle of the file on, so pictures come both before and after the
    // hiccup.
    platform::seam::failReadsFrom(clip.size() / 2);
    ::unsetenv("CORVELANE_NO_PREFETCH");
    {
        ScopedDecoderCalls calls([] { return std::make_unique<ShareComesBack>(); });
        auto decoder = openDecoder(share / "film.ts");
        decoder->start();
        const std::vector<Picture> pictures = pullAll(*decoder);
        EXPECT_EQ(decoder->errorText(), "");
        expectIndices(pictures, 0, 75);
    }
    // The file settings are global and would reach later tests. The inner block has ended by now,
    // so no decoder is still reading while they change.
    platform::seam::resetFileSeam();
}

}  // namespace
}  // namespace CorvelaneTest
