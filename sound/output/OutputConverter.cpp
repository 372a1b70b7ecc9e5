/*
 * Moves audio from the ring into a device buffer along one of three paths fixed by configure:
 * encoded bursts copied byte for byte, bit-perfect samples written without a resampler, or samples
 * converted by libswresample. The ring holds interleaved doubles on the last two paths, and the
 * volume is applied to them before conversion. A successful configure must come before reserve and
 * render; reserve sizes the buffers so that render can work within them. After release or a failed
 * configure, render reports failure until the next successful configure.
 */
#include "sound/output/OutputConverter.h"

#include "sound/output/Dither.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>

namespace Corvelane {

namespace {

constexpr char passthroughError[] = "The encoded IEC 61937 stream needs a matching stereo 16-bit Exclusive output.";
constexpr char incompleteError[] = "The audio format is incomplete.";
constexpr char resamplerError[] = "A high-quality WASAPI sample-rate converter could not be initialized.";

// The mask is used only if it has one bit per channel and FFmpeg accepts it; otherwise FFmpeg's
// default layout for the count stands in. The caller releases the result with
// av_channel_layout_uninit.
AVChannelLayout layoutFor(std::uint32_t mask, std::uint16_t channels)
{
    AVChannelLayout layout{};
    if (mask != 0 && std::popcount(mask) == channels &&
        av_channel_layout_from_mask(&layout, mask) == 0)
        return layout;
    av_channel_layout_default(&layout, channels);
    return layout;
}

// Counts container bytes, not valid bits: stereo 24 in 32 takes 8 bytes per frame, packed 24-bit
// stereo takes 6.
std::uint64_t deviceFrameBytes(const DeviceFormat& device)
{
    return static_cast<std::uint64_t>(device.channels) * (device.containerBits / 8);
}

// Dither is needed unless an integer lossless source reaches the device at its own rate and
// with no more valid bits than the device has.
bool wantsDither(const SourceFormat& request, const DeviceFormat& device)
{
    bool valuesFit = request.sampleRate == device.sampleRate && !request.isFloat && request.lossless &&
                     request.validBits <= device.validBits;
    return !device.isFloat && !valuesFit;
}

}  // namespace

// Valid bits must be equal, not merely sufficient, so a 16-bit source on a 24-bit device does not
// match. The container of an integer format is not compared: 24 in 24 and 24 in 32 both match a
// 24-bit source.
bool matchesBitPerfect(const SourceFormat& source, const DeviceFormat& device)
{
    if (!source.lossless || source.sampleRate != device.sampleRate || source.channels != device.channels ||
        source.validBits != device.validBits || source.isFloat != device.isFloat)
        return false;
    if (source.isFloat)
        return source.validBits == 32 && device.containerBits == 32;
    return source.validBits == 16 || source.validBits == 24 || source.validBits == 32;
}

OutputConverter::~OutputConverter()
{
    swr_free(&resampler_);
}

bool OutputConverter::configure(const SourceFormat& request, const DeviceFormat& device, bool bitPerfect,
                                std::string& error)
{
    // swr_free also nulls the pointer, and ready_ is cleared with it, so an early return below
    // cannot leave the previous stream's setup in use.
    swr_free(&resampler_);
    passthrough_ = ready_ = false;
    request_ = request;
    device_ = device;
    bitPerfect_ = bitPerfect;
    passthrough_ = request.passthrough;
    // Ring samples are doubles of 8 bytes, so a stereo frame takes 16 whatever width the source
    // had.
    bytesPerInputFrame_ = static_cast<std::uint64_t>(request.channels) * 8;
    // libswresample has no packed 24-bit format, so 24-bit containers are converted as 32-bit
    // integers and packed afterwards.
    outputSampleFormat_ = device.isFloat ? (device.containerBits == 64 ? AV_SAMPLE_FMT_DBL : AV_SAMPLE_FMT_FLT)
                                         : (device.containerBits > 16 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16);
    error.clear();

    if (passthrough_) {
        // The request describes the encoded source (say 5.1 AC-3); the bursts themselves travel
        // as 16-bit stereo at the source rate, so only the device format is checked.
        if (device.channels != 2 || device.sampleRate == 0 || device.sampleRate != request.sampleRate ||
            device.containerBits != 16 || device.isFloat) {
            error = passthroughError;
            return false;
        }
        ready_ = true;
        return true;
    }
    if (request.channels == 0 || request.sampleRate == 0 || device.channels == 0 || device.sampleRate == 0) {
        error = incompleteError;
        return false;
    }
    // resampler_ stays null on this path, so render has to test bitPerfect_ before each use of it.
    if (bitPerfect) {
        ready_ = true;
        return true;
    }

    AVChannelLayout outLayout = layoutFor(device.channelMask, device.channels);
    AVChannelLayout inLayout{};
    // With equal channel counts both sides get the same layout, so libswresample sees nothing to
    // remix even if the source's mask differs from the device's.
    if (request.channels == device.channels)
        av_channel_layout_copy(&inLayout, &outLayout);
    else
        inLayout = layoutFor(request.channelMask, request.channels);
    int failed = swr_alloc_set_opts2(&resampler_, &outLayout, static_cast<AVSampleFormat>(outputSampleFormat_),
                                     static_cast<int>(device.sampleRate), &inLayout, AV_SAMPLE_FMT_DBL,
                                     static_cast<int>(request.sampleRate), 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&inLayout);
    if (failed == 0 && resampler_) {
        // The options take effect in swr_init, so they are set before it. Or-ing the results keeps
        // an earlier error from being hidden by a later success.
        failed |= av_opt_set_int(resampler_, "filter_size", 256, 0);
        failed |= av_opt_set_int(resampler_, "phase_shift", 12, 0);
        failed |= av_opt_set_int(resampler_, "linear_interp", 1, 0);
        failed |= av_opt_set_double(resampler_, "kaiser_beta", 14.0, 0);
        failed |= av_opt_set_double(resampler_, "cutoff", 0.985, 0);
        failed |= av_opt_set_int(resampler_, "precision", 33, 0);
        if (wantsDither(request, device)) {
            failed |= av_opt_set_int(resampler_, "dither_method", SWR_DITHER_TRIANGULAR, 0);
            // Dither noise is sized for the last bit of a 32-bit sample. With 24 valid bits it is
            // scaled by 2^8 = 256 to reach the last bit the device keeps.
            if (outputSampleFormat_ == AV_SAMPLE_FMT_S32 && device.validBits >= 8 && device.validBits <= 31)
                failed |= av_opt_set_double(resampler_, "dither_scale", std::ldexp(1.0, 32 - device.validBits), 0);
        } else {
            failed |= av_opt_set_int(resampler_, "dither_method", 0, 0);
        }
        if (failed == 0)
            failed = swr_init(resampler_);
    } else {
        // An allocation that reports success but leaves no resampler becomes -1, so the check
        // below catches it.
        failed = failed ? failed : -1;
    }
    if (failed != 0) {
        swr_free(&resampler_);
        error = resamplerError;
        return false;
    }
    ready_ = true;
    // Extra output frames to keep buffered, covering half the 256-tap filter plus 64. At equal
    // rates or when downsampling that is 192; upsampling multiplies it by the rate ratio.
    headroomFrames_ = (256 * 0.5 + 64) *
                      std::max(static_cast<double>(device.sampleRate) / request.sampleRate, 1.0);
    return true;
}

// Call it after configure, which sets the formats and the headroom used here. For 480 device
// frames of stereo at equal rates it reserves 480 + 192 + 64 = 736 input frames, or 1472 doubles.
// Render calls of up to deviceBufferFrames then resize both vectors without allocating.
void OutputConverter::reserve(unsigned deviceBufferFrames)
{
    if (!ready_ || deviceBufferFrames == 0)
        return;
    double inputFrames = std::ceil(static_cast<double>(request_.sampleRate) / device_.sampleRate *
                                   (deviceBufferFrames + headroomFrames_)) + 64;
    input_.reserve(static_cast<std::size_t>(request_.channels * inputFrames));
    staging_.reserve(static_cast<std::size_t>(deviceBufferFrames) * device_.channels);
}

void OutputConverter::release()
{
    swr_free(&resampler_);
    passthrough_ = false;
    ready_ = false;
}

// Ramps linearly from the last gain to the target over the frames read, so that a volume change
// does not click. From 1.0 to 0.5 over 4 frames the gains are 0.875, 0.75, 0.625 and 0.5.
void OutputConverter::applyVolume(std::uint64_t framesRead)
{
    const float target = targetVolume();
    // At a steady gain of 1.0 the samples are not touched, which the bit-perfect path relies on.
    if (target == 1.0f && currentVolume_ == 1.0f)
        return;
    const double from = currentVolume_;
    const double step = framesRead ? (static_cast<double>(target) - from) / static_cast<double>(framesRead) : 0.0;
    const std::size_t channels = request_.channels;
    for (std::uint64_t i = 0; i < framesRead; ++i) {
        // Using i + 1 puts the last frame exactly on the target, where the next buffer's ramp
        // begins.
        const double gain = from + static_cast<double>(i + 1) * step;
        double* frame = input_.data() + i * channels;
        for (std::size_t c = 0; c < channels; ++c)
            frame[c] *= gain;
    }
    currentVolume_ = target;
}

bool OutputConverter::writeBitPerfect(void* target, std::uint64_t framesRead)
{
    const std::uint64_t samples = framesRead * device_.channels;
    if (device_.isFloat) {
        if (device_.containerBits != 32)
            return false;
        auto* out = static_cast<float*>(target);
        for (std::uint64_t i = 0; i < samples; ++i)
            out[i] = static_cast<float>(input_[i]);
        return true;
    }
    if (device_.validBits != 16 && device_.validBits != 24 && device_.validBits != 32)
        return false;
    // Samples still on device codes get no noise. Once the volume has moved them off those codes,
    // 16-bit and 24-bit output is dithered, while 32-bit output is only rounded.
    return quantizeWithTpdf(input_.data(), samples, target, device_.containerBits, device_.validBits,
                            &ditherState_, nullptr);
}

// Measured in the resampler's output format, not the device's: for packed 24-bit stereo this is 8
// bytes, the frame size in staging_.
std::size_t OutputConverter::outputFrameBytes() const
{
    return static_cast<std::size_t>(device_.channels) *
           static_cast<std::size_t>(av_get_bytes_per_sample(static_cast<AVSampleFormat>(outputSampleFormat_)));
}

// Drops the low byte of each 32-bit sample and stores the rest low byte first: 0x12345678 becomes
// 56 34 12.
void OutputConverter::packStaging(void* buffer, std::uint64_t frames) const
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::uint64_t samples = frames * device_.channels;
    for (std::uint64_t i = 0; i < samples; ++i) {
        auto bits = static_cast<std::uint32_t>(staging_[i]);
        out[i * 3] = static_cast<std::uint8_t>(bits >> 8);
        out[i * 3 + 1] = static_cast<std::uint8_t>(bits >> 16);
        out[i * 3 + 2] = static_cast<std::uint8_t>(bits >> 24);
    }
}

