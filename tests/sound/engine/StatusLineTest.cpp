// The line the engine logs after every successful start, and its bit-perfect verdict.
#include <gtest/gtest.h>

#include "platform/text/Paths.h"
#include "tests/sound/engine/EngineRig.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

// Starts playback and returns the one "play" line it logs. The mark is set just before the start,
// so lines from opening the file don't count. The checks are EXPECT because ASSERT can't be used
// in a function that returns a value; hence the guard for an empty list.
std::string statusLineOfStart(EngineRig& rig)
{
    const std::string mark = logMark();
    std::string error;
    EXPECT_TRUE(rig.engine->startPlayback(error)) << error;
    const auto lines = logMessagesSince(mark, "play");
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? std::string() : lines.back();
}

// No device status is filed here, so the output format shows as "?". Mute is added after the
// volume and does not replace it: 35% stays readable.
TEST(StatusLine, MutedStereoInSharedMode)
{
    EngineRig rig(FakeSoundOutput::Pace::Stepped);
    const auto file = fixture("engine/clip48.flac");
    rig.open(file);
    rig.engine->setVolume(0.35f);
    rig.engine->setMuted(true);
    EXPECT_EQ(statusLineOfStart(rig),
              platform::pathToUtf8(file)
                  + " | Shared mode on \"Fake output\", output ? | SRC off, Windows mixer off, bit-perfect no | EQ off, "
                    "limiter off, crossfeed off, ReplayGain off (0.0 dB), crossfade 0 s, volume 35%, MUTED");
}

// One row of the verdict table: the engine's settings, what the device reports, and the verdict
// expected from them.
struct VerdictCase {
    const char* name;
    const char* file;
    bool passthrough;
    float volume;
    bool muted;
    bool exclusive;
    std::uint16_t deviceBits;
    bool bitPerfect;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside VerdictCase. Without
// it a failure would print the struct as raw bytes.
void PrintTo(const VerdictCase& c, std::ostream* out)
{
    *out << c.name;
}

class BitPerfect : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(BitPerfect, Verdict)
{
    const VerdictCase c = GetParam();
    EngineRig rig(FakeSoundOutput::Pace::Stepped);
    rig.engine->setPassthroughAllowed(c.passthrough);
    rig.engine->setVolume(c.volume);
    rig.engine->setMuted(c.muted);
    rig.open(fixture(c.file));
    // Filed before the start, because the line is logged during it.
    BackendStatus device;
    device.actualMode = c.exclusive ? OutputMode::Exclusive : OutputMode::Shared;
    device.exclusive = c.exclusive;
    device.sampleRate = 48000;
    device.channels = c.passthrough ? 6 : 2;
    device.validBits = c.deviceBits;
    device.containerBits = 16;
    // Printed as given: the row with 24 valid bits still shows "16-bit", while its verdict follows
    // validBits.
    device.actualFormat = "48000 Hz, 16-bit";
    rig.output->reportStatus(device);
    const std::string line = statusLineOfStart(rig);
    EXPECT_NE(line.find(std::string("bit-perfect ") + (c.bitPerfect ? "yes" : "no")), std::string::npos) << line;
    EXPECT_NE(line.find(c.exclusive ? "| Exclusive mode" : "| Shared mode"), std::string::npos) << line;
    EXPECT_NE(line.find("output 48000 Hz, 16-bit |"), std::string::npos) << line;
}

// The first row is bit-perfect, and the next four each change one thing that spoils it: mode,
// volume, mute or device bits. Passthrough stays bit-perfect at 20% and muted; the same AC-3 file
// decoded to PCM does not. The names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitPerfect,
    ::testing::Values(VerdictCase{"LosslessExclusive", "engine/clip48.flac", false, 1.0f, false, true, 16, true},
                      VerdictCase{"Shared", "engine/clip48.flac", false, 1.0f, false, false, 16, false},
                      VerdictCase{"Volume", "engine/clip48.flac", false, 0.5f, false, true, 16, false},
                      VerdictCase{"Muted", "engine/clip48.flac", false, 1.0f, true, true, 16, false},
                      VerdictCase{"OtherBits", "engine/clip48.flac", false, 1.0f, false, true, 24, false},
                      VerdictCase{"PassthroughAtAnyVolume", "sound/ac3-51.ac3", true, 0.2f, true, true, 16, true},
                      VerdictCase{"Lossy", "sound/ac3-51.ac3", false, 1.0f, false, true, 16, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvelane
