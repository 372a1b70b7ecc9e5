/*
 * Opens, stops and closes the engine's track and answers the position, length and failure queries.
 * Opening first runs stop, so the output and the decode thread are quiet before a decoder is
 * touched; it then publishes the clock, trims and prepares the stages, and leaves playback to a
 * later start. Opening and closing both copy the decoder's figures into atomics for the read-outs.
 * The flag runActive_ separates a stop asked for here from a stream that ended by itself.
 */
#include "sound/engine/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text/Paths.h"
#include "sound/cue/AudioSource.h"
#include "sound/dsp/TimeStretcher.h"
#include "sound/log/EngineLog.h"
#include "sound/registry/BackendRegistry.h"

namespace Corvelane {
namespace {

constexpr std::size_t standardCompressorPreset = 1;

}  // namespace

AudioEngine::AudioEngine(std::unique_ptr<IAudioBackend> output)
    : output_(std::move(output)), ring_(PcmRing::minimumCapacity)
{
    compressor.setSettings(compressorPresetSettings(standardCompressorPreset));
    // The preset is loaded, but the stage stays off until it is enabled from outside.
    compressor.enabled = false;
}

AudioEngine::~AudioEngine()
{
    // Joins the decode thread first, so no decoder is closed while that thread still reads from
    // it.
    stop();
    for (AudioFileDecoder& each : decoders)
        each.close();
    // The output stops before this, so nothing files a status under the key afterwards.
    BackendRegistry::instance().clear(&outputFormat_);
}

bool AudioEngine::open(const std::filesystem::path& path, std::string& error)
{
    stop();
    notice_.clear();
    autoDirectGaveUp_ = false;
    dsdPolicyChanged_ = false;
    for (AudioFileDecoder& each : decoders) {
        each.setDsdOutputPolicy(dsdPolicy44_, dsdPolicy48_);
        each.setPassthroughAllowed(passthroughAllowed_.load());
    }
    const bool opened = openAudioSource(decoder(), path, error);
    passthroughActive_.store(decoder().isPassthrough());
    // Runs for a failed open too, so the clock describes what the decoder now holds instead of the
    // previous track.
    publishClock();
    if (!opened) {
        path_.clear();
        EngineLog::instance().warn("open", "Cannot open " + platform::pathToUtf8(path) + ": " + error);
        return false;
    }
    path_ = path;
    logOpened();
    applyAutoTrim();
    prepareStages();
    startFrame_.store(0);
    repositioned_ = false;
    storeState(engineState_, EngineState::Stopped);
    updateOutputGain();
    return true;
}

void AudioEngine::logOpened()
{
    const AudioFileDecoder& d = decoder();
    const AudioFormat& format = d.format();
    const std::string bits = d.sourceBits() != 0 ? std::to_string(d.sourceBits()) + "-bit" : "lossy";
    const double seconds =
        format.sampleRate != 0 ? static_cast<double>(d.lengthFrames()) / format.sampleRate : 0.0;
    // "%.0f" prints no decimal separator, so the locale cannot change this line.
    char line[256];
    std::snprintf(line, sizeof line, "%s | %s, %u Hz, %s, %u ch, %.0f s, %llu kb/s",
                  platform::pathToUtf8(path_).c_str(), d.codecName().c_str(), format.sampleRate,
                  bits.c_str(), static_cast<unsigned>(format.channels), seconds,
                  static_cast<unsigned long long>(d.bitRate() / 1000));
    EngineLog::instance().info("open", line);
}

void AudioEngine::prepareStages()
{
    const AudioFormat& format = decoder().format();
    crossfeed.prepare(format.sampleRate, format.channels);
    limiter.prepare(format.sampleRate, format.channels);
}

void AudioEngine::publishClock()
{
    const AudioFileDecoder& d = decoder();
    clockBlockAlign_.store(d.format().blockAlign);
    clockLength_.store(d.lengthFrames());
    clockUnstretched_.store(d.isDsd() || d.isPassthrough());
}

void AudioEngine::stop()
{
    // Cleared before the output stops, so outputFailed cannot take the Stopped state of a
    // deliberate stop for a failure.
    runActive_.store(false);
    output_->stop();
    // The writer has to be gone before the ring is cleared, or it could put old bytes back in.
    joinDecodeThread();
    ring_.clear();
    BackendRegistry::instance().eraseStatus(&outputFormat_);
    endOfStream_.store(false);
    storeState(engineState_, EngineState::Stopped);
    startFrame_.store(0);
    repositioned_ = false;
}

void AudioEngine::close()
{
    stop();
    for (AudioFileDecoder& each : decoders)
        each.close();
    path_.clear();
    publishClock();
    {
        // A scan of the old track that comes back later finds no key to match; the gain returns
        // to 1 without a log line.
        std::lock_guard lock(autoTrimMutex_);
        autoTrimKey_.clear();
        autoTrimPeak_ = -1.0;
        applyPeakTrim();
    }
    updateOutputGain();
}

EngineState AudioEngine::state() const
{
    return loadState(engineState_);
}

// Converts the output's consumed bytes to frames and caps them by what was left to play. With
// start 48000, length 480000 and stretching at speed 0.5, 432000 frames remain and 864000 are
// playable, so the result stops at 912000.
std::uint64_t AudioEngine::positionFrames() const
{
    const std::uint64_t blockAlign = clockBlockAlign_.load();
    const std::uint64_t consumed = blockAlign != 0 ? output_->bytesConsumed() / blockAlign : 0;
    const std::uint64_t start = startFrame_.load();
    const std::uint64_t length = clockLength_.load();
    if (length == 0)
        return start + consumed;
    // The output plays stretched frames: at half speed the rest of the track lasts twice as long.
    const std::uint64_t remaining = length > start ? length - start : 0;
    const double speed = decoder().speed();
    const bool stretched = !clockUnstretched_.load() && !TimeStretcher::passesThrough(speed);
    const std::uint64_t playable =
        stretched ? static_cast<std::uint64_t>(std::llround(static_cast<double>(remaining) / speed)) : remaining;
    return start + std::min(consumed, playable);
}

std::uint64_t AudioEngine::lengthFrames() const
{
    return clockLength_.load();
}

const AudioFormat& AudioEngine::format() const
{
    return decoder().format();
}

bool AudioEngine::outputFailed() const
{
    if (!runActive_.load() || state() != EngineState::Stopped)
        return false;
    // An empty ring alone may only mean that decoding fell behind, and the end flag alone that
    // bytes are still waiting, so a stream counts as played out only with both.
    const bool playedOut = endOfStream_.load(std::memory_order_acquire) && ring_.queuedBytes() == 0;
    return !playedOut;
}

std::string AudioEngine::outputError() const
{
    if (!runActive_.load())
        return {};
    const std::int64_t since = runStartTime_.load();
    const std::vector<EngineLog::Entry> entries = EngineLog::instance().entries();
    // Walks back from the newest entry and stops at the first one older than this run, so an
    // earlier run's error is not returned; this relies on the entries being in time order.
    for (auto entry = entries.rbegin(); entry != entries.rend() && entry->time >= since; ++entry)
        if (entry->level == EngineLog::Error && entry->component == "device")
            return entry->message;
    return {};
}

}  // namespace Corvelane
