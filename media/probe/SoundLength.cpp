#include "media/probe/SoundLength.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace CorvelaneVideo {

namespace {

// An MPEG audio frame holds at most 1152 samples and takes at least its 4-byte header.
constexpr double mpegAudioFramesPerByte = 1152.0 / 4;
// Far beyond what any codec packs into a byte, even of silence (a FLAC frame holds at most 65535
// samples in no fewer than 10 bytes, a WavPack block 262144 in 32).
constexpr double anyCodecFramesPerByte = 65536.0;

double framesPerByte(const AVCodecParameters& parameters)
{
    // Codecs of a fixed size per sample (PCM, most ADPCM) hold exactly what their bits allow.
    const int bits = av_get_exact_bits_per_sample(parameters.codec_id);
    const int channels = std::max(parameters.ch_layout.nb_channels, 1);
    if (bits > 0)
        return 8.0 / (static_cast<double>(bits) * channels);
    switch (parameters.codec_id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
        return mpegAudioFramesPerByte;
    default:
        return anyCodecFramesPerByte;
    }
}

}  // namespace

std::optional<double> longestSound(const AVCodecParameters& parameters, std::int64_t fileBytes)
{
    if (fileBytes <= 0 || parameters.sample_rate <= 0)
        return std::nullopt;
    return static_cast<double>(fileBytes) * framesPerByte(parameters) / parameters.sample_rate;
}

std::optional<double> longestSoundFile(const AVFormatContext& container, std::int64_t fileBytes)
{
    std::optional<double> longest;
    for (unsigned i = 0; i < container.nb_streams; ++i) {
        const AVStream& stream = *container.streams[i];
        const AVMediaType kind = stream.codecpar->codec_type;
        if (kind == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
            return std::nullopt;
        if (kind != AVMEDIA_TYPE_AUDIO)
            continue;
        const std::optional<double> seconds = longestSound(*stream.codecpar, fileBytes);
        if (!seconds)
            return std::nullopt;
        longest = std::max(longest.value_or(0.0), *seconds);
    }
    return longest;
}

}  // namespace CorvelaneVideo
