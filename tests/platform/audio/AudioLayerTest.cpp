// The audio layer's own promises, through its Windows-shaped calls on virtual endpoints.
#include "platform/audio/AlsaTestDevice.h"
#include "platform/audio/CoreAudio.h"
#include "platform/audio/Events.h"
#include "platform/audio/VirtualEndpoints.h"
#include "platform/threads/TestSeam.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace win;
namespace va = win::virtualaudio;

namespace {

// Owns one COM reference and releases it at the end of the scope; a failed creation leaves null
// and releases nothing. Pass it by reference, since a copy would release the same reference twice.
template <typename T>
struct Held {
    T* object = nullptr;
    ~Held()
    {
        if (object)
            object->Release();
    }
    // Gives the address in the form COM creation calls expect. It does not release a pointer
    // already held, so each holder is filled once.
    void** out() { return reinterpret_cast<void**>(&object); }
};

// Installs the virtual endpoints for a scope. Declare it before any client, so that reverse
// destruction releases the clients first; the directory is a member and so outlives the uninstall
// in the destructor.
class Installed {
public:
    explicit Installed(va::Configuration configuration)
    {
        configuration.captureDir = dir_.path();
        va::install(configuration);
    }
    ~Installed() { va::uninstall(); }

private:
    CorvelaneTest::TempDir dir_;
};

WAVEFORMATEX pcm16(UINT32 rate)
{
    // A frame is 2 channels x 2 bytes = 4 bytes, so the byte rate is rate x 4, for example 192000
    // at 48000.
    return {WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
}

// Walks from the enumerator to the default render endpoint and activates a client on it; only the
// client outlives the call. Returns void because the fatal assertions need it, and such a failure
// ends this helper but not the calling test.
void activate(Held<IAudioClient>& client)
{
    Held<IMMDeviceEnumerator> enumerator;
    ASSERT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator, enumerator.out()),
              S_OK);
    Held<IMMDevice> device;
    ASSERT_EQ(enumerator.object->GetDefaultAudioEndpoint(eRender, eConsole, &device.object), S_OK);
    ASSERT_EQ(device.object->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, client.out()), S_OK);
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(AudioLayer, FailedInitializeLeavesTheClientUnusable)
{
    va::Configuration configuration;
    configuration.endpoints.push_back(va::standardEndpoint("main", "Speakers"));
    configuration.endpoints.front().unalignedBuffers = true;
    Installed installed(configuration);
    const WAVEFORMATEX format = pcm16(48000);

    Held<IAudioClient> client;
    activate(client);
    EXPECT_EQ(client.object->IsFormatSupported(AUDCLNT_SHAREMODE_EXCLUSIVE, &format, nullptr), S_OK);
    // 30000 units of 100 ns are 3 ms, which is 144 frames at 48000.
    EXPECT_EQ(client.object->Initialize(AUDCLNT_SHAREMODE_EXCLUSIVE, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 30000, 30000,
                                        &format, nullptr),
              AUDCLNT_E_BUFFER_SIZE_NOT_ALIGNED);
    UINT32 aligned = 0;
    // The refused client still answers this, which is how a caller learns the size to ask for
    // next.
    EXPECT_EQ(client.object->GetBufferSize(&aligned), S_OK);
    EXPECT_EQ(aligned, 256u);  // 144 frames rounded up to the next 128
    // 256 frames come to 53333 units after the division drops a third, so Initialize must round
    // back to 256 rather than cut to 255.
    const REFERENCE_TIME duration = REFERENCE_TIME{aligned} * 10000000 / 48000;
    EXPECT_EQ(client.object->Initialize(AUDCLNT_SHAREMODE_EXCLUSIVE, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, duration,
                                        duration, &format, nullptr),
              AUDCLNT_E_ALREADY_INITIALIZED);

    Held<IAudioClient> fresh;
    activate(fresh);
    EXPECT_EQ(fresh.object->Initialize(AUDCLNT_SHAREMODE_EXCLUSIVE, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, duration,
                                       duration, &format, nullptr),
              S_OK);
    UINT32 frames = 0;
    EXPECT_EQ(fresh.object->GetBufferSize(&frames), S_OK);
    EXPECT_EQ(frames, aligned);
}

// The thread behind an event-driven stream (the virtual device's clock, the ALSA ticker) starts
// through the platform: when the system has no thread left, Initialize fails as it does without
// resources and leaves the client unusable, never throws out of the call.
class ThreadlessStart : public ::testing::TestWithParam<bool> {};

TEST_P(ThreadlessStart, InitializeFailsWithOutOfMemoryAndLeavesTheClientUnusable)
{
    const bool alsa = GetParam();
    CorvelaneTest::TempDir dir;
    if (alsa) {
        alsaaudio::TestDevice device;
        // The ALSA null plugin discards what is played, so this backing needs no sound card.
        device.configuration = "pcm.sink { type null }\n";
        device.sharedPcm = "sink";
        alsaaudio::install(device);
    } else {
        va::Configuration configuration;
        configuration.endpoints.push_back(va::standardEndpoint("main", "Speakers"));
        configuration.captureDir = dir.path();
        va::install(configuration);
    }
    {
        Held<IAudioClient> client;
        activate(client);
        WAVEFORMATEX* mix = nullptr;
        ASSERT_EQ(client.object->GetMixFormat(&mix), S_OK);
        // Armed right before Initialize so that the stream's own thread uses up the failure.
        platform::seam::failThreadStarts(1);
        EXPECT_EQ(client.object->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0, mix,
                                            nullptr),
                  E_OUTOFMEMORY);
        // With starts working again, the next refusal can come only from the client's state.
        platform::seam::resetThreadSeam();
        EXPECT_EQ(client.object->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0, mix,
                                            nullptr),
                  AUDCLNT_E_ALREADY_INITIALIZED);
        Held<IAudioClient> fresh;
        activate(fresh);
        EXPECT_EQ(fresh.object->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0, mix,
                                           nullptr),
                  S_OK);
        // Every Initialize above reads this format, so it is freed last; the block then releases
        // the clients before the backing is uninstalled.
        CoTaskMemFree(mix);
    }
    if (alsa)
        alsaaudio::uninstall();
    else
        va::uninstall();
}

