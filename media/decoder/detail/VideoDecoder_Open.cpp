// Opening a file for decoding: the stream, its codec and what the decode thread needs to know
// about times, rotation and key frames. Runs on the owner's thread before the thread starts.
#include "media/decoder/detail/VideoDecoderImpl.h"

#include "media/probe/FfmpegError.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/display.h>
}

namespace CorvelaneVideo {

namespace {

// Decoders that turn text art into pictures: their "video" is no film.
bool isTextArtDecoder(AVCodecID id)
{
    return id == AV_CODEC_ID_ANSI || id == AV_CODEC_ID_BINTEXT || id == AV_CODEC_ID_XBIN ||
           id == AV_CODEC_ID_IDF;
}

double ratioOr(AVRational ratio, double fallback)
{
    return ratio.num > 0 && ratio.den > 0 ? static_cast<double>(ratio.num) / ratio.den : fallback;
}

double streamFrameRate(const AVStream& stream)
{
    const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    const double value = ratioOr(rate, 25.0);
    return value > 120.0 || value < 1.0 ? 25.0 : value;
}

// Clockwise degrees (0, 90, 180, 270) from the stream's display matrix; 0 without one, and for
// a matrix that gives no finite angle.
int streamRotationOf(const AVStream& stream)
{
    size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 36)
        return 0;
    std::int32_t values[9];
    std::memcpy(values, matrix, sizeof(values));
    const double counterClockwise = av_display_rotation_get(values);
    if (!std::isfinite(counterClockwise))
        return 0;
    const long quarter = std::lround(-counterClockwise / 90.0) * 90;
    return static_cast<int>(((quarter % 360) + 360) % 360);
}

}  // namespace

std::int64_t streamTimestamp(double seconds, double start, double timeBase)
{
    const double ticks = (seconds + start) / timeBase;
    constexpr double limit = 9.2e18;  // inside int64, so the conversion is defined
    if (std::isnan(ticks))
        return 0;
    return static_cast<std::int64_t>(std::clamp(ticks, -limit, limit));
}

bool VideoDecoder::Impl::open(const std::filesystem::path& path, std::string& error)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int result = openInput(&format, path, &options, input);
    av_dict_free(&options);
    if (result < 0) {
        error = "The file could not be opened: " + ffmpegErrorText(result);
        return false;
    }
    const int info = avformat_find_stream_info(format, nullptr);
    if (info < 0) {
        error = "The file could not be read: " + ffmpegErrorText(info);
        return false;
    }
    const AVCodec* decoder = nullptr;
    streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || !decoder || isTextArtDecoder(decoder->id) ||
        (format->streams[streamIndex]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        error = "No video stream was found in this file.";
        return false;
    }
    codec = decoder;
    stream = format->streams[streamIndex];
    codecName = decoder->name;
    std::string reason;
    if (!openCodec(hardwareMode != 0, reason)) {
        error = "This video format is not supported: " + codecName + " (" + reason + ")";
        return false;
    }
    packet = av_packet_alloc();
    decodedFrame = av_frame_alloc();
    downloadFrame = av_frame_alloc();
    if (!packet || !decodedFrame || !downloadFrame) {
        error = "Not enough memory for this video.";
        return false;
    }
    readStreamProperties();
    opened = true;
    return true;
}

void VideoDecoder::Impl::readStreamProperties()
{
    timeBase = av_q2d(stream->time_base);
    if (std::strstr(format->iformat->name, "matroska")) {
        // Matroska reads its index at the first seek; the key-frame times need it.
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        av_seek_frame(format, streamIndex, start, AVSEEK_FLAG_BACKWARD);
    }
    // The start time comes before the key-frame index, whose times are relative to it.
    startTime = format->start_time != AV_NOPTS_VALUE ? format->start_time / 1000000.0 : 0.0;
    measureKeyFrameDelay();
    rebuildKeyFrameIndex();
    frameRateValue = streamFrameRate(*stream);
    durationValue = format->duration > 0 ? format->duration / 1000000.0 : 0.0;
    defaultSampleAspect = ratioOr(stream->sample_aspect_ratio, defaultSampleAspect);
    streamRotation = streamRotationOf(*stream);
}

// Most demuxers (MP4 among them) index key frames by decode time, and with B-frames a key frame
// shows some pictures later. The first key packet tells whether the index holds its decode time
// and by how much its presentation follows; reading then starts again from the beginning.
void VideoDecoder::Impl::measureKeyFrameDelay()
{
    constexpr int packetsSearched = 64;
    if (stream->codecpar->video_delay <= 0 || avformat_index_get_entries_count(stream) == 0)
        return;
    for (int i = 0; i < packetsSearched && av_read_frame(format, packet) >= 0; ++i) {
        const bool key = packet->stream_index == streamIndex && (packet->flags & AV_PKT_FLAG_KEY);
        if (key) {
            const int at = av_index_search_timestamp(stream, packet->dts, AVSEEK_FLAG_ANY);
            const AVIndexEntry* entry = at >= 0 ? avformat_index_get_entry(stream, at) : nullptr;
            if (entry && packet->pts != AV_NOPTS_VALUE && entry->timestamp == packet->dts &&
                entry->pos == packet->pos)
                keyFrameDelay = std::max<std::int64_t>(packet->pts - packet->dts, 0);
            av_packet_unref(packet);
            break;
        }
        av_packet_unref(packet);
    }
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    av_seek_frame(format, streamIndex, start, AVSEEK_FLAG_BACKWARD);
}

void VideoDecoder::Impl::rebuildKeyFrameIndex()
{
    std::vector<double> times;
    const int count = avformat_index_get_entries_count(stream);
    times.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && (entry->flags & AVINDEX_KEYFRAME))
            times.push_back(std::max((entry->timestamp + keyFrameDelay) * timeBase - startTime, 0.0));
    }
    std::sort(times.begin(), times.end());
    std::lock_guard lock(keyFrameMutex);
    keyFrameTimes.swap(times);
}

}  // namespace CorvelaneVideo
