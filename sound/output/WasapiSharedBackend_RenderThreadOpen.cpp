// The render thread's first half: COM and MMCSS, the endpoint, the audio client, the choice of
// the stream format (exclusive candidates, passthrough, the shared mix format), the status and
// diagnostics, and the preparation of the stream up to its one start report.
#include "platform/audio/Com.h"
#include "platform/threads/WinThreads.h"
#include "platform/text/Unicode.h"
#include "sound/log/EngineLog.h"
#include "sound/output/ExclusiveFormats.h"
#include "sound/output/HresultMessage.h"
#include "sound/output/detail/EndpointText.h"
#include "sound/output/detail/RenderStream.h"
#include "sound/records/DeviceInUse.h"
#include "sound/registry/Diagnostics.h"
#include "sound/registry/WaveFormatText.h"

#include <cstring>
#include <optional>

namespace Corvelane {

using detail::RenderStream;
using namespace win;

namespace {

constexpr char refusedNoFormat[] = "The endpoint rejected the requested native format in WASAPI Exclusive.";
constexpr char refusedInUse[] =
    "The audio device is in use by another program in exclusive mode. Close that program, or switch the "
    "output mode to Shared, and try again.";
// Ties the wording to the check in DeviceInUse.h: rephrasing the message so that saysDeviceInUse
// no longer recognises it stops the build.
static_assert(saysDeviceInUse(refusedInUse));
constexpr char refusedSwitchedOff[] =
    "Exclusive mode is switched off for this device in Windows. Turn on \"Allow applications to take "
    "exclusive control of this device\" in its Sound properties, or use Shared mode.";
constexpr char mixFormatContext[] = "The Windows audio mix format could not be read.";
constexpr int classNotRegisteredAttempts = 4;

// Calls CREATE up to four times, 30 ms apart, while the class is not registered yet (the audio
// service may still be starting).
template <typename Create>
HRESULT withClassRetry(Create create)
{
    HRESULT hr = S_OK;
    for (int attempt = 0; attempt < classNotRegisteredAttempts; ++attempt) {
        // No wait before the first attempt, so four attempts sleep at most three times, 90 ms in
        // all. An answer other than REGDB_E_CLASSNOTREG, good or bad, ends the loop at once.
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        hr = create();
        if (hr != REGDB_E_CLASSNOTREG)
            break;
    }
    return hr;
}

// Fills stream.client with a new, uninitialised client. Callers that replace a client reset the
// old one first, so the pointer is empty when it is passed as the output.
HRESULT activateClient(RenderStream& stream)
{
    return withClassRetry([&] {
        return stream.device->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, stream.client.putVoid());
    });
}

// The format asked for, built from the request.
WAVEFORMATEXTENSIBLE requestedWaveFormat(const SourceFormat& request)
{
    // Zeroed, so the two plain forms that return early leave cbSize at 0 and announce no
    // extension.
    WAVEFORMATEXTENSIBLE format{};
    WAVEFORMATEX& head = format.Format;
    head.nChannels = request.channels;
    head.nSamplesPerSec = request.sampleRate;
    if (request.passthrough) {
        // An IEC 61937 stream travels as if it were 16-bit stereo, whatever channel count the
        // request names: 4 bytes a frame, so 48000 Hz gives 192000 bytes a second.
        head.wFormatTag = request.iecFormatTag;
        head.nChannels = 2;
        head.wBitsPerSample = 16;
        head.nBlockAlign = 4;
        head.nAvgBytesPerSec = request.sampleRate * 4;
        return format;
    }
    const std::uint16_t b = request.validBits == 0 ? 16 : request.validBits;
    // Chooses the width of one stored sample: doubles take 64 bits and other floats 32; integers
    // of up to 16 bits take 16. 24-bit samples stay packed in 24 only if the source itself is
    // packed that way, otherwise they are carried in 32 with 24 valid bits.
    std::uint16_t container = request.isFloat ? (b >= 64 ? 64 : 32)
                              : (request.containerBits == 24 && b == 24) ? 24
                              : b <= 16                                  ? 16
                                                                         : 32;
    head.wBitsPerSample = container;
    // Packed 24-bit stereo gives 2 * 24 / 8 = 6 bytes a frame, and 288000 bytes a second at 48000
    // Hz.
    head.nBlockAlign = static_cast<WORD>(request.channels * container / 8);
    head.nAvgBytesPerSec = head.nBlockAlign * request.sampleRate;
    // Only 16-bit integer mono or stereo passes this test, because b must equal a container that
    // is never below 16. A 12-bit source fails it and is described as extensible, with 12 valid
    // bits in 16.
    if (request.channels <= 2 && !request.isFloat && b == container && b <= 16) {
        head.wFormatTag = WAVE_FORMAT_PCM;
        return format;
    }
    head.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    head.cbSize = WAVEFORMATEXTENSIBLE_EXTRA;
    format.Samples.wValidBitsPerSample = b;
    // A mask of 0 means that the source names no speaker layout; the usual one for the channel
    // count is used then.
    format.dwChannelMask = request.channelMask ? request.channelMask : defaultChannelMask(request.channels);
    format.SubFormat = request.isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    return format;
}

// The tag alone is not enough: the mask and the subformat lie behind the basic header, and cbSize
// tells whether they are there.
bool carriesExtension(const WAVEFORMATEX& format)
{
    return format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= WAVEFORMATEXTENSIBLE_EXTRA;
}

// The DeviceFormat of the format the client was initialised with.
DeviceFormat deviceFormatOf(const WAVEFORMATEXTENSIBLE& format)
{
    DeviceFormat device;
    device.sampleRate = format.Format.nSamplesPerSec;
    device.channels = format.Format.nChannels;
    device.containerBits = format.Format.wBitsPerSample;
    device.validBits = format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? format.Samples.wValidBitsPerSample
                                                                           : format.Format.wBitsPerSample;
    // Float can be announced in two ways, by the subformat of an extensible header or by the plain
    // float tag; a mix format may use either.
    device.isFloat = (carriesExtension(format.Format) && format.SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) ||
                     format.Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    device.channelMask = carriesExtension(format.Format) ? format.dwChannelMask : 0;
    return device;
}

// The request of the key, or one built from the engine's format. The engine's 64-bit samples
// are doubles, so such a request is floating point.
SourceFormat requestFor(BackendRegistry::Key key, const AudioFormat& format)
{
    SourceFormat request;
    if (BackendRegistry::instance().request(key, request))
        return request;
    // Starts again from the defaults, so nothing a failed lookup may have written is carried into
    // the request built here.
    request = SourceFormat{};
    request.sampleRate = format.sampleRate;
    request.channels = format.channels;
    request.validBits = format.bitsPerSample;
    request.containerBits = format.bitsPerSample;
    // 32-bit engine samples thus count as integers; a 32-bit float source is recognised only
    // through a request held by the registry.
    request.isFloat = format.bitsPerSample == 64;
    return request;
}

HRESULT initializeExclusive(IAudioClient* client, bool eventDriven, REFERENCE_TIME duration,
                            const WAVEFORMATEXTENSIBLE& format)
{
    // An exclusive event-driven stream must be given a period equal to its buffer duration, while
    // a timer-driven one passes 0 and leaves the period to the device.
    return client->Initialize(AUDCLNT_SHAREMODE_EXCLUSIVE, eventDriven ? AUDCLNT_STREAMFLAGS_EVENTCALLBACK : 0,
                              duration, eventDriven ? duration : 0, &format.Format, nullptr);
}

REFERENCE_TIME chosenPeriod(REFERENCE_TIME defaultPeriod, REFERENCE_TIME minimumPeriod)
{
    // The shortest period gives the lowest latency. The default serves when the device names no
    // minimum; if GetDevicePeriod failed, both are still 0 and so is the result.
    return minimumPeriod > 0 ? minimumPeriod : defaultPeriod;
}

// What the exclusive attempt found.
struct ExclusiveAttemptResult {
    // Whether the attempt worked is read from here, not from the two results below: their starting
    // value 1 means "not tried", yet SUCCEEDED would accept it.
    bool opened = false;
    bool eventDriven = false;
    bool formatAccepted = false;
    HRESULT formatSupportResult = 1;
    HRESULT exclusiveInitResult = 1;
    // Set by tryPcmCandidates only. Passthrough leaves it empty even when it opens, and the
    // requested format is then the one in force.
    std::optional<ExclusiveCandidate> candidate;
    std::string reason;
    std::string fatal;  // a failed re-activation ends the thread with this report
};

std::string exclusiveFailureReason(const ExclusiveAttemptResult& attempt)
{
    // Comes first because without an accepted format Initialize was never called, and
    // exclusiveInitResult still holds its starting value.
    if (!attempt.formatAccepted)
        return refusedNoFormat;
    // Failing HRESULTs are negative; the cast lets them match the unsigned labels.
    switch (static_cast<std::uint32_t>(attempt.exclusiveInitResult)) {
    case 0x8889000Au:
        return refusedInUse;
    case 0x8889000Eu:
    case 0x80070005u:
        return refusedSwitchedOff;
    default:
        return "The device could not start in Exclusive mode with this format (error " +
               hresultHex(attempt.exclusiveInitResult) +
               "). Another program may be using it; try Shared or Auto / Direct.";
    }
}

// Re-activates the client after a failed Initialize; a failure ends the thread.
bool reactivate(RenderStream& stream, ExclusiveAttemptResult& attempt)
{
    // A client whose Initialize failed is not used for another attempt; it is dropped and a new
    // one activated. If that fails, stream.client is empty and no later step could use it, which
    // is why fatal also rules out the shared fallback.
    stream.client.reset();
    HRESULT hr = activateClient(stream);
    if (FAILED(hr)) {
        attempt.fatal = hresultMessage(nullptr, hr);
        return false;
    }
    return true;
}

void tryPassthrough(RenderStream& stream, const WAVEFORMATEXTENSIBLE& requested, ExclusiveAttemptResult& attempt)
{
    HRESULT hr = stream.client->IsFormatSupported(AUDCLNT_SHAREMODE_EXCLUSIVE, &requested.Format, nullptr);
    attempt.formatSupportResult = hr;
    // Only S_OK counts as accepted. S_FALSE would pass SUCCEEDED, although it means that the
    // format is not supported as given.
    attempt.formatAccepted = hr == S_OK;
    if (!attempt.formatAccepted)
        return;
    REFERENCE_TIME defaultPeriod = 0, minimumPeriod = 0;
    stream.client->GetDevicePeriod(&defaultPeriod, &minimumPeriod);
    REFERENCE_TIME period = chosenPeriod(defaultPeriod, minimumPeriod);
    // Event-driven is tried first; if the driver refuses it, the same format and duration are
    // tried once more on a new client with the loop polling by timer.
    hr = initializeExclusive(stream.client.get(), true, period, requested);
    attempt.exclusiveInitResult = hr;
    if (SUCCEEDED(hr)) {
        attempt.opened = attempt.eventDriven = true;
        return;
    }
    if (!reactivate(stream, attempt))
        return;
    hr = initializeExclusive(stream.client.get(), false, period, requested);
    attempt.exclusiveInitResult = hr;
    attempt.opened = SUCCEEDED(hr);
}

// One candidate in one mode, with the aligned-buffer and default-period retries.
HRESULT tryCandidateMode(RenderStream& stream, const SourceFormat& request, const WAVEFORMATEXTENSIBLE& format,
                         bool eventDriven, ExclusiveAttemptResult& attempt)
{
    // Makes up to three Initialize calls: with the preferred period, with a length the device says
    // it can align, and with the default period. Each further call needs a new client. The last
    // result is kept in the attempt, so the reason shown later belongs to the last try.
    REFERENCE_TIME defaultPeriod = 0, minimumPeriod = 0;
    stream.client->GetDevicePeriod(&defaultPeriod, &minimumPeriod);
    const REFERENCE_TIME period = chosenPeriod(defaultPeriod, minimumPeriod);
    HRESULT hr = initializeExclusive(stream.client.get(), eventDriven, period, format);
    attempt.exclusiveInitResult = hr;
    UINT32 alignedFrames = 0;
    // After this error GetBufferSize returns the next aligned frame count. It has to be asked of
    // the client that failed, before the reset below.
    if (hr == AUDCLNT_E_BUFFER_SIZE_NOT_ALIGNED && SUCCEEDED(stream.client->GetBufferSize(&alignedFrames)) &&
        alignedFrames > 0) {
        stream.client.reset();
        if (SUCCEEDED(activateClient(stream))) {
            // Durations count in units of 100 ns, 10000000 to the second: 480 aligned frames at
            // 48000 Hz become 100000, which is 10 ms.
            auto aligned = static_cast<REFERENCE_TIME>(static_cast<std::int64_t>(alignedFrames) * 10000000 /
                                                       request.sampleRate);
            hr = initializeExclusive(stream.client.get(), eventDriven, aligned, format);
            attempt.exclusiveInitResult = hr;
        }
    }
    // Skipped when the default is the period already tried, as that would repeat the same call. It
    // also runs after an aligned attempt that failed.
    if (FAILED(hr) && defaultPeriod > 0 && defaultPeriod != period) {
        stream.client.reset();
        // A failed activation is not fatal here: hr still holds the earlier failure, and the
        // caller answers that with reactivate, which tries again and reports.
        if (SUCCEEDED(activateClient(stream))) {
            hr = initializeExclusive(stream.client.get(), eventDriven, defaultPeriod, format);
            attempt.exclusiveInitResult = hr;
        }
    }
    return hr;
}

void tryPcmCandidates(RenderStream& stream, const SourceFormat& request, ExclusiveAttemptResult& attempt)
{
    // All formats are asked about before the first one is initialised, so the answers come from
    // one untouched client and formatAccepted is settled whatever Initialize says later.
    std::vector<ExclusiveCandidate> accepted;
    HRESULT lastAnswer = 1;
    for (const ExclusiveCandidate& candidate : exclusiveCandidates(request)) {
        WAVEFORMATEXTENSIBLE format = toWaveFormat(candidate);
        lastAnswer = stream.client->IsFormatSupported(AUDCLNT_SHAREMODE_EXCLUSIVE, &format.Format, nullptr);
        if (lastAnswer == S_OK) {
            accepted.push_back(candidate);
            // Bounds the time a stubborn driver can cost: four candidates in two modes with up to
            // three Initialize calls each make at most 24.
            if (accepted.size() == 4)
                break;
        }
    }
    attempt.formatAccepted = !accepted.empty();
    // A candidate refused after an accepted one must not show up as the result, so an acceptance
    // is stored as 0. With no acceptance the last refusal is kept, or 1 if there was no candidate.
    attempt.formatSupportResult = attempt.formatAccepted ? 0 : lastAnswer;
    for (const ExclusiveCandidate& candidate : accepted) {
        const WAVEFORMATEXTENSIBLE format = toWaveFormat(candidate);
        // Both modes are tried before the next candidate, so the order of the candidates weighs
        // more than the wish for events.
        for (bool eventDriven : {true, false}) {
            HRESULT hr = tryCandidateMode(stream, request, format, eventDriven, attempt);
            if (SUCCEEDED(hr)) {
                attempt.opened = true;
                attempt.eventDriven = eventDriven;
                attempt.candidate = candidate;
                return;
            }
            // Done after the last failure too, so that a shared fallback finds a client that has
            // not been through a failed Initialize.
            if (!reactivate(stream, attempt))
                return;
        }
    }
}

// The shared float candidate: 32-bit float at the mix format's rate and channels.
WAVEFORMATEXTENSIBLE sharedFloatFormat(const WAVEFORMATEX& mix)
{
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = mix.nChannels;
    format.Format.nSamplesPerSec = mix.nSamplesPerSec;
    format.Format.wBitsPerSample = 32;
    // Stereo gives 8 bytes a frame and, at 48000 Hz, 384000 bytes a second.
    format.Format.nBlockAlign = static_cast<WORD>(mix.nChannels * 4);
    format.Format.nAvgBytesPerSec = format.Format.nBlockAlign * mix.nSamplesPerSec;
    format.Format.cbSize = WAVEFORMATEXTENSIBLE_EXTRA;
    format.Samples.wValidBitsPerSample = 32;
    // The cast is valid only when the header really carries the extension; a plain mix format gets
    // the default mask instead.
    format.dwChannelMask = carriesExtension(mix) ? reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(mix).dwChannelMask
                                                 : defaultChannelMask(mix.nChannels);
    format.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    return format;
}

// Opens the shared stream; empty on success, else the report.
std::string openShared(RenderStream& stream, WAVEFORMATEXTENSIBLE& effect, HRESULT& initializeResult)
{
    WAVEFORMATEX* mix = nullptr;
    HRESULT hr = stream.client->GetMixFormat(&mix);
    // A success without a format is treated as a failure too; it has no error code of its own, so
    // E_POINTER stands in for it.
    if (FAILED(hr) || !mix)
        return hresultMessage(mixFormatContext, FAILED(hr) ? hr : E_POINTER);
    WAVEFORMATEXTENSIBLE candidate = sharedFloatFormat(*mix);
    WAVEFORMATEX* closest = nullptr;
    hr = stream.client->IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, &candidate.Format, &closest);
    // The suggested format is not used, but it is allocated for the caller and has to be freed; a
    // null pointer is accepted.
    CoTaskMemFree(closest);
    if (hr == S_OK) {
        effect = candidate;
    } else {
        effect = WAVEFORMATEXTENSIBLE{};
        // 18 is the size of the basic header. An extensible format adds 22 and fills the 40 bytes
        // exactly; a longer one is cut there, and a shorter one leaves the rest zero. The copy is
        // needed because mix is freed below while effect is used by the caller.
        std::memcpy(&effect, mix, std::min<std::size_t>(sizeof(WAVEFORMATEXTENSIBLE), 18u + mix->cbSize));
    }
    // Both durations are 0: in shared mode with events Windows chooses the buffer length itself,
    // and prepareAndStart reads it back.
    hr = stream.client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0, &effect.Format,
                                   nullptr);
    CoTaskMemFree(mix);
    initializeResult = hr;
    return FAILED(hr) ? hresultMessage(nullptr, hr) : std::string();
}

