// Each scripted endpoint configuration gives the start result, text and status the output
// promises for it.
#include "platform/files/ModuleFileName.h"
#include "platform/text/Unicode.h"
#include "platform/threads/TestSeam.h"
#include "sound/log/EngineLog.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/sound/output/Sources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

using namespace Corvelane;
using namespace CorvelaneTest;
namespace va = win::virtualaudio;

namespace {

// Compared in full: it is the whole start error in Exclusive mode, and the opening of the fallback
// reason in AutoDirect, where one more sentence follows it. A change of wording in the output must
// be made here too.
const char switchedOff[] =
    "Exclusive mode is switched off for this device in Windows. Turn on \"Allow applications to take exclusive "
    "control of this device\" in its Sound properties, or use Shared mode.";
// The refusal in Exclusive mode adds advice to the message. BusyInShared expects the first
// sentence alone, so the two texts are kept apart.
const char inUseRefused[] =
    "The audio device is in use by another program in exclusive mode. Close that program, or switch the output "
    "mode to Shared, and try again.";

// One row of the table. The script changes the configuration before the virtual device is built
// from it, the mode and device id go to the backend, and check sees the status taken right after
// the start, whether that start succeeded or failed.
struct EndpointCase {
    const char* name;
    std::function<void(va::Configuration&)> script;
    OutputMode mode;
    // An empty id asks for the default endpoint, which is why NoDefaultDevice leaves it empty and
    // still gets an error of its own.
    std::string deviceId;
    bool starts;
    // It is compared after a successful start as well, so rows that start must leave it empty.
    std::string error;  // the exact start error when it fails
    std::function<void(const OutputStatus&)> check;
    // When true, the test expects exactly one raise of the timer period during the stream,
    // otherwise none.
    bool timerDriven = false;
    // An empty string skips the sidecar check. A row that sets it must also start a stream, as the
    // check needs at least one capture.
    const char* sidecarHas = "";  // a line of the stream's capture sidecar
};

// The log is one instance shared by the whole process, so the number by itself means little:
// callers take it before and after the step under test and compare the difference. Each comparison
// yields 0 or 1, which is added to the count.
std::size_t logCount(const char* component, EngineLog::Level level)
{
    std::size_t count = 0;
    for (const EngineLog::Entry& entry : EngineLog::instance().entries())
        count += entry.component == component && entry.level == level;
    return count;
}

// Gives the first endpoint, "main" in this test. It must be in the list before a script runs,
// because front() on an empty list is undefined.
va::Endpoint& device(va::Configuration& configuration)
{
    return configuration.endpoints.front();
}

void noCheck(const OutputStatus&) {}

// Each name becomes part of a test name, so it must be unique and hold no spaces or punctuation.
// The two ClassNotRegistered rows mark a limit from both sides: three failures in a row still end
// in a start, a fourth is reported as the error.
const EndpointCase endpointCases[] = {
    {"ExclusiveSwitchedOffIsRefused", [](va::Configuration& c) { device(c).exclusiveRefused = true; },
     OutputMode::Exclusive, "", false, switchedOff,
     [](const OutputStatus& status) {
         // A refused Exclusive start still leaves a valid status behind, so the reason can be read
         // after the failure. The check of the failed flag at the end of the test builds on this.
         EXPECT_TRUE(status.valid);
         EXPECT_TRUE(status.failed);
         EXPECT_EQ(status.backend.actualFormat, "Unsupported / not initialized");
         // Windows result codes are signed 32-bit values, and this constant is above the signed
         // maximum. The cast turns it into the negative number that the status holds.
         EXPECT_EQ(status.backend.exclusiveInitResult, static_cast<std::int32_t>(0x8889000Eu));
     }},
    {"AutoDirectFallsBackWithTheReason", [](va::Configuration& c) { device(c).exclusiveRefused = true; },
     OutputMode::AutoDirect, "", true, "",
     [](const OutputStatus& status) {
         // The endpoint is scripted just as in the row before, and only the mode differs:
         // AutoDirect turns the refusal into a shared stream with a recorded reason instead of an
         // error.
         EXPECT_TRUE(status.backend.fallback);
         EXPECT_FALSE(status.backend.exclusive);
         EXPECT_EQ(status.backend.reason, std::string(switchedOff) + " Falling back to WASAPI Shared.");
     }},
    {"BusyInExclusive", [](va::Configuration& c) { device(c).busy = true; }, OutputMode::Exclusive, "", false,
     inUseRefused, noCheck},
    {"BusyInShared", [](va::Configuration& c) { device(c).busyInShared = true; }, OutputMode::Shared, "", false,
     "The audio device is in use by another program in exclusive mode.", noCheck},
    {"NoFormatAccepted", [](va::Configuration& c) { device(c).rejectsAll = true; }, OutputMode::Exclusive, "", false,
     "The endpoint rejected the requested native format in WASAPI Exclusive.",
     [](const OutputStatus& status) {
         // With every format rejected, the status must tell a format refusal, with its own result
         // code, from a refusal of exclusive mode as such.
         EXPECT_FALSE(status.backend.formatAccepted);
         EXPECT_EQ(status.backend.formatSupportResult, static_cast<std::int32_t>(0x88890008u));
     }},
    {"UnalignedBufferSucceedsAfterReactivation", [](va::Configuration& c) { device(c).unalignedBuffers = true; },
     OutputMode::Exclusive, "", true, "",
     [](const OutputStatus& status) {
         // The second activation must lead to the same kind of stream as a first one would: still
         // exclusive, still driven by events and still bit-perfect for the 16-bit source.
         EXPECT_TRUE(status.backend.exclusive);
         EXPECT_TRUE(status.backend.eventDriven);
         EXPECT_TRUE(status.bitPerfect);
     }},
    {"TimerOnlyDeviceRunsTimerDriven", [](va::Configuration& c) { device(c).timerOnly = true; },
     OutputMode::Exclusive, "", true, "",
     [](const OutputStatus& status) {
         EXPECT_TRUE(status.backend.exclusive);
         // The endpoint works without events, so the stream must run on a timer. The trailing true
         // of this row makes the test also expect one timer period call.
         EXPECT_FALSE(status.backend.eventDriven);
     },
     true},
    {"MinimumPeriodZeroUsesTheDefault", [](va::Configuration& c) { device(c).minimumPeriod = 0; },
     OutputMode::Exclusive, "", true, "", [](const OutputStatus& status) { EXPECT_TRUE(status.backend.exclusive); }},
    {"MinimumPeriodRefusedRetriesTheDefault",
     [](va::Configuration& c) { device(c).shortestPeriod = device(c).defaultPeriod; }, OutputMode::Exclusive, "", true,
     "",
     [](const OutputStatus& status) {
         // The shortest period the device takes is set to its default, so a shorter minimum period
         // is refused and the retry must succeed. The buffer size in the sidecar shows which
         // period was finally used.
         EXPECT_TRUE(status.backend.exclusive);
         EXPECT_TRUE(status.backend.eventDriven);
     },
     false, "buffer_frames=480\n"},  // the 10 ms default period at 48 kHz
    {"UnpluggedDeviceEvenInAutoDirect",
     [](va::Configuration& c) {
         // The healthy default endpoint "main" stays in the list. If AutoDirect quietly moved on
         // to it, the start would succeed and this row would fail.
         va::Endpoint unplugged = va::standardEndpoint("usb", "USB DAC");
         unplugged.state = win::DEVICE_STATE_UNPLUGGED;
         c.endpoints.push_back(unplugged);
     },
     OutputMode::AutoDirect, "usb", false, "The selected audio output device is not available.", noCheck},
    {"UnknownDevice", [](va::Configuration&) {}, OutputMode::Shared, "nowhere", false,
     "The selected audio output device is not available.", noCheck},
    {"ChosenDeviceIsOpened", [](va::Configuration& c) { c.endpoints.push_back(va::standardEndpoint("second", "Second")); },
     OutputMode::Shared, "second", true, "",
     [](const OutputStatus& status) { EXPECT_EQ(status.backend.endpointId, "second"); }},
    {"NoDefaultDevice", [](va::Configuration& c) { c.defaultEndpoint = -1; }, OutputMode::Shared, "", false,
     "No default Windows audio output device is available.", noCheck},
    {"ClassNotRegisteredThreeTimes", [](va::Configuration& c) { c.classNotRegistered = 3; }, OutputMode::Shared, "",
     true, "", noCheck},
    {"ClassNotRegisteredFourTimes", [](va::Configuration& c) { c.classNotRegistered = 4; }, OutputMode::Shared, "",
     false, "The audio device could not be started (error 0x80040154).", noCheck},
    {"ActivationNotRegisteredThreeTimes", [](va::Configuration& c) { c.activateClassNotRegistered = 3; },
     OutputMode::Shared, "", true, "", noCheck},
    {"ComStartFails", [](va::Configuration& c) { c.coInitializeFailures = 1; }, OutputMode::Shared, "", false,
     "Windows audio initialization failed.", noCheck},
    {"ControlEventFails", [](va::Configuration& c) { c.createEventFailures = 1; }, OutputMode::Shared, "", false,
     "A Windows audio control event could not be created.", noCheck},
    {"RenderServiceFails", [](va::Configuration& c) { c.getServiceFailures = 1; }, OutputMode::Shared, "", false,
     "The audio device could not be started (error 0x80004002).", noCheck},
    {"StartFails", [](va::Configuration& c) { c.startFailures = 1; }, OutputMode::Exclusive, "", false,
     "The audio device could not be started (error 0x80004005).", noCheck},
};

// GoogleTest finds this overload through the namespace of the type. Without it, a failure would
// print the raw bytes of the row instead of its name.
void PrintTo(const EndpointCase& c, std::ostream* out)
{
    *out << c.name;
}

class OutputEndpoint : public ::testing::TestWithParam<EndpointCase> {};

}  // namespace

