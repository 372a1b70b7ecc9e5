/*
 * Derives the converter's output settings from source values by plain arithmetic, without state. A
 * size from outputPictureSize has to pass pictureSizeAllowed before use, because sides that are
 * too large are capped, not refused. Bit rate and GOP length both follow from the frame rate, and
 * the colour tags depend on whether the picture takes the RGB path.
 */
#include "tools/convert/ConvertPlans.h"

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

namespace {

int evenAndAtLeast16(int side)
{
    // Clearing the lowest bit rounds odd sides down, so 1081 becomes 1080.
    return std::max(side & ~1, 16);
}

}  // namespace

PictureSize outputPictureSize(int displayWidth, int displayHeight, int maxHeight)
{
    double w = displayWidth;
    int h = displayHeight;
    if (maxHeight > 0 && h > maxHeight) {
        // Uses the source height, so it must come before h is replaced: 3840 by 1600 limited to
        // 1080 gives a width of 2592.
        w = std::round(static_cast<double>(maxHeight) * w / h);
        h = maxHeight;
    }
    // Sides beyond any encoder's reach are kept apart here, before they could wrap in an int.
    const int width = w > largestPictureSide * 2.0 ? largestPictureSide * 2 : static_cast<int>(w);
    // The cap of 16384 is still above largestPictureSide, so pictureSizeAllowed refuses such a
    // size.
    return {evenAndAtLeast16(width), evenAndAtLeast16(std::min(h, largestPictureSide * 2))};
}

bool pictureSizeAllowed(PictureSize size)
{
    return size.width <= largestPictureSide && size.height <= largestPictureSide;
}

AVRational outputFrameRate(double decoderRate)
{
    // NaN fails both comparisons and so becomes 25 as well.
    const double rate = decoderRate > 1.0 && decoderRate < 241.0 ? decoderRate : 25.0;
    const AVRational fps = av_d2q(rate, 100000);
    if (fps.num <= 0 || fps.den <= 0)
        return {25, 1};
    return fps;
}

std::int64_t pictureBitRate(AVRational fps, PictureSize size, int videoKbps, int quality)
{
    double bits = 0.0;
    if (videoKbps > 0) {
        bits = videoKbps * 1000.0;
    } else {
        const double factor = quality <= 0 ? 0.05 : quality == 1 ? 0.08 : 0.12;
        // 1920 by 1080 at 25 pictures a second and medium quality gives about 4.15 Mbit/s.
        bits = std::trunc(av_q2d(fps) * size.width * size.height * factor);
    }
    // Clamping while still a double keeps the conversion to an integer in range. It also covers a
    // requested rate: 100 kbit/s is raised to 300.
    return static_cast<std::int64_t>(std::clamp(bits, 300000.0, 60000000.0));
}

int pictureGopSize(AVRational fps)
{
    // Two seconds of pictures: 48 at 23.976, 50 at 25.
    return std::max(1, static_cast<int>(std::lround(2.0 * av_q2d(fps))));
}

bool needsRgbPath(const VideoFrame& frame)
{
    return frame.transfer == VideoFrame::TransferPq || frame.transfer == VideoFrame::TransferHlg ||
           frame.rotation != 0;
}

ColourTags colourTagsFor(const VideoFrame& first)
{
    // Tested before the matrix, so a rotated BT.601 picture gets the tags of the RGB path's
    // output, not those of its source.
    if (needsRgbPath(first))
        return {1, 1, 1};
    if (first.matrix == VideoFrame::MatrixBt601)
        return {6, 6, 6};
    if (first.matrix == VideoFrame::MatrixBt2020)
        return {9, 14, 9};
    return {1, 1, 1};
}

SoundPlan soundPlanFor(ConvertAudioCodec codec, int sourceChannels, int sourceRate, bool stereo,
                       int audioKbps)
{
    SoundPlan plan;
    switch (codec) {
    case ConvertAudioCodec::Flac: plan.encoder = "flac"; break;
    case ConvertAudioCodec::Ac3: plan.encoder = "ac3"; break;
    case ConvertAudioCodec::Mp3: plan.encoder = "mp3_mf"; break;
    default: plan.encoder = "aac"; break;
    }
    const int n = std::max(sourceChannels, 1);
    const bool mp3 = codec == ConvertAudioCodec::Mp3;
    plan.channels = stereo || mp3 ? std::min(n, 2) : std::min(n, 6);
    plan.sampleRate = sourceRate == 44100 ? 44100 : 48000;
    if (codec != ConvertAudioCodec::Flac) {
        // The rate is meant per stereo pair and doubles above two channels: 192 becomes 384 for
        // six.
        const int kbps = plan.channels > 2 ? audioKbps * 2 : audioKbps;
        plan.bitRate = static_cast<std::int64_t>(std::max(kbps, 64)) * 1000;
    }
    return plan;
}

AVSampleFormat soundSampleFormat(ConvertAudioCodec codec, const AVSampleFormat* supported)
{
    if (!supported || supported[0] == AV_SAMPLE_FMT_NONE)
        return AV_SAMPLE_FMT_FLTP;
    if (codec == ConvertAudioCodec::Flac || codec == ConvertAudioCodec::Mp3) {
        for (const AVSampleFormat* format = supported; *format != AV_SAMPLE_FMT_NONE; ++format) {
            if (*format == AV_SAMPLE_FMT_S16)
                return AV_SAMPLE_FMT_S16;
        }
    }
    return supported[0];
}

}  // namespace CorvelaneVideo
