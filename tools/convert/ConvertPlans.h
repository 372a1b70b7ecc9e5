// The converter's decisions made from the source alone, as pure functions so their tables can be
// checked without encoding: output size, frame rate, bit rates, GOP, colour tags and the sound
// format. Any thread.
#pragma once

#include "media/picture/VideoFrame.h"
#include "tools/convert/ConvertJob.h"

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

namespace CorvelaneVideo {

// No output side may exceed this: larger pictures come only from nonsensical pixel aspects.
constexpr int largestPictureSide = 8192;

struct PictureSize {
    int width = 0;
    int height = 0;
};

// From the display size, limited to MAXHEIGHT (0: none), each side even and at least 16.
PictureSize outputPictureSize(int displayWidth, int displayHeight, int maxHeight);
bool pictureSizeAllowed(PictureSize size);

// The decoder's rate when within (1, 241), else 25, as a rational with terms up to 100000.
AVRational outputFrameRate(double decoderRate);
// Bits per second, clamped to 300000 .. 60000000.
std::int64_t pictureBitRate(AVRational fps, PictureSize size, int videoKbps, int quality);
int pictureGopSize(AVRational fps);

struct ColourTags {
    int primaries = 1;  // AVColorPrimaries
    int transfer = 1;   // AVColorTransferCharacteristic
    int matrix = 1;     // AVColorSpace
};
ColourTags colourTagsFor(const VideoFrame& first);
// PQ, HLG and rotated pictures go through RGB (tone mapping, turning) before NV12.
bool needsRgbPath(const VideoFrame& frame);

struct SoundPlan {
    std::string encoder;  // FFmpeg encoder name
    int channels = 2;
    int sampleRate = 48000;
    std::int64_t bitRate = 0;  // 0: the encoder's own (FLAC)
};
SoundPlan soundPlanFor(ConvertAudioCodec codec, int sourceChannels, int sourceRate, bool stereo,
                       int audioKbps);

// The first of SUPPORTED (ending in AV_SAMPLE_FMT_NONE; may be null), S16 for FLAC and MP3 when
// listed, FLTP without a list.
AVSampleFormat soundSampleFormat(ConvertAudioCodec codec, const AVSampleFormat* supported);

}  // namespace CorvelaneVideo
