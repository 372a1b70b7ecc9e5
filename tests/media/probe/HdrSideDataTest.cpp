// Side data shorter than the record it should hold is ignored, never read past its end.
#include "media/probe/detail/HdrMetadata.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/dovi_meta.h>
#include <libavutil/mastering_display_metadata.h>
}

namespace {

using CorvelaneVideo::StreamInfo;

// Frees the streams and their side data along with the context, so the test frees nothing else on
// that side.
struct ContainerDeleter {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};

struct SideDataCase {
    const char* name;
    AVPacketSideDataType packetType;
    AVFrameSideDataType frameType;  // AV_FRAME_DATA_SEI_UNREGISTERED when a stream-only record
    std::size_t size;
};

// GoogleTest finds PrintTo by argument type and shows the name in place of raw bytes.
void PrintTo(const SideDataCase& c, std::ostream* out) { *out << c.name; }


void fill(std::uint8_t* data, std::size_t size)
{
    // Every field non-zero: a read of a short record would show in the result.
    std::memset(data, 0x7f, size);
}

class ShortSideData : public ::testing::TestWithParam<SideDataCase> {};

TEST_P(ShortSideData, IsIgnoredWhileFullSizeIsTaken)
{
    const SideDataCase& c = GetParam();
    // One byte short must be ignored; the exact size must be taken.
    for (std::size_t size : {c.size - 1, c.size}) {
        std::unique_ptr<AVFormatContext, ContainerDeleter> container(avformat_alloc_context());
        AVStream* stream = avformat_new_stream(container.get(), nullptr);
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        // The PQ transfer alone makes the stream HDR10, which is the kind expected when the record
        // is ignored.
        stream->codecpar->color_trc = AVCOL_TRC_SMPTE2084;
        fill(av_stream_new_side_data(stream, c.packetType, size), size);
        StreamInfo info;
        CorvelaneVideo::detail::readStreamHdr(*stream, info);
        // Each record fills a different field, so one condition serves all three cases.
        const bool taken = info.maxCll != 0 || info.masteringPeak != 0.0 || info.doviProfile != 0;
        EXPECT_EQ(taken, size == c.size) << c.name << " of " << size << " bytes";
        // Bytes of 0x7f make profile and compatibility 127 each, hence 127.127.
        EXPECT_EQ(info.hdrKind, taken && c.packetType == AV_PKT_DATA_DOVI_CONF ? "Dolby Vision 127.127" : "HDR10");

        // The dovi case has no frame record to try, so it ends after the stream part.
        if (c.frameType == AV_FRAME_DATA_SEI_UNREGISTERED)
            continue;
        AVFrame* frame = av_frame_alloc();
        fill(av_frame_new_side_data(frame, c.frameType, size)->data, size);
        StreamInfo fromFrame;
        CorvelaneVideo::detail::readFrameLightLevels(*frame, fromFrame);
        // The side data goes with the frame; the numbers compared below are already in fromFrame.
        av_frame_free(&frame);
        EXPECT_EQ(fromFrame.maxCll != 0 || fromFrame.masteringPeak != 0.0, size == c.size)
            << c.name << " frame side data of " << size << " bytes";
    }
}

// Sizes come from the library's own structs, so the limit follows the headers the test is built
// with.
INSTANTIATE_TEST_SUITE_P(Probe, ShortSideData, ::testing::Values(
    SideDataCase{"light", AV_PKT_DATA_CONTENT_LIGHT_LEVEL, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL,
                 sizeof(AVContentLightMetadata)},
    SideDataCase{"mastering", AV_PKT_DATA_MASTERING_DISPLAY_METADATA,
                 AV_FRAME_DATA_MASTERING_DISPLAY_METADATA, sizeof(AVMasteringDisplayMetadata)},
    SideDataCase{"dovi", AV_PKT_DATA_DOVI_CONF, AV_FRAME_DATA_SEI_UNREGISTERED,
                 sizeof(AVDOVIDecoderConfigurationRecord)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