BackendStatus refusedStatus(const ExclusiveAttemptResult& attempt, const WAVEFORMATEXTENSIBLE& requested)
{
    BackendStatus status;
    // Names the mode that was refused, since nothing was opened; failed and the reason tell the
    // reader so.
    status.actualMode = OutputMode::Exclusive;
    status.formatAccepted = attempt.formatAccepted;
    status.formatSupportResult = attempt.formatSupportResult;
    status.exclusiveInitResult = attempt.exclusiveInitResult;
    status.initializeResult = attempt.exclusiveInitResult;
    status.requestedFormat = describeWaveFormat(&requested.Format);
    status.actualFormat = "Unsupported / not initialized";
    status.reason = attempt.reason;
    status.failed = true;
    return status;
}

// Exclusive timer-driven streams only: the 1 ms system timer period, when winmm offers it.
void beginTimerPeriod(RenderStream& stream)
{
    stream.winmm = LoadLibraryW(u"winmm.dll");
    if (!stream.winmm)
        return;
    auto begin = reinterpret_cast<MMRESULT (*)(UINT)>(GetProcAddress(stream.winmm, "timeBeginPeriod"));
    auto end = reinterpret_cast<MMRESULT (*)(UINT)>(GetProcAddress(stream.winmm, "timeEndPeriod"));
    // timeEndPeriod must be called once for each successful timeBeginPeriod, so the flag is set
    // only here, and releaseStream relies on it.
    if (begin && end && begin(1) == TIMERR_NOERROR) {
        stream.timeEndPeriod = end;
        stream.timerPeriodInForce = true;
    }
}

