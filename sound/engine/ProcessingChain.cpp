/*
 * Passes each decoded block through the stages in place and returns the limiter's frame count,
 * which is what the decode loop may write to the ring.
 */
#include "sound/engine/ProcessingChain.h"

namespace Corvelane {

ProcessingChain::ProcessingChain(Equalizer& equalizer, Crossfeed& crossfeed, Compressor& compressor, Limiter& limiter)
    : equalizer_(equalizer), crossfeed_(crossfeed), compressor_(compressor), limiter_(limiter)
{
}

std::int32_t ProcessingChain::detectorMaskFor(std::uint64_t channels)
{
    // In two's complement -9 has every bit set except bit 3, the fourth channel.
    constexpr std::int32_t allButFourth = -9;
    constexpr std::int32_t all = -1;
    return channels == 6 || channels == 8 ? allButFourth : all;
}

std::uint64_t ProcessingChain::process(double* samples, std::uint64_t frames, const AudioFormat& format)
{
    const std::uint64_t channels = format.channels;
    const double rate = format.sampleRate;
    equalizer_.process(samples, frames, channels, rate);
    if (channels == 2 && frames != 0)
        crossfeed_.process(samples, static_cast<std::int32_t>(frames));
    // The count starts at 0, so the first block sets the mask before the compressor runs.
    if (channels != previousChannels_) {
        compressor_.detectorChannelMask = detectorMaskFor(channels);
        previousChannels_ = channels;
    }
    compressor_.process(samples, frames, channels, rate);
    return limiter_.process(samples, frames, channels);
}

}  // namespace Corvelane
