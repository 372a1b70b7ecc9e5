/*
 * Runs whole conversions on small fixture files and checks three things: the returned result, the
 * settings the encoders were opened with, and the written file as a probe sees it. The encoder
 * seam records each opening and can make encoders missing, refuse to open or refuse a frame.
 * Picture reads pass through the decoder calls and sound reads through the tool packet hook, so
 * each can be made to fail alone. These switches and the hardware variable belong to the process,
 * so the fixture resets them around each test. A failed or cancelled conversion must leave no
 * output file.
 */
#include "tools/convert/ConvertJob.h"

#include "media/decoder/DecoderCalls.h"
#include "platform/mfenc/TestSeam.h"
#include "platform/text/Paths.h"
#include "tests/support/DsdWriter.h"
#include "tests/support/Fixtures.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/common/PacketReads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::fixture;
using CorvelaneTest::TempDir;
using ToolTest::probeEntry;
using ToolTest::wide;

class Convert : public testing::Test {
protected:
    // Resetting before as well as after also covers state that was there before the first test,
    // such as a variable set in the calling shell.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        platform::seam::resetEncoderSeam();
        setDecoderCallsFactory({});
        setToolPacketReadHook({});
        unsetenv("CORVELANE_HARDWARE_ENCODING");
    }

    // Input names are taken from the tools fixtures and output names from this test's own folder.
    // The other options keep the job's defaults, which the tests then change one by one.
    ConvertJob job(const std::string& input, const std::string& output)
    {
        ConvertJob j;
        j.input = wide(fixture("tools/" + input));
        j.output = wide(dir / output);
        return j;
    }
    std::filesystem::path out(const std::string& name) const { return dir / name; }

    static platform::seam::EncoderOpen lastOpen(const std::string& name)
    {
        platform::seam::EncoderOpen found;
        // Later matches overwrite earlier ones, so the last successful opening wins and a refused
        // attempt is passed over. If none matches, the caller gets a default-constructed record.
        for (const auto& open : platform::seam::encoderOpens())
            if (open.name == name && open.result >= 0)
                found = open;
        return found;
    }

    TempDir dir;
};

TEST_F(Convert, FullHdWithSurroundKeepsItsSizeWithKeyFramesEvery50AndNoBFrames)
{
    ConvertJob j = job("hd51.mkv", "hd.mp4");
    std::vector<double> fractions;
    j.progress = [&](double f) { fractions.push_back(f); };
    const ConvertResult r = runConvert(j);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(r.videoEncoder, "h264_mf (software)");
    EXPECT_EQ(r.audioEncoder, "aac");
    EXPECT_NEAR(r.duration, 3.0, 0.1);
    // The reported size has to be that of the finished file, including what is written when it is
    // closed.
    EXPECT_EQ(r.bytes, std::filesystem::file_size(out("hd.mp4")));
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);
    // Progress may repeat a value but not go back, and it ends at exactly 1.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));

    const auto file = out("hd.mp4");
    // The probe prints fields in its own order, not in the order asked for: range, matrix,
    // transfer, then primaries.
    EXPECT_EQ(ToolTest::probeLines(file, "v:0", "stream=width,height,has_b_frames,color_primaries,color_transfer,color_space,color_range"),
              "1920\n1080\n0\ntv\nbt709\nbt709\nbt709\n");
    const std::string keys = ToolTest::probeLines(file, "v:0", "packet=pts,flags");
    std::vector<int> keyIndices;
    std::istringstream lines(keys);
    std::string pts, flags;
    // Each packet takes two lines, its time and its flags, and K marks a key frame. Three seconds
    // at 25 fps are about 75 packets, so key frames every 50 leave just 0 and 50.
    for (int i = 0; std::getline(lines, pts) && std::getline(lines, flags); ++i)
        if (flags.find('K') != std::string::npos)
            keyIndices.push_back(i);
    EXPECT_EQ(keyIndices, (std::vector<int>{0, 50}));
    EXPECT_EQ(probeEntry(file, "a:0", "stream=channels"), "6");

    const auto h264 = lastOpen("h264_mf");
    // 1920 * 1080 * 25 * 0.08, the plan for quality 1.
    EXPECT_EQ(h264.bitRate, 4147200);
    EXPECT_EQ(h264.gopSize, 50);
    EXPECT_EQ(h264.maxBFrames, 0);
    EXPECT_EQ(h264.pixelFormat, AV_PIX_FMT_NV12);
    EXPECT_EQ(h264.colourRange, AVCOL_RANGE_MPEG);
    // A time base of 1/25 makes one tick one picture.
    EXPECT_EQ(std::tuple(h264.timeBaseNum, h264.timeBaseDen), std::tuple(1, 25));
    EXPECT_TRUE(h264.globalHeader);
    // The default 192 kbps, doubled because six channels are kept.
    EXPECT_EQ(lastOpen("aac").bitRate, 384000);
    EXPECT_EQ(lastOpen("aac").channels, 6);

    // "+faststart": the index comes before the media data.
    EXPECT_GE(ToolTest::topLevelBox(file, "moov"), 0);
    // The check above for zero or more is needed, since a negative position would pass this
    // comparison too.
    EXPECT_LT(ToolTest::topLevelBox(file, "moov"), ToolTest::topLevelBox(file, "mdat"));
}