// Every ending after COM start-up releases what was made, in this order.
void releaseStream(WasapiSharedBackend::Impl& impl, RenderStream& stream)
{
    if (stream.loopRan)
        impl.converter.release();
    // Before FreeLibrary, because timeEndPeriod points into that library.
    if (stream.timerPeriodInForce)
        stream.timeEndPeriod(1);
    if (stream.winmm)
        FreeLibrary(stream.winmm);
    // The interfaces go before CoUninitialize, the render client before the client it came from.
    stream.renderClient.reset();
    stream.client.reset();
    stream.device.reset();
    stream.enumerator.reset();
    if (stream.mmcssTask)
        AvRevertMmThreadCharacteristics(stream.mmcssTask);
    if (stream.comInitialised)
        CoUninitialize();
}

// The enumerator, the endpoint (the chosen one, else the default), its name and the audio client.
std::optional<std::string> openEndpoint(WasapiSharedBackend::Impl& impl, RenderStream& stream, std::string& endpointId)
{
    HRESULT hr = withClassRetry([&] {
        return CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                stream.enumerator.putVoid());
    });
    if (FAILED(hr) || !stream.enumerator)
        return hresultMessage(nullptr, FAILED(hr) ? hr : E_POINTER);

    std::string deviceId;
    {
        // Copied under the lock because setDevice may run on another thread; a change made after
        // this point takes effect at the next start.
        std::lock_guard lock(impl.settingsMutex);
        deviceId = impl.deviceId;
    }
    if (!deviceId.empty()) {
        std::u16string wide = platform::utf8ToUtf16(deviceId);
        DWORD state = 0;
        // A device that is known but unplugged or disabled can still be found by its id, hence the
        // state check. A chosen device that is not available fails the start; the default does not
        // step in for it.
        if (FAILED(stream.enumerator->GetDevice(reinterpret_cast<LPCWSTR>(wide.c_str()), stream.device.put())) ||
            !stream.device || FAILED(stream.device->GetState(&state)) || state != DEVICE_STATE_ACTIVE)
            return std::string("The selected audio output device is not available.");
    } else if (FAILED(stream.enumerator->GetDefaultAudioEndpoint(eRender, eConsole, stream.device.put())) ||
               !stream.device) {
        return std::string("No default Windows audio output device is available.");
    }
    if (std::optional<std::string> name = detail::endpointFriendlyName(stream.device.get())) {
        std::lock_guard lock(impl.settingsMutex);
        impl.deviceName = *name;
    }
    endpointId = detail::endpointId(stream.device.get());
    hr = activateClient(stream);
    if (FAILED(hr) || !stream.client)
        return hresultMessage(nullptr, FAILED(hr) ? hr : E_POINTER);
    return std::nullopt;
}

