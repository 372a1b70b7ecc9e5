#include "sound/decoder/AudioFileDecoder.h"

#include <algorithm>

#include "sound/decoder/detail/DecoderImpl.h"
#include "sound/decoder/detail/Operations.h"
#include "sound/decoder/detail/Seams.h"

namespace Corvelane {

using detail::closeStream;

std::int64_t AudioFileDecoder::Impl::startTime() const
{
    const std::int64_t start = stream()->start_time;
    return start == AV_NOPTS_VALUE ? 0 : start;
}

std::int64_t AudioFileDecoder::Impl::frameOfTimestamp(std::int64_t timestamp) const
{
    const AVRational frames{1, static_cast<int>(sourceRate)};
    // The first block holds the pre-skip exactly; later ones are placed by their rounded times.
    if (preSkipFrames > 0 && timestamp == startTime())
        return -preSkipFrames;
    const std::int64_t origin = startTime() + av_rescale_q(preSkipFrames, frames, stream()->time_base);
    return av_rescale_q(timestamp - origin, stream()->time_base, frames);
}

AudioFileDecoder::AudioFileDecoder() : impl_(std::make_unique<Impl>()) {}

AudioFileDecoder::~AudioFileDecoder()
{
    close();
}

bool AudioFileDecoder::open(const std::filesystem::path& path, std::string& error)
{
    close();
    error.clear();
    if (!detail::openStream(*impl_, path, error)) {
        close();
        return false;
    }
    return true;
}

void AudioFileDecoder::close()
{
    closeStream(*impl_);
}

namespace {

bool makeBlock(AudioFileDecoder::Impl& d, std::string& error)
{
    if (d.isDsd)
        return detail::decodeDsd(d, error);
    if (d.passthrough)
        return detail::readPassthrough(d, error);
    return detail::decodePcm(d, error);
}

// The next block, cut at the end of the track. A track range counts the file's own frames,
// before the stretcher changes their number, so a track neither ends early when slowed down nor
// runs into the next one when sped up.
bool makeTrackBlock(AudioFileDecoder::Impl& d, std::string& error)
{
    if (!d.hasTrackRange)
        return makeBlock(d, error);
    if (d.trackDelivered >= d.trackLength || !makeBlock(d, error))
        return false;
    // Before the fold a frame still holds every channel of the file.
    const std::uint64_t blockAlign = d.foldActive ? std::uint64_t{8} * d.channels : d.format.blockAlign;
    if (blockAlign == 0)
        return true;
    const std::uint64_t frames = std::min(d.output.size() / blockAlign, d.trackLength - d.trackDelivered);
    d.output.setSize(frames * blockAlign);
    d.trackDelivered += frames;
    return true;
}

}  // namespace

std::uint64_t AudioFileDecoder::read(std::uint8_t* destination, std::uint64_t size)
{
    Impl& d = *impl_;
    if (d.input == nullptr || size == 0)
        return 0;
    if (d.passthroughLost) {
        d.lastError = d.passthroughLostError;
        return 0;
    }
    if (!d.lastError.empty())
        return 0;  // a failed stream stays failed until a seek or rewind
    std::uint64_t written = 0;
    while (written < size) {
        if (d.output.exhausted()) {
            std::string error;
            if (!makeTrackBlock(d, error)) {
                d.lastError = error;
                // At the end of the stream the stretcher still holds its last window.
                if (error.empty() && !d.passthrough && detail::finishSpeed(d))
                    continue;
                break;
            }
            if (!d.passthrough) {
                if (d.foldActive)
                    detail::foldToStereo(d);
                detail::applySpeed(d);
            }
            continue;
        }
        written += d.output.take(destination + written, size - written);
    }
    return written;
}

void AudioFileDecoder::setStreamIndex(int index)
{
    impl_->requestedStream = index;
}

void AudioFileDecoder::setDsdOutputPolicy(std::uint32_t policy44, std::uint32_t policy48)
{
    auto divisor = [](std::uint32_t value) { return value == 2 || value == 4 ? value : 1u; };
    impl_->dsdPolicy44 = divisor(policy44);
    impl_->dsdPolicy48 = divisor(policy48);
}

void AudioFileDecoder::setPassthroughAllowed(bool allowed)
{
    impl_->passthroughAllowed = allowed;
}

void AudioFileDecoder::setSpeed(double speed)
{
    impl_->speed.store(std::clamp(speed, 0.25, 4.0), std::memory_order_relaxed);
}

const AudioFormat& AudioFileDecoder::format() const
{
    return impl_->format;
}

std::uint64_t AudioFileDecoder::lengthFrames() const
{
    return impl_->lengthFrames;
}

bool AudioFileDecoder::isDsd() const
{
    return impl_->isDsd;
}

bool AudioFileDecoder::isPassthrough() const
{
    return impl_->passthrough;
}

std::uint32_t AudioFileDecoder::dsdRate() const
{
    return impl_->dsdRate;
}

const std::string& AudioFileDecoder::lastError() const
{
    return impl_->lastError;
}

std::uint64_t AudioFileDecoder::decodeErrorCount() const
{
    return impl_->decodeErrorCount;
}

std::uint16_t AudioFileDecoder::sourceBits() const
{
    return impl_->lossless || impl_->isDsd ? impl_->validBits : 0;
}

std::int64_t AudioFileDecoder::bitRate() const
{
    return impl_->bitRate;
}

const std::string& AudioFileDecoder::codecName() const
{
    return impl_->codecName;
}

double AudioFileDecoder::speed() const
{
    return impl_->speed.load(std::memory_order_relaxed);
}

}  // namespace Corvelane