struct RateFile {
    const char* name;
    const char* rate;
};

// The fixture's resets and helpers with a parameter added. Convert already is a testing::Test, so
// the parameter comes from the interface class, not from TestWithParam.
class ConvertRates : public Convert, public testing::WithParamInterface<RateFile> {};

TEST_P(ConvertRates, KeepTheReportedRateAsARationalWithAGopOfTwoSeconds)
{
    const ConvertResult r = runConvert(job(GetParam().name, "rate.mkv"));
    ASSERT_TRUE(r.ok) << r.message;
    const auto h264 = lastOpen("h264_mf");
    // Compared as a fraction, since 2997/125 and 24000/1001 differ by about a millionth and would
    // look equal once rounded.
    EXPECT_EQ(std::to_string(h264.frameRateNum) + "/" + std::to_string(h264.frameRateDen), GetParam().rate);
    EXPECT_EQ(h264.gopSize, 48);
    EXPECT_EQ(probeEntry(out("rate.mkv"), "v:0", "stream=avg_frame_rate"), GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Convert, ConvertRates,
    testing::Values(RateFile{"rate23976.mp4", "2997/125"}, RateFile{"rate24000.mp4", "24000/1001"}));

TEST_F(Convert, AnamorphicStandardDefinitionGetsItsDisplayWidthAndBt601Tags)
{
    // The expected 768x576 has square pixels, so a player needs no aspect value to show it right.
    // smpte170m is the probe's name for colour number 6.
    const ConvertResult r = runConvert(job("pal169.mkv", "pal.mp4"));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ToolTest::probeLines(out("pal.mp4"), "v:0", "stream=width,height,color_primaries,color_transfer,color_space"),
              "768\n576\nsmpte170m\nsmpte170m\nsmpte170m\n");
}

TEST_F(Convert, PqAndTurnedPicturesGoThroughRgbAndAreTaggedBt709)
{
    ConvertJob pq = job("pq.mkv", "pq.mp4");
    // The PQ part is about the picture alone, so sound is left out.
    pq.audioCodec = ConvertAudioCodec::None;
    ConvertResult r = runConvert(pq);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ToolTest::probeLines(out("pq.mp4"), "v:0", "stream=width,height,color_primaries,color_transfer,color_space"),
              "320\n240\nbt709\nbt709\nbt709\n");
    EXPECT_TRUE(ToolTest::decodesCleanly(out("pq.mp4")));

    r = runConvert(job("rotate90.mp4", "turned.mp4"));
    ASSERT_TRUE(r.ok) << r.message;
    // The rotation is applied to the pixels, so the result is taller than it is wide.
    EXPECT_EQ(ToolTest::probeLines(out("turned.mp4"), "v:0", "stream=width,height,color_primaries"), "120\n160\nbt709\n");
}

TEST_F(Convert, SoundThatStartsLaterKeepsItsPlace)
{
    const ConvertResult r = runConvert(job("lead.mkv", "lead.mp4"));
    ASSERT_TRUE(r.ok) << r.message;
    const double video = std::stod(probeEntry(out("lead.mp4"), "v:0", "stream=start_time"));
    const double sound = std::stod(probeEntry(out("lead.mp4"), "a:0", "stream=start_time"));
    // The difference is compared, not the two start times, because the container may shift both
    // tracks together.
    EXPECT_NEAR(sound - video, 1.0, 0.05);
}

