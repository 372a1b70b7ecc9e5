// The stream rules that real files rarely show: frame-rate fallbacks, start offsets before the
// container's start, aspect fallbacks and cover art, on streams made in memory.
#include "media/probe/detail/StreamDescription.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using CorvelaneVideo::StreamKind;

// Freeing the context frees its streams too, so the fixture has nothing else to release.
struct ContainerDeleter {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};

// Gives each test a fresh container with one 720x576 H.264 stream. describe() reads the current
// fields on each call, so a test can change one field and ask again.
class InMemoryStream : public ::testing::Test {
protected:
    InMemoryStream() : container_(avformat_alloc_context())
    {
        stream_ = avformat_new_stream(container_.get(), nullptr);
        stream_->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream_->codecpar->codec_id = AV_CODEC_ID_H264;
        stream_->codecpar->width = 720;
        stream_->codecpar->height = 576;
        // Stream times count milliseconds here, while the container's start_time counts
        // microseconds; the offset test depends on both units being converted.
        stream_->time_base = AVRational{1, 1000};
    }

    CorvelaneVideo::StreamInfo describe() const
    {
        return CorvelaneVideo::detail::describeStream(*container_, *stream_);
    }

    std::unique_ptr<AVFormatContext, ContainerDeleter> container_;
    AVStream* stream_;
};

// The average rate wins while it is usable: 30000/1001 gives 29.97. Once it is 0/0 the base rate
// of 25/1 is taken, and 25/0, which has no value either, ends in 0 instead of a division by zero.
TEST_F(InMemoryStream, FrameRateFallsBackToTheRealBaseRate)
{
    stream_->avg_frame_rate = AVRational{30000, 1001};
    EXPECT_NEAR(describe().frameRate, 29.97, 0.001);
    stream_->avg_frame_rate = AVRational{0, 0};
    stream_->r_frame_rate = AVRational{25, 1};
    EXPECT_EQ(describe().frameRate, 25.0);
    stream_->r_frame_rate = AVRational{25, 0};
    EXPECT_EQ(describe().frameRate, 0.0);
}

// The offset is the stream's start less the container's: 1750 ms less 1 s is 0.75 s, while 500 ms
// would give -0.5 and is held at 0. AV_NOPTS_VALUE on either side also gives 0, since it marks an
// unknown time and must not enter the subtraction.
TEST_F(InMemoryStream, StartOffsetIsNeverNegativeAndNeedsBothStarts)
{
    container_->start_time = 1'000'000;  // 1 s
    stream_->start_time = 500;           // 0.5 s: before the container's start
    EXPECT_EQ(describe().startOffset, 0.0);
    stream_->start_time = 1750;
    EXPECT_DOUBLE_EQ(describe().startOffset, 0.75);
    container_->start_time = AV_NOPTS_VALUE;
    EXPECT_EQ(describe().startOffset, 0.0);
    container_->start_time = 0;
    stream_->start_time = AV_NOPTS_VALUE;
    EXPECT_EQ(describe().startOffset, 0.0);
}

// With neither ratio set the pixels count as square, 1.0. A negative ratio on the stream counts as
// unset, so the last check returns to the codec's 16/15.
TEST_F(InMemoryStream, SampleAspectPrefersTheStreamThenTheCodec)
{
    EXPECT_EQ(describe().sampleAspect, 1.0);
    stream_->codecpar->sample_aspect_ratio = AVRational{16, 15};
    EXPECT_DOUBLE_EQ(describe().sampleAspect, 16.0 / 15.0);
    stream_->sample_aspect_ratio = AVRational{64, 45};
    EXPECT_DOUBLE_EQ(describe().sampleAspect, 64.0 / 45.0);
    stream_->sample_aspect_ratio = AVRational{-1, 45};
    EXPECT_DOUBLE_EQ(describe().sampleAspect, 16.0 / 15.0);
}

// FFmpeg presents cover art as a video stream, so the attached-picture flag has to outrank the
// codec type when the kind is chosen.
TEST_F(InMemoryStream, CoverArtIsOtherYetKeepsItsSize)
{
    stream_->disposition = AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_DEFAULT;
    const auto info = describe();
    EXPECT_EQ(info.kind, StreamKind::Other);
    EXPECT_EQ(info.width, 720);
    EXPECT_TRUE(info.isDefault);
}

TEST_F(InMemoryStream, DispositionFlagsAndKinds)
{
    stream_->disposition = AV_DISPOSITION_FORCED | AV_DISPOSITION_HEARING_IMPAIRED;
    stream_->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
    stream_->codecpar->codec_id = AV_CODEC_ID_SUBRIP;
    auto info = describe();
    EXPECT_EQ(info.kind, StreamKind::Subtitle);
    EXPECT_EQ(info.codec, "subrip");
    EXPECT_TRUE(info.forced);
    EXPECT_TRUE(info.hearingImpaired);
    EXPECT_FALSE(info.isDefault);
    // The fixture's 720 is still in codecpar, so the zero comes from the stream's kind and not
    // from an empty source field.
    EXPECT_EQ(info.width, 0);  // picture fields only for video
    for (AVMediaType type : {AVMEDIA_TYPE_DATA, AVMEDIA_TYPE_ATTACHMENT, AVMEDIA_TYPE_UNKNOWN}) {
        stream_->codecpar->codec_type = type;
        EXPECT_EQ(describe().kind, StreamKind::Other) << type;
    }
}

}  // namespace
