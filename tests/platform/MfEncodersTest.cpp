/*
 * Drives the mfenc wrappers around FFmpeg's encoder calls, using a seam that can hide an encoder,
 * provide a hardware one, or fail a chosen call. A codec is looked up by name, a context is
 * allocated for it and opened, and frames are sent and packets drained. The seam also logs opens
 * and counts frames. Its state outlives a test, so the fixture resets it on both sides, and a
 * fault must be scripted before the call it is to hit.
 */
#include "platform/mfenc/MfEncoders.h"
#include "platform/mfenc/TestSeam.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class MfEncoders : public testing::Test {
protected:
    void SetUp() override { platform::seam::resetEncoderSeam(); }
    void TearDown() override { platform::seam::resetEncoderSeam(); }

    // A small picture encoder as the converter sets one up.
    static AVCodecContext* pictureContext(const AVCodec* codec)
    {
        // The context comes back unopened, so private options can still be set on it. The caller
        // frees it.
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->width = 64;
        context->height = 64;
        context->pix_fmt = AV_PIX_FMT_NV12;
        // One tick is one frame at 25 frames a second, so pts can simply count up by one.
        context->time_base = {1, 25};
        context->framerate = {25, 1};
        return context;
    }
};

TEST_F(MfEncoders, WindowsNamesFindTheirStandInsAndOtherNamesPassThrough)
{
    const AVCodec* h264 = mfenc::avcodec_find_encoder_by_name("h264_mf");
    ASSERT_NE(h264, nullptr);
    EXPECT_EQ(h264->id, AV_CODEC_ID_H264);
    const AVCodec* mp3 = mfenc::avcodec_find_encoder_by_name("mp3_mf");
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->id, AV_CODEC_ID_MP3);
    EXPECT_STREQ(mfenc::avcodec_find_encoder_by_name("flac")->name, "flac");
    EXPECT_EQ(mfenc::avcodec_find_encoder_by_name("no_such_encoder"), nullptr);
    // The name was found a moment ago, so the lookup must ask the seam anew each time.
    platform::seam::setEncoderMissing("h264_mf");
    EXPECT_EQ(mfenc::avcodec_find_encoder_by_name("h264_mf"), nullptr);
}

TEST_F(MfEncoders, AHardwareRequestFailsUnlessTheSeamProvidesOne)
{
    const AVCodec* codec = mfenc::avcodec_find_encoder_by_name("h264_mf");
    AVCodecContext* context = pictureContext(codec);
    // Setting the option succeeds even without hardware; the refusal comes only from the open.
    EXPECT_EQ(mfenc::av_opt_set_int(context->priv_data, "hw_encoding", 1, 0), 0);
    EXPECT_EQ(mfenc::avcodec_open2(context, codec, nullptr), AVERROR(ENOSYS));
    mfenc::avcodec_free_context(&context);

    platform::seam::setHardwareEncoderPresent(true);
    context = pictureContext(codec);
    mfenc::av_opt_set_int(context->priv_data, "hw_encoding", 1, 0);
    EXPECT_EQ(mfenc::avcodec_open2(context, codec, nullptr), 0);
    mfenc::avcodec_free_context(&context);

    // Failed opens are logged too, in the order of the calls.
    const auto opens = platform::seam::encoderOpens();
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].name, "h264_mf");
    EXPECT_TRUE(opens[0].hardware);
    EXPECT_EQ(opens[0].result, AVERROR(ENOSYS));
    EXPECT_EQ(opens[1].result, 0);
}

TEST_F(MfEncoders, OpensAndFramesFailAtTheScriptedCall)
{
    const AVCodec* codec = mfenc::avcodec_find_encoder_by_name("h264_mf");
    // Both scripts count from 1: the second open and the third frame fail.
    platform::seam::failEncoderOpenAt("h264_mf", 2);
    platform::seam::failEncodeAt("h264_mf", 3);
    AVCodecContext* first = pictureContext(codec);
    AVCodecContext* second = pictureContext(codec);
    EXPECT_EQ(mfenc::avcodec_open2(first, codec, nullptr), 0);
    EXPECT_EQ(mfenc::avcodec_open2(second, codec, nullptr), AVERROR_EXTERNAL);

    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_NV12;
    frame->width = 64;
    frame->height = 64;
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    // linesize can exceed the width of 64 through padding, so whole rows are filled. NV12 has 64
    // rows of luma but only 32 of interleaved chroma.
    std::memset(frame->data[0], 16, static_cast<std::size_t>(frame->linesize[0]) * 64);
    std::memset(frame->data[1], 128, static_cast<std::size_t>(frame->linesize[1]) * 32);
    AVPacket* packet = av_packet_alloc();
    for (int i = 1; i <= 4; ++i) {
        frame->pts = i;
        const int sent = mfenc::avcodec_send_frame(first, frame);
        // Only the third send fails; the fourth works again, so the fault hits one call.
        EXPECT_EQ(sent < 0, i == 3) << i;
        // Packets are drained after each frame, since an encoder with pending output may refuse
        // the next one.
        while (mfenc::avcodec_receive_packet(first, packet) >= 0)
            av_packet_unref(packet);
    }
    // The refused third frame is counted as well.
    EXPECT_EQ(platform::seam::framesSent("h264_mf"), 4);
    av_packet_free(&packet);
    av_frame_free(&frame);
    mfenc::avcodec_free_context(&first);
    mfenc::avcodec_free_context(&second);
}

}  // namespace