// Runs one row from start to stop, then compares the log, the sidecar and the timer calls with
// what the row and the status promise.
TEST_P(OutputEndpoint, StartGivesThePromisedResult)
{
    const EndpointCase& c = GetParam();
    // Sets the call counts back, so the totals read at the end belong to this row alone.
    platform::seam::resetThreadSeam();
    va::Configuration configuration;
    configuration.endpoints.push_back(va::standardEndpoint("main", "Speakers"));
    configuration.speed = 4.0;
    // Must come after the push of "main", which the scripts change through front(), and before
    // VirtualSound is given the configuration.
    c.script(configuration);
    VirtualSound sound(configuration);
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 16));
    // A quarter of a second of silence: 48000 / 4 = 12000 frames of 16 bytes, two 64-bit samples
    // each, makes 192000 bytes.
    engine.feed(std::vector<std::uint8_t>(48000 / 4 * 16, 0));

    // Both baselines are taken before the start, because entries of earlier tests may still be in
    // the shared log.
    const std::size_t outputErrors = logCount("output", EngineLog::Error);
    const std::size_t outputWarnings = logCount("output", EngineLog::Warn);
    WasapiSharedBackend backend;
    backend.setMode(c.mode);
    backend.setDevice(c.deviceId);
    std::string error;
    bool started = engine.start(backend, error);
    EXPECT_EQ(started, c.starts) << error;
    EXPECT_EQ(error, c.error);
    // Taken before stop(), so it describes the start and not the ended stream.
    const OutputStatus status = backend.status();
    c.check(status);
    // A started stream must end by itself once the fed data has been played; stop() comes later
    // and so cannot hide a stream that never ends.
    if (started)
        EXPECT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, std::chrono::milliseconds(5000)));
    else
        EXPECT_EQ(engine.state(), EngineState::Starting);  // a failed start never wrote the byte
    backend.stop();

    // Only a refused Exclusive start files a status, and it logs one "output" error; only a
    // fallback logs a warning.
    EXPECT_EQ(logCount("output", EngineLog::Error) - outputErrors, status.failed ? 1u : 0u);
    // Holds for every row: failed is set exactly when an Exclusive start was refused and left a
    // valid status. An error in Shared or AutoDirect must leave it false.
    EXPECT_EQ(status.failed, c.mode == OutputMode::Exclusive && !started && status.valid);
    EXPECT_EQ(logCount("output", EngineLog::Warn) - outputWarnings, status.backend.fallback ? 1u : 0u);
    if (*c.sidecarHas) {
        // Guards the index below: with no capture, captureCount() - 1 would wrap round to a huge
        // number. The last capture is read because earlier attempts may have left their own.
        ASSERT_GE(sound.captureCount(), 1u);
        EXPECT_NE(sound.sidecar(sound.captureCount() - 1).find(c.sidecarHas), std::string::npos);
    }
    platform::seam::ThreadCallCounts calls = platform::seam::threadCallCounts();
    EXPECT_EQ(calls.timeBeginPeriods, c.timerDriven ? 1u : 0u);
    // Each raise of the timer period must be undone by the time stop() has returned, or the
    // process would keep the finer timer.
    EXPECT_EQ(calls.timeEndPeriods, calls.timeBeginPeriods);
}