TEST_F(Convert, FlashAndBeepStayTogether)
{
    const ConvertResult r = runConvert(job("sync.mkv", "sync.mp4"));
    ASSERT_TRUE(r.ok) << r.message;
    const double flash = ToolTest::firstBrightPicture(out("sync.mp4"));
    const double beep = ToolTest::firstLoudSound(out("sync.mp4"));
    // Both events must lie well inside the file. Without this, two searches that ended at the very
    // start would agree and pass.
    ASSERT_GT(flash, 0.5);
    ASSERT_GT(beep, 0.5);
    // 40 ms is one picture at 25 fps.
    EXPECT_NEAR(flash, beep, 0.040);
}

TEST_F(Convert, SoundAloneKeeps44100AndNamesItsEncoder)
{
    ConvertJob j = job("sound44.mka", "sound.m4a");
    // Without a picture the job writes a sound file. The same job is reused below, with just the
    // output and the codec changed.
    j.video = false;
    ConvertResult r = runConvert(j);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.videoEncoder.empty());
    EXPECT_EQ(probeEntry(out("sound.m4a"), "a:0", "stream=sample_rate"), "44100");
    // ".m4a" is written by a muxer whose name holds no "mp4": no moving of the index.
    EXPECT_GT(ToolTest::topLevelBox(out("sound.m4a"), "moov"), ToolTest::topLevelBox(out("sound.m4a"), "mdat"));

    j.output = wide(out("sound.mp3"));
    j.audioCodec = ConvertAudioCodec::Mp3;
    r = runConvert(j);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.audioEncoder, "mp3_mf");
    EXPECT_EQ(probeEntry(out("sound.mp3"), "a:0", "stream=codec_name"), "mp3");

    j.output = wide(out("sound.flac"));
    j.audioCodec = ConvertAudioCodec::Flac;
    r = runConvert(j);
    ASSERT_TRUE(r.ok) << r.message;
    // The encoder is opened with 16-bit samples, the format preferred for FLAC when the encoder
    // lists it.
    EXPECT_EQ(lastOpen("flac").sampleFormat, AV_SAMPLE_FMT_S16);
}

TEST_F(Convert, SoundWhoseLayoutChangesMidFileConverts)
{
    ConvertJob j = job("switch.ts", "switch.mp4");
    j.stereo = false;
    const ConvertResult r = runConvert(j);
    ASSERT_TRUE(r.ok) << r.message;
    // The full two seconds must be there: sound dropped after the change of layout would shorten
    // the track.
    EXPECT_NEAR(std::stod(probeEntry(out("switch.mp4"), "a:0", "stream=duration")), 2.0, 0.15);
    EXPECT_TRUE(ToolTest::decodesCleanly(out("switch.mp4")));

    // The same source again without its picture.
    j.video = false;
    j.output = wide(out("switch.m4a"));
    const ConvertResult sound = runConvert(j);
    ASSERT_TRUE(sound.ok) << sound.message;
}

TEST_F(Convert, HardwareIsTriedFirstOnlyWhenAsked)
{
    ConvertJob j = job("plain.mp4", "a.mkv");
    // The value is 0 and hardware is still tried first: the variable counts by being set, not by
    // what it says.
    setenv("CORVELANE_HARDWARE_ENCODING", "0", 1);
    ConvertResult r = runConvert(j);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.videoEncoder, "h264_mf (software)");
    auto opens = platform::seam::encoderOpens();
    ASSERT_GE(opens.size(), 2u);
    EXPECT_TRUE(opens[0].hardware);
    // The seam has no hardware encoder at this point, so the first attempt fails and the software
    // encoder takes over within the same conversion.
    EXPECT_EQ(opens[0].result, AVERROR(ENOSYS));
    EXPECT_FALSE(opens[1].hardware);

    // The reset also empties the record of openings. The hardware encoder is announced after it,
    // so that the reset cannot undo that.
    platform::seam::resetEncoderSeam();
    platform::seam::setHardwareEncoderPresent(true);
    j.output = wide(out("b.mkv"));
    r = runConvert(j);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.videoEncoder, "h264_mf (video card)");

    unsetenv("CORVELANE_HARDWARE_ENCODING");
    platform::seam::resetEncoderSeam();
    platform::seam::setHardwareEncoderPresent(true);
    j.output = wide(out("c.mkv"));
    r = runConvert(j);
    EXPECT_EQ(r.videoEncoder, "h264_mf (software)");
    // A hardware encoder is present, yet the first opening is already the software one, because
    // the variable is gone.
    EXPECT_FALSE(platform::seam::encoderOpens().at(0).hardware);
}

