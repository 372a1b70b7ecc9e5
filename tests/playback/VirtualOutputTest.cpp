// The controller on the real sound output over virtual endpoints, as the program plays on a
// machine without a sound card: the fallback from a busy exclusive device to shared output, a
// change of device and a device that is not there, with the clock running on through each.
#include "tests/playback/ControllerRig.h"

#include "platform/audio/AlsaTestDevice.h"
#include "platform/audio/VirtualEndpoints.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace CorvelaneTest {
namespace {

namespace va = win::virtualaudio;
using Corvelane::OutputMode;
using CorvelaneVideo::PlaybackController;
using CorvelaneVideo::SoundSettings;

// Two endpoints: "speakers" (the default), busy for exclusive use, and "headphones".
class VirtualDevices {
public:
    VirtualDevices()
    {
        va::Configuration configuration;
        va::Endpoint speakers = va::standardEndpoint("speakers", "Speakers");
        speakers.busy = true;
        configuration.endpoints.push_back(speakers);
        configuration.endpoints.push_back(va::standardEndpoint("headphones", "Headphones"));
        configuration.captureDir = dir_.path();
        va::install(configuration);
    }
    ~VirtualDevices() { va::uninstall(); }

    // The last stream's endpoint, and its sidecar text (complete once the stream is released).
    std::string lastEndpoint() const
    {
        const auto list = va::captures();
        return list.empty() ? std::string() : list.back().endpointId;
    }
    std::string lastSidecar() const
    {
        const auto list = va::captures();
        if (list.empty())
            return {};
        std::ifstream in(list.back().sidecar);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    TempDir dir_;
};

// Installed before the controller's output exists and removed after it is gone.
struct VirtualRig {
    VirtualDevices devices;
    ControllerRig rig{Corvelane::createDefaultAudioBackend()};
};

double secondsSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Plays on for SECONDS of the clock and expects it to take about that long on the wall.
void expectClockRuns(ControllerRig& rig, double seconds)
{
    const double from = rig.controller->position();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(rig.playUntil(from + seconds)) << "the clock stands at " << rig.controller->position();
    EXPECT_NEAR(secondsSince(began), seconds, 0.15 * timingScale());
}

TEST(VirtualOutput, BusyExclusiveDeviceFallsBackToSharedAndPlays)
{
    VirtualRig v;
    ControllerRig& rig = v.rig;
    SoundSettings settings;
    settings.mode = OutputMode::Exclusive;
    rig.controller->setSoundSettings(settings);
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    rig.controller->play();
    EXPECT_EQ(rig.fellBack, 1);
    EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();
    EXPECT_EQ(rig.controller->soundSettings.mode, OutputMode::Exclusive);  // the stored mode stays exclusive
    EXPECT_EQ(rig.controller->state, PlaybackController::Playing);
    expectClockRuns(rig, 1.0);
    rig.controller->close();  // the stream's sidecar is complete once it is released
    EXPECT_EQ(v.devices.lastEndpoint(), "speakers");
    EXPECT_NE(v.devices.lastSidecar().find("mode=shared"), std::string::npos) << v.devices.lastSidecar();
}

TEST(VirtualOutput, DeviceChangeMovesTheSoundAndAMissingDeviceKeepsIt)
{
    VirtualRig v;
    ControllerRig& rig = v.rig;
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.5));
    EXPECT_EQ(v.devices.lastEndpoint(), "speakers");

    SoundSettings settings = rig.controller->soundSettings;
    settings.device = "headphones";
    const double before = rig.controller->position();
    rig.controller->setSoundSettings(settings);
    EXPECT_EQ(rig.rejected, 0);
    EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();
    EXPECT_EQ(v.devices.lastEndpoint(), "headphones");
    EXPECT_GE(rig.controller->position(), before - 0.05);  // it goes on from where it was
    expectClockRuns(rig, 0.5);

    settings.device = "unplugged";
    rig.controller->setSoundSettings(settings);
    EXPECT_EQ(rig.rejected, 1);
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.errors[0],
              "The device did not accept the settings: The selected audio output device is not available.");
    EXPECT_EQ(rig.controller->soundSettings.device, "headphones");
    EXPECT_TRUE(rig.controller->hasAudio);
    expectClockRuns(rig, 0.5);
    EXPECT_EQ(v.devices.lastEndpoint(), "headphones");
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 5000));
    EXPECT_EQ(rig.controller->position(), rig.controller->duration);
}

// A machine where ALSA has no output that opens: no device at all, as on Windows without a sound
// endpoint. The engine's error reaches the window once and the picture plays on the steady clock.
TEST(MachineWithoutSound, PlaysOnTheSteadyClockWithOneError)
{
    win::alsaaudio::installMachineChoice("pcm.default { type hw card 97 }\n");
    {
        ControllerRig rig{Corvelane::createDefaultAudioBackend()};
        ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
        rig.controller->play();
        ASSERT_EQ(rig.errors.size(), 1u);
        EXPECT_EQ(rig.errors[0], "No default Windows audio output device is available.");
        EXPECT_FALSE(rig.controller->hasAudio);
        expectClockRuns(rig, 1.0);
        ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 5000));
        EXPECT_EQ(rig.errors.size(), 1u);
        EXPECT_GE(rig.sink.shown.back().index, 98);
    }
    win::alsaaudio::uninstall();
}

}  // namespace
}  // namespace CorvelaneTest
