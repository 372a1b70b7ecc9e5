// The stage as it stood before it was made faster, kept as the oracle for bit-identical output.
// The equaliser stage: up to twelve filter sections in series on up to eight channels, then a
// pre-gain. setState/state/enabled may be called from any thread (the state is an immutable
// shared EqState, swapped whole); process belongs to the engine's decode thread.
#pragma once

#include "sound/dsp/Biquad.h"
#include "sound/dsp/EqState.h"
#include "sound/dsp/SharedSnapshot.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace CorvelaneTest {

using namespace Corvelane;

class ReferenceEqualizer {
public:
    static constexpr std::size_t maxChannels = 8;

    ReferenceEqualizer();

    void setState(const EqState& state);
    EqState state() const;
    bool enabled() const;

    // In place on interleaved samples; the block uses the state published when it starts.
    void process(double* samples, std::uint64_t frames, std::uint64_t channels, double sampleRate);

private:
    struct Memory {
        double m1 = 0.0;
        double m2 = 0.0;
    };
    using ChannelMemories = std::array<Memory, EqState::bandCount>;

    static bool isFlat(const EqState& state);
    void clearMemories();
    void filterBlock(double* samples, std::uint64_t frames, std::uint64_t channels, std::size_t n,
                     double target, double sampleRate, const EqState& state);
    // The fully-on block without a non-finite sample, section by section.
    void filterSettled(double* samples, std::uint64_t frames, std::uint64_t channels,
                       std::size_t n, const std::size_t* bands, std::size_t bandCount,
                       double preGain);
    // Frame by frame, with the on/off crossfade and non-finite input.
    void filterGliding(double* samples, std::uint64_t frames, std::uint64_t channels,
                       std::size_t n, double target, double sampleRate, const std::size_t* bands,
                       std::size_t bandCount, double preGain);

    SharedSnapshot<EqState> published_;
    std::array<BiquadCoefficients, EqState::bandCount> coefficients_{};
    std::array<ChannelMemories, maxChannels> memories_{};
    std::uint64_t channels_ = 0;
    double sampleRate_ = 0.0;
    double mix_ = 0.0;
    bool running_ = false;
};

}  // namespace CorvelaneTest