struct FailureRow {
    const char* label;
    const char* input;
    const char* output;
    bool video;
    ConvertAudioCodec codec;
    int audioStream;
    // Run before the conversion to set up the encoder trouble; null when the input or the job
    // itself is the cause.
    void (*script)();
    const char* message;  // a prefix
};

class ConvertFailures : public Convert, public testing::WithParamInterface<FailureRow> {};

TEST_P(ConvertFailures, GiveTheirMessageAndLeaveNoFile)
{
    const FailureRow row = GetParam();
    if (row.script)
        row.script();
    const bool absent = std::string(row.input) == "absent.mkv";
    // The job helper looks names up among the fixtures, so an absent input starts from an existing
    // one and is then pointed at a file that was never written.
    ConvertJob j = job(absent ? "plain.mp4" : row.input, row.output);
    if (absent)
        j.input = wide(out("absent.mkv"));
    // A slash in the output name marks the row whose target folder does not exist.
    if (std::string(row.output).find('/') != std::string::npos)
        j.output = wide(out("missing") / "x.mp4");
    j.video = row.video;
    j.audioCodec = row.codec;
    j.audioStream = row.audioStream;
    const ConvertResult r = runConvert(j);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. Some messages go on with the system's own reason.
    EXPECT_EQ(r.message.rfind(row.message, 0), 0u) << r.message;
    EXPECT_FALSE(std::filesystem::exists(platform::pathFromWide(j.output)));
}

void missingH264() { platform::seam::setEncoderMissing("h264_mf"); }
void missingAac() { platform::seam::setEncoderMissing("aac"); }
// Failing the first opening is enough: with the hardware variable unset there is no earlier
// attempt to fall back from.
void h264WontOpen() { platform::seam::failEncoderOpenAt("h264_mf", 1); }
void aacWontOpen() { platform::seam::failEncoderOpenAt("aac", 1); }
// Refusing a later frame makes the conversion fail when encoding is already under way, so the
// cleanup of a begun output is tested too.
void fifthPictureRefused() { platform::seam::failEncodeAt("h264_mf", 5); }
void thirdSoundRefused() { platform::seam::failEncodeAt("aac", 3); }

// plain.mp4 has no sound. That is an error when sound alone is wanted, but not beside a picture,
// so the rows about the AAC encoder need whole.mkv. An audioStream of -1 names no particular
// track, while 7 asks for one that is not there and gets its own message. The labels become test
// names and so must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Convert, ConvertFailures,
    testing::Values(
        FailureRow{"NoInput", "absent.mkv", "o.mp4", true, ConvertAudioCodec::Aac, -1, nullptr, "The file could not be opened"},
        FailureRow{"NoTrack", "plain.mp4", "o.m4a", false, ConvertAudioCodec::Aac, 7, nullptr, "The chosen sound track does not exist."},
        FailureRow{"NoSound", "plain.mp4", "o.m4a", false, ConvertAudioCodec::Aac, -1, nullptr, "The file has no sound."},
        FailureRow{"Nothing", "plain.mp4", "o.m4a", false, ConvertAudioCodec::None, -1, nullptr, "There is nothing to write."},
        FailureRow{"NoPicture", "sound44.mka", "o.mp4", true, ConvertAudioCodec::Aac, -1, nullptr, "The file has no picture."},
        FailureRow{"UnknownType", "plain.mp4", "o.unknownext", true, ConvertAudioCodec::Aac, -1, nullptr, "The output file type is not known."},
        FailureRow{"NoH264", "plain.mp4", "o.mp4", true, ConvertAudioCodec::Aac, -1, missingH264, "The H.264 encoder of Windows is not available."},
        FailureRow{"H264Closed", "plain.mp4", "o.mp4", true, ConvertAudioCodec::Aac, -1, h264WontOpen, "The H.264 encoder could not be started."},
        FailureRow{"NoAac", "whole.mkv", "o.mp4", true, ConvertAudioCodec::Aac, -1, missingAac, "The sound encoder aac is not available."},
        FailureRow{"AacClosed", "whole.mkv", "o.mp4", true, ConvertAudioCodec::Aac, -1, aacWontOpen, "The sound encoder aac could not be started."},
        FailureRow{"NoFolder", "plain.mp4", "missing/x.mp4", true, ConvertAudioCodec::Aac, -1, nullptr, "The output file could not be created: "},
        FailureRow{"PictureRefused", "plain.mp4", "o.mp4", true, ConvertAudioCodec::Aac, -1, fifthPictureRefused, "The picture encoder refused a frame: "},
        FailureRow{"SoundRefused", "whole.mkv", "o.mp4", true, ConvertAudioCodec::Aac, -1, thirdSoundRefused, "The sound encoder refused a frame: "},
        FailureRow{"HostileAspect", "sar255.mkv", "o.mp4", true, ConvertAudioCodec::Aac, -1, nullptr, "The picture is too large to convert."}),
    [](const testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.label); });