// A refused Exclusive start: its status, log line and diagnostics; returns the reason to report.
std::string refuseExclusive(WasapiSharedBackend::Impl& impl, const RenderThreadArgs& args, OutputMode requestedMode,
                            const ExclusiveAttemptResult& attempt, const WAVEFORMATEXTENSIBLE& requested)
{
    BackendStatus status = refusedStatus(attempt, requested);
    EngineLog::instance().error("output", "Exclusive mode refused: " + attempt.reason);
    {
        // The abandoned flag and the status are handled under one lock: a thread that has been
        // given up must not write over what a newer stream has published.
        std::lock_guard lock(impl.statusMutex);
        if (!impl.abandoned)
            BackendRegistry::instance().setStatus(args.key, status);
    }
    writeDiagnostics(status, requestedMode, true);
    return attempt.reason;
}

// Only groups arguments for openedStatus. Most members are references to locals of openStream, so
// an object of this type must not be kept beyond the call.
struct OpenedStream {
    const SourceFormat& request;
    const WAVEFORMATEXTENSIBLE& requested;
    const WAVEFORMATEXTENSIBLE& effect;
    const DeviceFormat& device;
    const ExclusiveAttemptResult& attempt;
    HRESULT initializeResult;
    bool bitPerfect;
};

// What was opened, as the status tells it; a fallback is logged here.
BackendStatus openedStatus(const OpenedStream& opened, const RenderStream& stream, const std::string& endpointId,
                           OutputMode requestedMode)
{
    const DeviceFormat& device = opened.device;
    BackendStatus status;
    status.sampleRate = device.sampleRate;
    status.channels = device.channels;
    status.containerBits = device.containerBits;
    status.validBits = device.validBits;
    status.isFloat = device.isFloat;
    status.exclusive = stream.exclusive;
    status.eventDriven = stream.exclusive && stream.eventDriven;
    status.formatAccepted = opened.attempt.formatAccepted;
    status.bitPerfect = opened.bitPerfect;
    status.formatSupportResult = opened.attempt.formatSupportResult;
    status.exclusiveInitResult = opened.attempt.exclusiveInitResult;
    status.actualMode = stream.exclusive ? OutputMode::Exclusive : OutputMode::Shared;
    status.initializeResult = opened.initializeResult;
    status.endpointId = endpointId;
    // With a candidate, the format opened is also the one that was asked of the device; otherwise
    // the format built from the source is shown, for instance beside the mix format after a
    // fallback.
    status.requestedFormat = describeWaveFormat(&(opened.attempt.candidate ? opened.effect : opened.requested).Format);
    status.actualFormat = describeWaveFormat(&opened.effect.Format);
    // Compares rates only: 44100 Hz played at 48000 Hz sets it, a mere change of sample width or
    // channels does not.
    status.srcActive = device.sampleRate != opened.request.sampleRate;
    status.windowsMixerActive = !stream.exclusive;
    // Shared chosen by the user is no fallback; only the automatic mode that failed to open
    // exclusively is.
    status.fallback = requestedMode == OutputMode::AutoDirect && !stream.exclusive;
    if (status.fallback) {
        status.reason = opened.attempt.reason + " Falling back to WASAPI Shared.";
        EngineLog::instance().warn("output", status.reason);
    }
    if (opened.attempt.candidate && stream.exclusive)
        status.exclusiveFormat = opened.attempt.candidate->describe();
    return status;
}