RenderResult OutputConverter::render(PcmRing& ring, bool endOfStream, void* buffer, std::uint64_t frames)
{
    RenderResult result;
    if (!ready_ || !buffer || frames == 0) {
        // A null buffer or zero frames gives an empty result; only a converter that is not ready
        // counts as failed.
        result.failed = !ready_;
        return result;
    }
    const std::uint64_t bufferBytes = frames * deviceFrameBytes(device_);
    // Zero bytes are silence in both integer and float formats, so frames that are not written
    // below play as silence.
    std::memset(buffer, 0, bufferBytes);

    if (passthrough_) {
        result.bytesConsumed = ring.read({static_cast<std::uint8_t*>(buffer), bufferBytes});
        result.framesWritten = result.bytesConsumed / deviceFrameBytes(device_);
        // The end is reported together with the last bytes, since nothing is held back on this
        // path.
        if (endOfStream && ring.queuedBytes() == 0)
            result.ended = true;
        else
            result.underrun = result.bytesConsumed < bufferBytes;
        return result;
    }

    // The bit-perfect path writes 24-bit containers itself, so only resampled output goes through
    // staging_.
    const bool useStaging = !device_.isFloat && device_.containerBits == 24 && !bitPerfect_;
    if (useStaging)
        staging_.resize(frames * device_.channels);
    void* target = useStaging ? static_cast<void*>(staging_.data()) : buffer;
    auto* targetBytes = static_cast<std::uint8_t*>(target);
    const int outFrames = static_cast<int>(std::min<std::uint64_t>(frames, INT32_MAX));

    // Rounds down to whole frames, so an incomplete frame stays in the ring and channels cannot
    // slip out of place.
    const std::uint64_t available = ring.queuedBytes() / bytesPerInputFrame_;
    if (available == 0) {
        if (endOfStream && bitPerfect_) {
            result.ended = true;
        } else if (endOfStream) {
            // Null input makes the resampler give up the samples its filter still holds. The end
            // is reported only by a call that gets none, so a tail longer than one buffer plays
            // out over several calls.
            int flushed = swr_convert(resampler_, &targetBytes, outFrames, nullptr, 0);
            if (flushed < 0) {
                result.failed = true;
                return result;
            }
            result.ended = flushed == 0;
            result.framesWritten = static_cast<std::uint64_t>(flushed);
        }
    } else {
        std::uint64_t wanted = frames;
        if (!bitPerfect_) {
            // Counted in device frames: what this buffer needs plus the headroom, less what the
            // resampler already holds. At equal rates a first call for 480 frames takes 672 from
            // the ring; with 192 held, the next takes 480.
            double cover = static_cast<double>(frames) + headroomFrames_ -
                           static_cast<double>(swr_get_delay(resampler_, device_.sampleRate));
            wanted = cover > 0 ? static_cast<std::uint64_t>(std::ceil(request_.sampleRate * cover / device_.sampleRate))
                               : 0;
        }
        const std::uint64_t take = std::min(wanted, available);
        input_.resize(take * request_.channels);
        result.bytesConsumed = ring.read({reinterpret_cast<std::uint8_t*>(input_.data()), take * bytesPerInputFrame_});
        const std::uint64_t framesRead = result.bytesConsumed / bytesPerInputFrame_;
        applyVolume(framesRead);
        if (bitPerfect_) {
            if (!writeBitPerfect(target, framesRead)) {
                result.failed = true;
                return result;
            }
            result.framesWritten = framesRead;
        } else {
            const auto* in = reinterpret_cast<const std::uint8_t*>(input_.data());
            int converted = swr_convert(resampler_, &targetBytes, outFrames, &in, static_cast<int>(framesRead));
            // The tail is drawn here only if the buffer has room left; otherwise the next call
            // finds the ring empty and flushes.
            if (converted >= 0 && converted < outFrames && endOfStream && ring.queuedBytes() == 0) {
                // The last input is in: the filter's tail follows at once, so no silence is
                // played between the stream's last samples and that tail.
                std::uint8_t* rest = targetBytes + static_cast<std::size_t>(converted) * outputFrameBytes();
                int tail = swr_convert(resampler_, &rest, outFrames - converted, nullptr, 0);
                // A negative result from the flush replaces the count, so the check below reports
                // it as a failure.
                converted = tail < 0 ? tail : converted + tail;
            }
            if (converted < 0) {
                result.failed = true;
                return result;
            }
            result.framesWritten = static_cast<std::uint64_t>(converted);
        }
    }
    // Packs just the frames converted, leaving the rest of the device buffer at the zeros set
    // above.
    if (useStaging)
        packStaging(buffer, result.framesWritten);
    // A short buffer after the end of the stream is expected, so it does not count as an underrun.
    result.underrun = !endOfStream && result.framesWritten < frames;
    return result;
}

}  // namespace Corvelane
