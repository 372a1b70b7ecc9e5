/*
 * Checks the decisions a conversion takes before it encodes: picture size, frame rate, key frame
 * distance, bit rates, colour tags and sound format. The planning functions are called directly
 * with plain values, so no media file or encoder is needed. Most rules are tables of input and
 * expected output, with rows at the limits and for unknown values.
 */
#include "tools/convert/ConvertPlans.h"

#include <gtest/gtest.h>

namespace {

using namespace CorvelaneVideo;

struct SizeCase {
    int width, height, maxHeight;
    int outWidth, outHeight;
};

class PictureSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(PictureSizes, FollowTheLimitAndStayEven)
{
    const SizeCase c = GetParam();
    const PictureSize size = outputPictureSize(c.width, c.height, c.maxHeight);
    EXPECT_EQ(size.width, c.outWidth);
    EXPECT_EQ(size.height, c.outHeight);
}

// A maxHeight of 0 means no limit. Odd results go down to an even number: 1280x720 limited to 480
// is 853.3 wide and becomes 852, and 577 becomes 576. Neither side goes below 16, as 7x9 shows.
INSTANTIATE_TEST_SUITE_P(ConvertPlans, PictureSizes,
    testing::Values(SizeCase{1920, 1080, 0, 1920, 1080}, SizeCase{1920, 1080, 720, 1280, 720},
                    SizeCase{1920, 1080, 1080, 1920, 1080}, SizeCase{853, 480, 0, 852, 480},
                    SizeCase{1280, 720, 480, 852, 480}, SizeCase{7, 9, 0, 16, 16},
                    SizeCase{768, 577, 0, 768, 576}));

TEST(ConvertPlans, PicturesBeyondAnyEncoderAreRefusedWithoutWrapping)
{
    EXPECT_TRUE(pictureSizeAllowed(outputPictureSize(7680, 4320, 0)));
    EXPECT_TRUE(pictureSizeAllowed(outputPictureSize(8192, 8192, 0)));
    // 489600 is 1920 stretched by samples of 255:1. In the last check the width times 720 exceeds
    // 32 bits; a wrapped product could pass as a small picture.
    EXPECT_FALSE(pictureSizeAllowed(outputPictureSize(489600, 1080, 0)));
    EXPECT_FALSE(pictureSizeAllowed(outputPictureSize(1920, 2147483647, 0)));
    EXPECT_FALSE(pictureSizeAllowed(outputPictureSize(2147483647, 1080, 720)));
}

struct RateCase {
    double rate;
    int num, den, gop;
};

class FrameRates : public testing::TestWithParam<RateCase> {};

TEST_P(FrameRates, BecomeRationalsWithTheirGop)
{
    const RateCase c = GetParam();
    const AVRational fps = outputFrameRate(c.rate);
    EXPECT_EQ(fps.num, c.num);
    EXPECT_EQ(fps.den, c.den);
    EXPECT_EQ(pictureGopSize(fps), c.gop);
}

// The key frame distance is two seconds, rounded: 2 * 23.976 = 47.95 gives 48 and 2 * 59.94 =
// 119.88 gives 120. Rates of 0, 1, 241 and 1000 are not believed and become 25, while 240 is still
// kept.
INSTANTIATE_TEST_SUITE_P(ConvertPlans, FrameRates,
    testing::Values(RateCase{25, 25, 1, 50}, RateCase{23.976, 2997, 125, 48},
                    RateCase{24000.0 / 1001.0, 24000, 1001, 48}, RateCase{0, 25, 1, 50},
                    RateCase{1, 25, 1, 50}, RateCase{241, 25, 1, 50}, RateCase{1000, 25, 1, 50},
                    RateCase{59.94, 2997, 50, 120}, RateCase{240, 240, 1, 480}));

struct BitRateCase {
    int width, height, fpsNum, kbps, quality;
    long long bits;
};

class PictureBitRates : public testing::TestWithParam<BitRateCase> {};

TEST_P(PictureBitRates, ComeFromQualityOrAreGivenAndAreClamped)
{
    const BitRateCase c = GetParam();
    EXPECT_EQ(pictureBitRate({c.fpsNum, 1}, {c.width, c.height}, c.kbps, c.quality), c.bits);
}

// Without a given rate it is pixels per second times 0.05, 0.08 or 0.12 bits for quality 0, 1 or
// 2: 1920 * 1080 * 25 * 0.08 = 4147200. Quality -3 counts as 0. Given and computed rates alike are
// held between 300000 and 60000000.
INSTANTIATE_TEST_SUITE_P(ConvertPlans, PictureBitRates,
    testing::Values(BitRateCase{1920, 1080, 25, 0, 1, 4147200}, BitRateCase{320, 240, 25, 0, 0, 300000},
                    BitRateCase{7680, 4320, 60, 0, 2, 60000000}, BitRateCase{1920, 1080, 25, 0, 2, 6220800},
                    BitRateCase{1920, 1080, 25, 0, -3, 2592000}, BitRateCase{1920, 1080, 25, 5000, 0, 5000000},
                    BitRateCase{1920, 1080, 25, 100, 1, 300000}, BitRateCase{1920, 1080, 25, 90000, 1, 60000000}));

TEST(ConvertPlans, ColourTagsFollowTheFirstPicture)
{
    VideoFrame frame;
    // Reads the frame anew at each call, so the steps below change one frame and ask again.
    const auto tags = [&] {
        const ColourTags t = colourTagsFor(frame);
        return std::tuple{t.primaries, t.transfer, t.matrix};
    };
    frame.matrix = VideoFrame::MatrixBt709;
    EXPECT_EQ(tags(), std::tuple(1, 1, 1));
    frame.matrix = VideoFrame::MatrixBt601;
    EXPECT_EQ(tags(), std::tuple(6, 6, 6));
    frame.matrix = VideoFrame::MatrixBt2020;
    // These are FFmpeg's colour numbers: 1 is BT.709, 6 is SMPTE 170M, 9 is BT.2020, and transfer
    // 14 is 10-bit BT.2020.
    EXPECT_EQ(tags(), std::tuple(9, 14, 9));
    frame.transfer = VideoFrame::TransferPq;
    // A PQ picture is converted by way of RGB and comes out as BT.709, so its own matrix no longer
    // decides the tags.
    EXPECT_EQ(tags(), std::tuple(1, 1, 1));
    EXPECT_TRUE(needsRgbPath(frame));
    // Back to SDR with BT.601, which alone gave 6, so that the change to 1 comes from the
    // rotation.
    frame.transfer = VideoFrame::TransferSdr;
    frame.matrix = VideoFrame::MatrixBt601;
    frame.rotation = 90;
    EXPECT_EQ(tags(), std::tuple(1, 1, 1));
    EXPECT_TRUE(needsRgbPath(frame));
}

struct SoundCase {
    ConvertAudioCodec codec;
    int channels, rate;
    bool stereo;
    const char* encoder;
    int outChannels, outRate;
    long long bits;
};

class SoundPlans : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundPlans, PickChannelsRateAndBitRate)
{
    const SoundCase c = GetParam();
    const SoundPlan plan = soundPlanFor(c.codec, c.channels, c.rate, c.stereo, 192);
    EXPECT_EQ(plan.encoder, c.encoder);
    EXPECT_EQ(plan.channels, c.outChannels);
    EXPECT_EQ(plan.sampleRate, c.outRate);
    EXPECT_EQ(plan.bitRate, c.bits);
}