// Exclusive event-driven streams get one full buffer before they start, so the device has data
// at its first period.
void preRoll(WasapiSharedBackend::Impl& impl, RenderStream& stream)
{
    BYTE* data = nullptr;
    // Not a reason to fail the start: the stream then simply begins without a prepared buffer.
    if (FAILED(stream.renderClient->GetBuffer(stream.bufferFrames, &data)) || !data)
        return;
    bool rendered = false;
    {
        // The same guard as in the loop's writeBuffer: the ring may belong to a newer stream once
        // this thread has been given up.
        std::lock_guard lock(impl.statusMutex);
        if (!impl.abandoned) {
            RenderResult result = impl.converter.render(*impl.ring, impl.endOfStream->load(std::memory_order_acquire),
                                                        data, stream.bufferFrames);
            impl.bytesConsumed += result.bytesConsumed;
            rendered = !result.failed;
        }
    }
    // The buffer has to be returned in either case. Without rendered data the flag makes Windows
    // treat it as silence, whatever it contains.
    stream.renderClient->ReleaseBuffer(stream.bufferFrames, rendered ? 0 : AUDCLNT_BUFFERFLAGS_SILENT);
}

// Event, buffer, render client, timer period and pre-roll, then Start and the one report.
std::optional<std::string> prepareAndStart(WasapiSharedBackend::Impl& impl, const RenderThreadArgs& args,
                                           RenderStream& stream, const BackendStatus& status)
{
    const bool timerDriven = stream.exclusive && !stream.eventDriven;
    HRESULT hr = S_OK;
    // An event-driven client refuses to start without its event handle; a timer-driven one was not
    // opened for events and gets none.
    if (!timerDriven && FAILED(hr = stream.client->SetEventHandle(impl.renderEvent)))
        return hresultMessage(nullptr, hr);
    if (FAILED(stream.client->GetBufferSize(&stream.bufferFrames)) || stream.bufferFrames == 0)
        return std::string("Windows returned an invalid audio buffer size.");
    // Possible only now that the buffer length is known, and needed before preRoll renders through
    // the converter.
    impl.converter.reserve(stream.bufferFrames);
    hr = stream.client->GetService(IID_IAudioRenderClient, stream.renderClient.putVoid());
    if (FAILED(hr) || !stream.renderClient)
        return hresultMessage(nullptr, FAILED(hr) ? hr : E_POINTER);
    if (timerDriven)
        beginTimerPeriod(stream);
    if (stream.exclusive && stream.eventDriven)
        preRoll(impl, stream);
    // Opened paused, the device stays stopped until the first resume: nothing of the new
    // position sounds before it.
    stream.startPaused = args.startPaused;
    if (!stream.startPaused && FAILED(hr = stream.client->Start()))
        return hresultMessage(nullptr, hr);

    // The status, running and the state are published under the lock that guards abandoned: either
    // the controlling side has not yet given up when this happens, or nothing is published.
    std::unique_lock lock(impl.statusMutex);
    if (impl.abandoned) {
        // Unlocked first, because Stop goes into the driver and may hang, and the controlling side
        // needs this mutex too.
        lock.unlock();
        stream.client->Stop();
        return std::nullopt;  // nobody waits for a report any more
    }
    BackendRegistry::instance().setStatus(args.key, status);
    // Set before the report: sendCommand drops commands while running is false, so a pause sent
    // right after start returned would otherwise be lost.
    impl.running = true;
    storeState(*impl.state, stream.startPaused ? EngineState::Paused : EngineState::Playing);
    lock.unlock();
    impl.reportStart({});
    // Tells renderThread to enter the loop; on the abandoned path it stays false, so the thread
    // neither reports nor plays.
    stream.loopRan = true;
    return std::nullopt;
}

