// Fills one device buffer at a time from the engine's PcmRing: resampled and re-channelled by
// libswresample, or carried unchanged ("bit-perfect", dithered only where values do not fit),
// with the output volume as a ramp, 24-bit packing and IEC 61937 passthrough. Owned by one
// output; only its render thread calls configure/reserve/render/release while a stream runs.
// setTargetVolume may come from the controlling thread at any time.
#pragma once

#include "sound/output/DeviceFormat.h"
#include "sound/records/PcmRing.h"
#include "sound/records/SourceFormat.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct SwrContext;

namespace Corvelane {

// The outcome of one render; all zero at the start of each call.
struct RenderResult {
    std::uint64_t bytesConsumed = 0;  // bytes taken from the ring
    std::uint64_t framesWritten = 0;  // device frames written
    bool ended = false;               // the stream has played out
    bool underrun = false;
    bool failed = false;
};

// True when DEVICE carries the source's values unchanged.
bool matchesBitPerfect(const SourceFormat& source, const DeviceFormat& device);

class OutputConverter {
public:
    static constexpr std::uint64_t initialDitherState = 0x9E3779B97F4A7C15ULL;

    OutputConverter() = default;
    ~OutputConverter();
    OutputConverter(const OutputConverter&) = delete;
    OutputConverter& operator=(const OutputConverter&) = delete;

    bool configure(const SourceFormat& request, const DeviceFormat& device, bool bitPerfect,
                   std::string& error);
    void reserve(unsigned deviceBufferFrames);
    RenderResult render(PcmRing& ring, bool endOfStream, void* buffer, std::uint64_t frames);
    void release();

    void setTargetVolume(float gain) { targetVolume_.store(gain, std::memory_order_relaxed); }
    float targetVolume() const { return targetVolume_.load(std::memory_order_relaxed); }
    // A stream starts at its volume without a ramp.
    void startAtTargetVolume() { currentVolume_ = targetVolume(); }

    bool ready() const { return ready_; }
    bool bitPerfect() const { return bitPerfect_; }
    bool hasResampler() const { return resampler_ != nullptr; }
    std::uint64_t ditherState() const { return ditherState_; }

private:
    void applyVolume(std::uint64_t framesRead);
    bool writeBitPerfect(void* target, std::uint64_t framesRead);
    void packStaging(void* buffer, std::uint64_t frames) const;
    std::size_t outputFrameBytes() const;  // one frame as the resampler writes it

    SourceFormat request_;
    DeviceFormat device_;
    bool bitPerfect_ = false;
    bool passthrough_ = false;
    bool ready_ = false;
    SwrContext* resampler_ = nullptr;
    int outputSampleFormat_ = 0;  // libswresample's: 1 s16, 2 s32, 3 float, 4 double
    std::uint64_t bytesPerInputFrame_ = 0;
    double headroomFrames_ = 0;
    std::vector<double> input_;
    std::vector<std::int32_t> staging_;
    std::uint64_t ditherState_ = initialDitherState;
    std::atomic<float> targetVolume_{1.0f};
    float currentVolume_ = 1.0f;
};

}  // namespace Corvelane