// The wish is 192 kbps throughout. More than two output channels double it, as AC-3 shows with 8
// channels cut to 6 and 384000. MP3 goes down to stereo even unasked, and FLAC has no bit rate.
// 44100 and 48000 are kept, other rates become 48000, and unknown sound is planned as mono.
INSTANTIATE_TEST_SUITE_P(ConvertPlans, SoundPlans,
    testing::Values(SoundCase{ConvertAudioCodec::Aac, 6, 48000, true, "aac", 2, 48000, 192000},
                    SoundCase{ConvertAudioCodec::Ac3, 8, 48000, false, "ac3", 6, 48000, 384000},
                    SoundCase{ConvertAudioCodec::Mp3, 6, 48000, false, "mp3_mf", 2, 48000, 192000},
                    SoundCase{ConvertAudioCodec::Aac, 1, 44100, false, "aac", 1, 44100, 192000},
                    SoundCase{ConvertAudioCodec::Flac, 2, 96000, false, "flac", 2, 48000, 0},
                    SoundCase{ConvertAudioCodec::Aac, 2, 32000, false, "aac", 2, 48000, 192000},
                    SoundCase{ConvertAudioCodec::Aac, 0, 0, false, "aac", 1, 48000, 192000}));

TEST(ConvertPlans, SoundBitRateIsAtLeast64Kbps)
{
    EXPECT_EQ(soundPlanFor(ConvertAudioCodec::Aac, 2, 48000, false, 32).bitRate, 64000);
    // The floor applies after the doubling for surround: 2 * 20 = 40 kbps is raised to 64, not 2 *
    // 64.
    EXPECT_EQ(soundPlanFor(ConvertAudioCodec::Aac, 6, 48000, false, 20).bitRate, 64000);
}

TEST(ConvertPlans, FlacAndMp3TakeS16WhenListedElseTheFirstFormat)
{
    // As in FFmpeg, AV_SAMPLE_FMT_NONE ends a format list.
    const AVSampleFormat withS16[] = {AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_NONE};
    const AVSampleFormat withoutS16[] = {AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_NONE};
    const AVSampleFormat empty[] = {AV_SAMPLE_FMT_NONE};
    EXPECT_EQ(soundSampleFormat(ConvertAudioCodec::Flac, withS16), AV_SAMPLE_FMT_S16);
    EXPECT_EQ(soundSampleFormat(ConvertAudioCodec::Mp3, withS16), AV_SAMPLE_FMT_S16);
    EXPECT_EQ(soundSampleFormat(ConvertAudioCodec::Aac, withS16), AV_SAMPLE_FMT_S32);
    EXPECT_EQ(soundSampleFormat(ConvertAudioCodec::Mp3, withoutS16), AV_SAMPLE_FMT_S32P);
    // With an empty list or none at all, planar float is assumed.
    EXPECT_EQ(soundSampleFormat(ConvertAudioCodec::Aac, empty), AV_SAMPLE_FMT_FLTP);
    EXPECT_EQ(soundSampleFormat(ConvertAudioCodec::Aac, nullptr), AV_SAMPLE_FMT_FLTP);
}

}  // namespace