// The thread body's opening, from the enumerator to the running stream. Returns the start report
// to make, or nullopt when the stream runs (success was reported) or when nobody waits for a
// report any more.
std::optional<std::string> openStream(WasapiSharedBackend::Impl& impl, const RenderThreadArgs& args,
                                      OutputMode requestedMode, RenderStream& stream)
{
    std::string endpointId;
    if (std::optional<std::string> failure = openEndpoint(impl, stream, endpointId))
        return failure;

    const SourceFormat request = requestFor(args.key, args.format);
    const WAVEFORMATEXTENSIBLE requested = requestedWaveFormat(request);
    // Already right for passthrough, which opens exactly the requested format. An opened candidate
    // or the shared stream replaces it.
    WAVEFORMATEXTENSIBLE effect = requested;
    ExclusiveAttemptResult attempt;
    // In Shared mode this is skipped and the attempt keeps its starting values: nothing opened, no
    // reason, both results 1.
    if (args.tryExclusive) {
        if (request.passthrough)
            tryPassthrough(stream, requested, attempt);
        else
            tryPcmCandidates(stream, request, attempt);
        if (!attempt.fatal.empty())
            return attempt.fatal;
        if (attempt.opened && attempt.candidate)
            effect = toWaveFormat(*attempt.candidate);
        // Needed on both ways out: as the report of a refused Exclusive start and as the first
        // half of the fallback text.
        if (!attempt.opened)
            attempt.reason = exclusiveFailureReason(attempt);
    }
    // The last point at which an exclusive-only start can end; from here on, an attempt that did
    // not open goes on to shared mode.
    if (args.exclusiveOnly && !attempt.opened)
        return refuseExclusive(impl, args, requestedMode, attempt, requested);

    HRESULT initializeResult = attempt.opened ? attempt.exclusiveInitResult : 1;
    stream.exclusive = attempt.opened;
    // The shared stream is always opened with events, so only an exclusive one can be
    // timer-driven.
    stream.eventDriven = !attempt.opened || attempt.eventDriven;
    if (!attempt.opened) {
        std::string failure = openShared(stream, effect, initializeResult);
        if (!failure.empty())
            return failure;
    }

    const DeviceFormat device = deviceFormatOf(effect);
    // Matching formats are not enough: in shared mode the samples pass through the Windows mixer,
    // which can change them.
    const bool bitPerfect = stream.exclusive && matchesBitPerfect(request, device);
    std::string error;
    if (!impl.converter.configure(request, device, bitPerfect, error))
        return error;
    impl.converter.startAtTargetVolume();
    // Used by the render loop to turn queued frames into the time it waits for the drain.
    stream.deviceRate = device.sampleRate;

    const BackendStatus status = openedStatus({request, requested, effect, device, attempt, initializeResult, bitPerfect},
                                              stream, endpointId, requestedMode);
    // Written before the stream starts, so a start that fails from here on still leaves the file.
    writeDiagnostics(status, requestedMode, false);
    return prepareAndStart(impl, args, stream, status);
}

}  // namespace

