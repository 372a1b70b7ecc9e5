/*
 * Decides whether a stream must be folded, builds the gains for it, applies them to the samples
 * and describes the resulting format. The gain vectors from buildStereoFold also tell foldToStereo
 * the source's channel count.
 */
#include "sound/fold/StereoFold.h"

#include <cstddef>

namespace Corvelane {
namespace {

constexpr double sideGain = 0.7071067811865476;  // -3 dB, so that a side holds half the channels' power

}  // namespace

bool stereoFoldApplies(std::uint32_t channels)
{
    return channels > largestEngineChannels;
}

void buildStereoFold(std::uint32_t channels, std::vector<double>& left, std::vector<double>& right)
{
    left.assign(channels, 0.0);
    right.assign(channels, 0.0);
    // Three channels would give left 0.707, 0, 0.707 and right 0, 0.707, 0.
    for (std::uint32_t channel = 0; channel < channels; ++channel)
        (channel % 2 == 0 ? left : right)[channel] = sideGain;
}

void foldToStereo(double* samples, std::uint64_t frames, const std::vector<double>& left,
                  const std::vector<double>& right)
{
    // RIGHT must be as long as LEFT. Working in place needs at least two channels, or a write
    // would overtake samples not yet read.
    const std::size_t channels = left.size();
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        const double* source = samples + frame * channels;
        double sumLeft = 0.0;
        double sumRight = 0.0;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            sumLeft += source[channel] * left[channel];
            sumRight += source[channel] * right[channel];
        }
        // Frame FRAME's samples are all read before its two are written at or before them.
        samples[2 * frame] = sumLeft;
        samples[2 * frame + 1] = sumRight;
    }
}

AudioFormat enginePcmFormat(std::uint32_t rate, std::uint32_t channels)
{
    AudioFormat format;
    format.sampleRate = rate;
    format.channels = static_cast<std::uint16_t>(stereoFoldApplies(channels) ? 2 : channels);
    format.bitsPerSample = 64;
    // 8191 channels make 65528 bytes, which fits 16 bits; 8192 would make 65536 and wrap to 0,
    // hence the fold.
    format.blockAlign = static_cast<std::uint16_t>(8 * format.channels);
    format.reserved = 0;
    format.bytesPerSecond = format.blockAlign * rate;
    return format;
}

}  // namespace Corvelane
