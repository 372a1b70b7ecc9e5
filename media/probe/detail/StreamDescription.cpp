/*
 * Builds a StreamInfo from a demuxer's stream without decoding anything. describeStream fills the
 * fields common to all kinds, then adds picture details for video or channel details for audio.
 * The helpers replace unknown values with neutral ones: empty text, a rate or offset of 0, an
 * aspect of 1.
 */
#include "media/probe/detail/StreamDescription.h"

#include "media/probe/ColourName.h"
#include "media/probe/detail/HdrMetadata.h"

#include <algorithm>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace CorvelaneVideo::detail {

namespace {

StreamKind kindOf(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return StreamKind::Video;
    case AVMEDIA_TYPE_AUDIO:
        return StreamKind::Audio;
    case AVMEDIA_TYPE_SUBTITLE:
        return StreamKind::Subtitle;
    default:
        return StreamKind::Other;
    }
}

std::string metadataEntry(const AVDictionary* metadata, const char* key)
{
    // With flags 0 the key must match in full, but its case does not matter.
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

double rateOf(AVRational rate)
{
    // A rate of 0/0 gives 0.0 instead of dividing by zero; 24000/1001 gives about 23.976.
    return rate.den > 0 ? static_cast<double>(rate.num) / rate.den : 0.0;
}

double frameRateOf(const AVStream& stream)
{
    // The average rate wins when it is known; r_frame_rate is FFmpeg's guess at the base rate and
    // serves as the fallback.
    return rateOf(stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate);
}

double startOffsetOf(const AVFormatContext& container, const AVStream& stream)
{
    if (stream.start_time == AV_NOPTS_VALUE || container.start_time == AV_NOPTS_VALUE)
        return 0.0;
    // The two start times use different units: the stream counts in its time_base, the container
    // in microseconds. A stream start of 126000 at 1/90000 is 1.4 s; with a container start of
    // 1000000 the offset is 0.4 s. A stream that starts before the container's start time gets 0.
    const double start = static_cast<double>(stream.start_time) * av_q2d(stream.time_base);
    return std::max(0.0, start - static_cast<double>(container.start_time) / AV_TIME_BASE);
}

double sampleAspectOf(const AVStream& stream)
{
    // The container's aspect takes precedence over the codec's. An unset 0/1 fails the test, and
    // with neither set the pixels count as square.
    for (AVRational aspect : {stream.sample_aspect_ratio, stream.codecpar->sample_aspect_ratio}) {
        if (aspect.num > 0 && aspect.den > 0)
            return static_cast<double>(aspect.num) / aspect.den;
    }
    return 1.0;
}

void describePicture(const AVStream& stream, StreamInfo& info)
{
    const AVCodecParameters& codec = *stream.codecpar;
    info.width = codec.width;
    info.height = codec.height;
    info.frameRate = frameRateOf(stream);
    // Cover art is stored as a video stream; this overrides the Video kind that describeStream has
    // already set.
    if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC)
        info.kind = StreamKind::Other;
    if (const char* profile = avcodec_profile_name(codec.codec_id, codec.profile))
        info.profile = profile;
    // The descriptor is null for an unknown format, which leaves pixelFormat and bitDepth at their
    // defaults.
    if (const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(codec.format))) {
        info.pixelFormat = format->name;
        info.bitDepth = format->comp[0].depth;
    }
    info.colourSpace = colourNameOrEmpty(av_color_space_name(codec.color_space));
    info.colourPrimaries = colourNameOrEmpty(av_color_primaries_name(codec.color_primaries));
    info.colourTransfer = colourNameOrEmpty(av_color_transfer_name(codec.color_trc));
    info.colourRange = colourNameOrEmpty(av_color_range_name(codec.color_range));
    info.sampleAspect = sampleAspectOf(stream);
    readStreamHdr(stream, info);
}

}  // namespace

StreamInfo describeStream(const AVFormatContext& container, const AVStream& stream)
{
    const AVCodecParameters& codec = *stream.codecpar;
    StreamInfo info;
    info.index = stream.index;
    info.kind = kindOf(codec.codec_type);
    // embeddedSubtitleTracks compares this FFmpeg name with its lists of codecs.
    info.codec = avcodec_get_name(codec.codec_id);
    info.language = metadataEntry(stream.metadata, "language");
    info.title = metadataEntry(stream.metadata, "title");
    info.bitRate = codec.bit_rate;
    info.isDefault = stream.disposition & AV_DISPOSITION_DEFAULT;
    info.forced = stream.disposition & AV_DISPOSITION_FORCED;
    info.hearingImpaired = stream.disposition & AV_DISPOSITION_HEARING_IMPAIRED;
    info.startOffset = startOffsetOf(container, stream);
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO)
        describePicture(stream, info);
    else if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
        info.channels = codec.ch_layout.nb_channels;
        info.sampleRate = codec.sample_rate;
    }
    return info;
}

}  // namespace CorvelaneVideo::detail
