/*
 * Copies the first stream of a media file, packet by packet and without decoding, into a Matroska
 * file whose track carries the HDR metadata the caller asks for. remuxWithSideData opens both
 * ends, has describe attach the records through addSideData, and only then writes the header, the
 * packets and the trailer. One success flag runs through these steps, so a failure skips the later
 * writes while both contexts are still released.
 */
#include "tests/media/probe/SideDataRemux.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dovi_meta.h>
#include <libavutil/mastering_display_metadata.h>
}

namespace CorvelaneTest {

namespace {

template <typename Record>
Record* addSideData(AVStream* stream, AVPacketSideDataType type)
{
    auto* record = reinterpret_cast<Record*>(av_stream_new_side_data(stream, type, sizeof(Record)));
    // FFmpeg hands out this buffer uncleared; zeroing makes the fields that describe leaves alone,
    // such as has_primaries, read as absent.
    if (record)
        std::memset(record, 0, sizeof(Record));
    return record;
}

void describe(AVStream* stream, const StreamSideData& sideData)
{
    if (sideData.maxCll) {
        auto* light = addSideData<AVContentLightMetadata>(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL);
        light->MaxCLL = *sideData.maxCll;
        light->MaxFALL = sideData.maxFall.value_or(0);
    }
    if (sideData.masteringPeak) {
        auto* mastering = addSideData<AVMasteringDisplayMetadata>(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA);
        mastering->has_luminance = 1;
        mastering->max_luminance = av_make_q(*sideData.masteringPeak, 1);
        mastering->min_luminance = av_make_q(1, 10000);
    }
    if (sideData.doviProfile) {
        auto* dovi = addSideData<AVDOVIDecoderConfigurationRecord>(stream, AV_PKT_DATA_DOVI_CONF);
        dovi->dv_version_major = 1;
        dovi->dv_profile = static_cast<std::uint8_t>(*sideData.doviProfile);
        dovi->dv_level = 4;
        dovi->rpu_present_flag = 1;
        dovi->bl_present_flag = 1;
        dovi->dv_bl_signal_compatibility_id = static_cast<std::uint8_t>(sideData.doviCompatibility.value_or(0));
    }
}

}  // namespace

bool remuxWithSideData(const std::filesystem::path& in, const std::filesystem::path& out,
                       const StreamSideData& sideData)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, in.c_str(), nullptr, nullptr) < 0)
        return false;
    AVFormatContext* output = nullptr;
    bool written = avformat_find_stream_info(input, nullptr) >= 0 &&
                   avformat_alloc_output_context2(&output, nullptr, "matroska", out.c_str()) >= 0;
    if (written) {
        AVStream* source = input->streams[0];
        AVStream* stream = avformat_new_stream(output, nullptr);
        avcodec_parameters_copy(stream->codecpar, source->codecpar);
        // The tag belongs to the source's container; zero lets the Matroska muxer choose its own.
        stream->codecpar->codec_tag = 0;
        stream->time_base = source->time_base;
        // The side data must be in place before avformat_write_header, because the track's
        // description goes out with the header.
        describe(stream, sideData);
        written = avio_open(&output->pb, out.c_str(), AVIO_FLAG_WRITE) >= 0 &&
                  avformat_write_header(output, nullptr) >= 0;
        AVPacket* packet = av_packet_alloc();
        while (written && av_read_frame(input, packet) >= 0) {
            if (packet->stream_index == 0) {
                // avformat_write_header may replace the time base set above, so timestamps are
                // converted to the one the muxer settled on.
                av_packet_rescale_ts(packet, source->time_base, stream->time_base);
                written = av_interleaved_write_frame(output, packet) >= 0;
            }
            // Releases the packets of other streams; one that was written has already passed its
            // data to the muxer and is blank here.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        written = written && av_write_trailer(output) >= 0;
        // avformat_free_context does not close the file, so this comes first; it accepts the null
        // left by a failed avio_open.
        avio_closep(&output->pb);
    }
    avformat_free_context(output);
    avformat_close_input(&input);
    return written;
}

}  // namespace CorvelaneTest