INSTANTIATE_TEST_SUITE_P(Configurations, OutputEndpoint, ::testing::ValuesIn(endpointCases),
                         [](const ::testing::TestParamInfo<EndpointCase>& info) { return info.param.name; });

// Runs two starts on one backend, first a fallback to Shared and then a refused Exclusive start,
// and reads the diagnostics file after each.
TEST(OutputDiagnostics, OpenedAndRefusedStartsWriteTheirVariants)
{
    TempDir dir;
    // The file is expected in the directory of the running module, so the module is made to seem
    // to lie in the temporary directory.
    win::setModuleFileNameForTest(platform::utf8ToUtf16((dir.path() / "player").string()));
    ::setenv("CORVELANE_AUDIO_DIAGNOSTICS", "1", 1);
    va::Configuration configuration;
    configuration.endpoints.push_back(va::standardEndpoint("main", "Speakers"));
    configuration.endpoints.front().exclusiveRefused = true;
    configuration.speed = 4.0;
    VirtualSound sound(configuration);
    EngineSide engine(44100, 2);
    engine.publish(pcmSource(44100, 2, 16));
    engine.feed(std::vector<std::uint8_t>(4410 * 16, 0));
    const std::filesystem::path file = dir.path() / "wasapi-runtime-diagnostics.txt";
    // Opens the file anew at each call, so each check sees its current content. A file that can't
    // be opened gives an empty string, which fails the checks below.
    auto text = [&] {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };

    WasapiSharedBackend backend;
    backend.setMode(OutputMode::AutoDirect);
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    backend.stop();
    // rfind with position 0 can match at the start alone, so this asks whether the text begins
    // with the line.
    EXPECT_EQ(text().rfind("mode=AUDCLNT_SHAREMODE_SHARED\n", 0), 0u);
    EXPECT_NE(text().find("requested_mode=AutoDirect\nfallback=YES\nfallback_reason=Exclusive mode is switched off"),
              std::string::npos);

    backend.setMode(OutputMode::Exclusive);
    EXPECT_FALSE(engine.start(backend, error));
    // The refused start's text stands at the very beginning, so it has replaced the earlier report
    // and was not appended to it.
    EXPECT_EQ(text().rfind("requested_mode=Exclusive\nmode=AUDCLNT_SHAREMODE_EXCLUSIVE (failed)\n", 0), 0u);
    ::unsetenv("CORVELANE_AUDIO_DIAGNOSTICS");
    // The module name and the environment variable belong to the whole process, so both are put
    // back for the tests that follow.
    win::setModuleFileNameForTest(std::nullopt);
}
