// What the engine does after an output start: when the output refused the stream, the DSD rate
// steps and the PCM reopen of refused IEC 61937; when it runs, the AutoDirect check for DSD,
// the bit-perfect verdict and the status line. All on the thread that called startPlayback,
// with the decode thread joined wherever a decoder is reopened.
#include "platform/text/Paths.h"
#include "sound/dsd/DsdRate.h"
#include "sound/engine/AudioEngine.h"
#include "sound/log/EngineLog.h"
#include "sound/log/FixedText.h"

namespace Corvelane {
namespace {

// The steps start at 1 and double, so a file is tried at 1, 2 and 4 and then no further.
constexpr std::uint32_t lowestDsdRateStep = 4;
constexpr std::size_t longestStatusLine = 639;

const char* onOff(bool on)
{
    return on ? "ON" : "off";
}

std::string kilohertz(std::uint32_t rate)
{
    return fixedText(rate / 1000.0, 1);
}

}  // namespace

// Doubles the step of the current file's rate family, gives both steps to the decoders and reopens
// the source. The other family keeps its step. The decode thread must already be joined, because
// the reopen works on the decoder it reads from.
bool AudioEngine::applyDsdFallback(std::string& error)
{
    AudioFileDecoder& d = decoder();
    const bool family44 = isDsd44Family(d.dsdRate());
    // Read before the reopen replaces the format, since the notice names both rates.
    const std::uint32_t oldRate = d.format().sampleRate;
    (family44 ? dsdPolicy44_ : dsdPolicy48_) *= 2;
    for (AudioFileDecoder& each : decoders)
        each.setDsdOutputPolicy(dsdPolicy44_, dsdPolicy48_);
    // The position is carried over as time: start frame 705600 at 352800 Hz is 2 s, which becomes
    // frame 352800 if the new rate is 176400 Hz.
    if (!reopenAtPosition(error))
        return false;
    // A second step adds its sentence to that of the first.
    if (!notice_.empty())
        notice_ += ' ';
    notice_ += "The device does not take " + kilohertz(oldRate) + " kHz in WASAPI Exclusive; this DSD is played as PCM at "
               + kilohertz(d.format().sampleRate) + " kHz.";
    EngineLog::instance().warn("play", notice_);
    return true;
}

// The output did not start; ERROR holds its message.
bool AudioEngine::startFailed(std::string& error)
{
    AudioFileDecoder& d = decoder();
    if (d.isDsd()) {
        const std::uint32_t policy = isDsd44Family(d.dsdRate()) ? dsdPolicy44_ : dsdPolicy48_;
        // The state is Stopped here, so startPlayback makes a full start and comes back to this
        // function if the output refuses again. The doubled step ends that recursion after two
        // retries.
        if (policy < lowestDsdRateStep)
            return applyDsdFallback(error) && startPlayback(error);
        if (outputMode_.load() == OutputMode::Exclusive)
            EngineLog::instance().warn("play", "This DSD file is not accepted by the device in WASAPI Exclusive, neither as "
                                               "DoP nor as PCM; a different output mode is offered.");
    }
    if (!passthroughActive_.load())
        return false;
    // Just the decoders are told; passthroughAllowed_ keeps the caller's setting.
    for (AudioFileDecoder& each : decoders)
        each.setPassthroughAllowed(false);
    // A separate string keeps the output's own message in ERROR, so that a failed reopen is
    // appended to it.
    std::string message;
    if (!reopenAtPosition(message)) {
        error += " The PCM fallback could not be opened: " + message;
        return false;
    }
    // The source has just been reopened, so restartAt need not do it again for a change still
    // pending.
    passthroughChanged_.store(false);
    // With this flag down, a second refusal ends at the check above instead of looping, and
    // updateOutputGain applies the user's volume again.
    passthroughActive_.store(false);
    EngineLog::instance().warn("play", "The output device refused IEC 61937; audio is decoded and sent as PCM.");
    return startPlayback(error);
}

// The output runs.
bool AudioEngine::started(std::string& error)
{
    AudioFileDecoder& d = decoder();
    // Once autoDirectGaveUp_ is set, a start through the mixer is accepted as it is. Choosing a
    // device or an output mode clears the flag.
    if (d.isDsd() && outputMode_.load() == OutputMode::AutoDirect && !autoDirectGaveUp_) {
        const OutputStatus status = output_->status();
        if (status.valid && status.actualMode == OutputMode::Shared) {
            // AutoDirect fell back to the mixer: try Exclusive again at a lower PCM rate first.
            runActive_.store(false);
            output_->stop();
            // The decode thread uses the same decoder, so it has to end before the seek below.
            joinDecodeThread();
            // startPlayback returns at once while the state is Starting or Playing; without this
            // store the retry would do nothing.
            storeState(engineState_, EngineState::Stopped);
            std::string seekError;
            repositioned_ = d.seek(startFrame_.load(), seekError);
            const std::uint32_t policy = isDsd44Family(d.dsdRate()) ? dsdPolicy44_ : dsdPolicy48_;
            // If the output stays Shared, steps 1, 2 and 4 are each started, and the fourth start
            // is the one that keeps the mixer.
            if (policy >= lowestDsdRateStep) {
                autoDirectGaveUp_ = true;
                // Back at step 1, with dsdPolicyChanged_ set, so the full start below reopens the
                // source at the start frame.
                resetDsdPolicy();
                notice_ = "The device takes this DSD in no form in WASAPI Exclusive; it is played through the Windows mixer.";
                EngineLog::instance().warn("play", notice_);
                return startPlayback(error);
            }
            return applyDsdFallback(error) && startPlayback(error);
        }
    }
    logStatusLine();
    return true;
}

// Completes the output's own report with the requested mode and two verdicts that need the
// engine's settings. It changes nothing in the engine.
OutputStatus AudioEngine::outputStatus() const
{
    OutputStatus status = output_->status();
    status.requestedMode = outputMode_.load();
    const bool passthrough = status.request.passthrough;
    const bool muted = muted_.load();
    const float volume = volume_.load();
    const double trim = autoTrimGain_.load();
    // The exact comparisons with 1.0 hold because setVolume clamps to 1.0 and a track without trim
    // stores exactly 1.0. A limiter that is switched on counts even when it lowers nothing.
    status.processingActive = !passthrough
                              && (muted || volume != 1.0f || equalizer.enabled() || crossfeed.isActive()
                                  || compressor.enabled.load() || compressor.active() || trim != 1.0
                                  || limiter.enabled.load());
    const SourceFormat& request = status.request;
    const BackendStatus& device = status.backend;
    // PCM must come from a lossless source that is not DSD and keep its sample type: 24 valid bits
    // on a device running 16 is not bit-perfect. Passthrough skips these tests and those of volume
    // and mute, since updateOutputGain then hands the output 1.0.
    const bool bitPerfect =
        status.valid && status.actualMode == OutputMode::Exclusive && device.sampleRate == request.sampleRate
        && device.channels == request.channels
        && (passthrough || (device.validBits == request.validBits && device.isFloat == request.isFloat))
        && (passthrough || (request.lossless && request.dsdRate == 0)) && !status.srcActive
        && !status.windowsMixerActive && !status.processingActive
        && (passthrough || (volume == 1.0f && trim == 1.0 && !muted));
    status.bitPerfect = bitPerfect;
    // Both fields carry the engine's verdict, so it also replaces whatever the backend reported.
    status.backend.bitPerfect = bitPerfect;
    return status;
}

void AudioEngine::logStatusLine()
{
    const OutputStatus status = outputStatus();
    std::string line = platform::pathToUtf8(path_);
    line += " | ";
    line += status.actualMode == OutputMode::Exclusive ? "Exclusive" : "Shared";
    line += " mode on \"" + output_->deviceName() + "\", output ";
    line += status.valid ? status.backend.actualFormat : "?";
    line += " | SRC ";
    line += onOff(status.srcActive);
    line += ", Windows mixer ";
    line += onOff(status.windowsMixerActive);
    line += ", bit-perfect ";
    line += status.bitPerfect ? "yes" : "no";
    line += " | EQ ";
    line += onOff(equalizer.enabled());
    line += ", limiter ";
    line += onOff(limiter.enabled.load());
    line += ", crossfeed ";
    // This is the switch as last set, whereas processingActive asks crossfeed.isActive().
    line += onOff(crossfeedShown_.load());
    // The engine applies no ReplayGain and does no crossfade.
    line += ", ReplayGain off (" + fixedText(0.0, 1) + " dB), crossfade 0 s, volume ";
    line += fixedText(static_cast<double>(volume_.load()) * 100.0, 0) + "%";
    if (muted_.load())
        line += ", MUTED";
    // The path comes first, so a very long one costs the end of the line, such as the volume and
    // the mute mark.
    if (line.size() > longestStatusLine)
        line.resize(longestStatusLine);
    EngineLog::instance().info("play", std::move(line));
}

}  // namespace Corvelane