TEST_F(Convert, CancelInTheFirstFrameWaitLeavesNoFile)
{
    ConvertJob j = job("plain.mp4", "c.mp4");
    // The flag is set before the start, so the conversion has to notice it before any picture is
    // encoded.
    j.cancel = std::make_shared<std::atomic<bool>>(true);
    const ConvertResult r = runConvert(j);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.message, "Cancelled.");
    EXPECT_FALSE(std::filesystem::exists(out("c.mp4")));
}

TEST_F(Convert, CancelMidFileDeletesThePartialFile)
{
    ConvertJob j = job("whole.mkv", "c.mkv");
    j.cancel = std::make_shared<std::atomic<bool>>(false);
    // The callback holds its own share of the flag and sets it from inside the conversion once 30
    // percent are passed, so the cancel falls in the middle without a second thread or a wait.
    j.progress = [flag = j.cancel](double f) {
        if (f > 0.3)
            flag->store(true);
    };
    const ConvertResult r = runConvert(j);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.message, "Cancelled.");
    // The encoder's name shows that encoding had been set up before the cancel.
    EXPECT_EQ(r.videoEncoder, "h264_mf (software)");
    EXPECT_FALSE(std::filesystem::exists(out("c.mkv")));
}

// Reads fail for good from the K-th packet on.
class FailingReads : public DecoderCalls {
public:
    explicit FailingReads(int k) : k(k) {}
    int readPacket(AVFormatContext* format, AVPacket* packet) override
    {
        // With k = 20 the first 19 reads pass through and the 20th and later ones fail. An I/O
        // error is not the end of the file, so it must not be taken for a normal finish.
        if (++count >= k)
            return AVERROR(EIO);
        return DecoderCalls::readPacket(format, packet);
    }

private:
    int k;
    // Counts per object, so each decoder made by the factory starts from zero.
    int count = 0;
};

TEST_F(Convert, APictureReadErrorMidFileFailsInsteadOfEndingShort)
{
    setDecoderCallsFactory([] { return std::make_unique<FailingReads>(20); });
    const ConvertResult r = runConvert(job("whole.mkv", "broken.mp4"));
    EXPECT_FALSE(r.ok);
    // The reason after the colon comes from the failed read, so just the start is compared.
    EXPECT_EQ(r.message.rfind("The file could not be read: ", 0), 0u) << r.message;
    EXPECT_FALSE(std::filesystem::exists(out("broken.mp4")));
}