void WasapiSharedBackend::Impl::renderThread(const RenderThreadArgs& args)
{
    // The start may have been given up before this thread got to run; it then leaves without
    // touching the registry or the device.
    if (isAbandoned())
        return;
    const OutputMode requestedMode = BackendRegistry::instance().requestedMode(args.key);
    // Returns before a RenderStream exists, so there is nothing to release and no CoUninitialize
    // to balance.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        reportStart("Windows audio initialization failed.");
        return;
    }
    RenderStream stream;
    stream.comInitialised = true;
    DWORD taskIndex = 0;
    // A null result is tolerated: the stream then runs at ordinary thread priority, and
    // releaseStream skips the revert.
    stream.mmcssTask = AvSetMmThreadCharacteristicsW(u"Pro Audio", &taskIndex);
    // Three outcomes: a text is a failed start still to be reported, nullopt with loopRan set is a
    // running stream, and nullopt without it is an abandoned thread that ends silently.
    if (std::optional<std::string> failure = openStream(*this, args, requestedMode, stream))
        reportStart(*failure);
    else if (stream.loopRan)
        detail::runRenderLoop(*this, stream);
    // Runs on this thread because COM and the MMCSS registration belong to it. A failed start has
    // been reported by now, which is why Impl::start waits separately for the thread to end.
    releaseStream(*this, stream);
}

void WasapiSharedBackend::Impl::reportStart(const std::string& text)
{
    {
        // An empty text means success. Text and flag are set under one lock, so the waiting start
        // cannot see the flag without its text.
        std::lock_guard lock(startMutex);
        startError = text;
        startReported = true;
    }
    startCondition.notify_one();
}

bool WasapiSharedBackend::Impl::isAbandoned()
{
    // The answer can be out of date as soon as the lock is released. It serves for an early exit;
    // code that then touches the ring or the state checks the flag again under statusMutex.
    std::lock_guard lock(statusMutex);
    return abandoned;
}

void WasapiSharedBackend::Impl::publishState(EngineState value)
{
    std::lock_guard lock(statusMutex);
    // After an abandonment the state byte may already be in use by a newer stream, so the late
    // thread must leave it alone.
    if (!abandoned && state)
        storeState(*state, value);
}

std::string WasapiSharedBackend::Impl::currentDeviceName()
{
    std::lock_guard lock(settingsMutex);
    return deviceName;
}

}  // namespace Corvelane
