// The order of the processing stages on the engine's decode thread: equaliser, crossfeed (two
// channels only), compressor, limiter. Works in place on interleaved doubles; one chain per
// decode thread run, used only on that thread. The stages belong to the engine.
#pragma once

#include <cstdint>
#include <stop_token>

#include "sound/dsp/Compressor.h"
#include "sound/dsp/Crossfeed.h"
#include "sound/dsp/Equalizer.h"
#include "sound/dsp/Limiter.h"
#include "sound/records/AudioFormat.h"

namespace Corvelane {

class ProcessingChain {
public:
    ProcessingChain(Equalizer& equalizer, Crossfeed& crossfeed, Compressor& compressor, Limiter& limiter);

    // FRAMES frames of FORMAT in SAMPLES; returns how many the limiter released to the front of
    // SAMPLES (its look-ahead holds some back).
    std::uint64_t process(double* samples, std::uint64_t frames, const AudioFormat& format);

    // At the end of the stream: silence through the limiter alone, so that the frames its
    // look-ahead still holds come out. BUFFER holds CAPACITY frames; WRITE takes each released
    // run as (samples, frames). Stops early when STOP is requested.
    template <typename Write>
    void playTail(double* buffer, std::uint64_t capacity, const AudioFormat& format, const std::stop_token& stop,
                  const Write& write);

private:
    // The LFE (fourth channel of the 5.1 and 7.1 orders) does not drive the detector.
    static std::int32_t detectorMaskFor(std::uint64_t channels);

    Equalizer& equalizer_;
    Crossfeed& crossfeed_;
    Compressor& compressor_;
    Limiter& limiter_;
    std::uint64_t previousChannels_ = 0;
};

template <typename Write>
void ProcessingChain::playTail(double* buffer, std::uint64_t capacity, const AudioFormat& format,
                               const std::stop_token& stop, const Write& write)
{
    const std::uint64_t channels = format.channels;
    if (format.blockAlign == 0 || capacity == 0 || !limiter_.prepared() || limiter_.frameCounter() == 0)
        return;
    std::uint64_t left = limiter_.latencyFrames();
    while (left > 0 && !stop.stop_requested()) {
        const std::uint64_t frames = left < capacity ? left : capacity;
        for (std::uint64_t i = 0; i < frames * channels; ++i)
            buffer[i] = 0.0;
        const std::uint64_t released = limiter_.process(buffer, frames, channels);
        if (released > 0)
            write(buffer, released);
        left -= frames;
    }
}

}  // namespace Corvelane