TEST_F(Convert, ASoundReadErrorMidFileFails)
{
    int reads = 0;
    // This hook leaves the picture's reads alone and fails the sound from the 15th packet on. It
    // refers to the local counter, which is fine because the conversion ends before the test does;
    // TearDown then removes the hook.
    setToolPacketReadHook([&reads](AVFormatContext* format, AVPacket* packet) {
        return ++reads >= 15 ? AVERROR(EIO) : av_read_frame(format, packet);
    });
    const ConvertResult r = runConvert(job("whole.mkv", "broken.mp4"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "The sound could not be read.");
    EXPECT_FALSE(std::filesystem::exists(out("broken.mp4")));
}

TEST_F(Convert, ATruncatedFileConvertsWhatItHolds)
{
    const ConvertResult r = runConvert(job("truncated.mkv", "short.mp4"));
    ASSERT_TRUE(r.ok) << r.message;
    // Here the data simply ends, which is no read error: the conversion succeeds, and its duration
    // is that of the part that could be read.
    EXPECT_GT(r.duration, 0.3);
    EXPECT_LT(r.duration, 1.9);
    EXPECT_TRUE(ToolTest::decodesCleanly(out("short.mp4")));
}

// Files that end after their headers decode to nothing: a sound-only conversion of them fails and
// leaves no file, whatever it was to write.
TEST_F(Convert, SoundAloneThatDecodesToNothingFailsAndLeavesNoFile)
{
    // Two channels without any data give files with valid headers and nothing to play. They are
    // written here, while the WAV and FLAC counterparts are fixtures.
    CorvelaneTest::writeDsf(out("header-only.dsf"), 2822400, {CorvelaneTest::DsdChannel{}, CorvelaneTest::DsdChannel{}});
    CorvelaneTest::writeDsdiff(out("header-only.dff"), 2822400, {CorvelaneTest::DsdChannel{}, CorvelaneTest::DsdChannel{}});
    const std::pair<std::filesystem::path, ConvertAudioCodec> outputs[] = {
        {"empty.m4a", ConvertAudioCodec::Aac}, {"empty.mp3", ConvertAudioCodec::Mp3},
        {"empty.flac", ConvertAudioCodec::Flac}, {"empty.ac3", ConvertAudioCodec::Ac3}};
    for (const auto& source : {fixture("tools/header-only.wav"), fixture("tools/header-only.flac"),
                               out("header-only.dsf"), out("header-only.dff")}) {
        for (const auto& [name, codec] : outputs) {
            // Names the pair in a failure report, since sixteen combinations share the checks
            // below.
            SCOPED_TRACE(source.filename().string() + " to " + name.string());
            ConvertJob j;
            j.input = wide(source);
            j.output = wide(out(name));
            j.video = false;
            j.audioCodec = codec;
            const ConvertResult r = runConvert(j);
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.cancelled);
            // The job is well formed and the file opens, so the emptiness shows only after
            // decoding; by then it must be reported as a failure, not as a cancel or a success
            // with an empty file.
            EXPECT_EQ(r.message, "No sound could be decoded.");
            EXPECT_FALSE(std::filesystem::exists(out(name)));
        }
    }
}

// Sound that starts a second after the container: files whose container keeps times (MP4,
// Matroska) hold the lead before it, raw streams (MP3, FLAC, AC-3) only the sound; the duration is
// what the file holds (give or take an encoder's padding).
TEST_F(Convert, TheDurationIsWhatTheFileHolds)
{
    const std::pair<const char*, ConvertAudioCodec> outputs[] = {
        {"lead.m4a", ConvertAudioCodec::Aac}, {"lead.mka", ConvertAudioCodec::Aac}, {"lead.mp3", ConvertAudioCodec::Mp3},
        {"lead.flac", ConvertAudioCodec::Flac}, {"lead.ac3", ConvertAudioCodec::Ac3}};
    for (const auto& [name, codec] : outputs) {
        SCOPED_TRACE(name);
        ConvertJob j = job("lead.mkv", name);
        j.video = false;
        j.audioCodec = codec;
        const ConvertResult r = runConvert(j);
        ASSERT_TRUE(r.ok) << r.message;
        // The expected value is read back from the written file, so one check suits both kinds of
        // container: with the one-second lead and without it.
        const double held = std::stod(probeEntry(out(name), "a:0", "format=duration"));
        // The 0.08 s leave room for a few encoder frames; an AAC frame of 1024 samples lasts 21 ms
        // at 48000 Hz. A lead wrongly counted or left out would be off by a whole second.
        EXPECT_NEAR(r.duration, held, 0.08);
    }
}

}  // namespace