INSTANTIATE_TEST_SUITE_P(Backings, ThreadlessStart, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Alsa" : "Virtual"; });

TEST(AudioLayer, SharedModeOffersTheMixFormatAsClosestMatch)
{
    va::Configuration configuration;
    configuration.endpoints.push_back(va::standardEndpoint("main", "Speakers"));
    Installed installed(configuration);
    Held<IAudioClient> client;
    activate(client);
    const WAVEFORMATEX format = pcm16(44100);
    WAVEFORMATEX* closest = nullptr;
    EXPECT_EQ(client.object->IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, &format, &closest), S_FALSE);
    ASSERT_NE(closest, nullptr);
    EXPECT_EQ(closest->nSamplesPerSec, 48000u);
    EXPECT_EQ(closest->wFormatTag, WAVE_FORMAT_EXTENSIBLE);
    // The callee allocated the suggestion and the caller frees it, after the last field is read.
    CoTaskMemFree(closest);
    // Shared mode does not convert here: the 44100 Hz format is refused outright, not resampled to
    // the mix.
    EXPECT_EQ(client.object->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 0, 0, &format, nullptr),
              AUDCLNT_E_UNSUPPORTED_FORMAT);
}

TEST(AudioLayer, SteppedClockDrainsAndSignalsOnePeriodAndCapturesSilenceAsZeros)
{
    va::Configuration configuration;
    configuration.endpoints.push_back(va::standardEndpoint("main", "Speakers"));
    configuration.pace = va::Pace::Stepped;
    CorvelaneTest::TempDir dir;
    configuration.captureDir = dir.path();
    // Installed by hand because the captures have to be fetched after the client is released and
    // before the uninstall, and their files read while dir still exists.
    va::install(configuration);
    {
        Held<IAudioClient> client;
        activate(client);
        WAVEFORMATEX* mix = nullptr;
        ASSERT_EQ(client.object->GetMixFormat(&mix), S_OK);
        ASSERT_EQ(client.object->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0, mix,
                                            nullptr),
                  S_OK);
        CoTaskMemFree(mix);
        // Auto-reset and initially unsignalled, so one successful wait consumes one period's
        // signal.
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ASSERT_EQ(client.object->SetEventHandle(event), S_OK);
        Held<IAudioRenderClient> render;
        ASSERT_EQ(client.object->GetService(IID_IAudioRenderClient, render.out()), S_OK);
        UINT32 frames = 0;
        client.object->GetBufferSize(&frames);
        EXPECT_EQ(frames, 960u);
        BYTE* data = nullptr;
        ASSERT_EQ(render.object->GetBuffer(960, &data), S_OK);
        // Filled with a non-zero byte to show that the silent flag, not the buffer's content,
        // decides what is captured.
        std::fill(data, data + 960 * 8, BYTE{0x5A});
        ASSERT_EQ(render.object->ReleaseBuffer(960, AUDCLNT_BUFFERFLAGS_SILENT), S_OK);
        // All 960 frames are queued, so there is no room even for one.
        EXPECT_EQ(render.object->GetBuffer(1, &data), AUDCLNT_E_BUFFER_TOO_LARGE);
        ASSERT_EQ(client.object->Start(), S_OK);
        EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);  // no step, no period
        va::step(1);
        EXPECT_EQ(WaitForSingleObject(event, 2000), WAIT_OBJECT_0);
        UINT32 padding = 0;
        client.object->GetCurrentPadding(&padding);
        EXPECT_EQ(padding, 480u);
        client.object->Stop();
        CloseHandle(event);
    }
    std::vector<va::Capture> captures = va::captures();
    va::uninstall();
    ASSERT_EQ(captures.size(), 1u);
    std::vector<std::uint8_t> bytes = CorvelaneTest::readBytes(captures[0].data);
    // The capture holds the whole released buffer, including the 480 frames never drained.
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(960 * 8, 0));
    const std::string sidecar = readText(captures[0].sidecar);
    EXPECT_NE(sidecar.find("mode=shared\ndriven=event\nbuffer_frames=960\n"), std::string::npos);
    EXPECT_NE(sidecar.find("release frames=960 silent\nstart\ndrained frames=480 periods=1\nstop\n"), std::string::npos)
        << sidecar;
}

TEST(AudioLayer, WaitsTakeTheFirstSignalledHandle)
{
    HANDLE first = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE second = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HANDLE both[2] = {first, second};
    // Signalled against array order, so the result shows that the lower index wins and not the
    // earlier signal. That wait consumes only the first event, which leaves the second for the
    // next one.
    SetEvent(second);
    SetEvent(first);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 30), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(30));
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(second);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0 + 1);
    // Joined before the handles are closed, since the thread uses one of them.
    setter.join();
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_FAILED);
    CloseHandle(first);
    CloseHandle(second);
}
