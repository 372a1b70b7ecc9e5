// Pause and resume from one thread while another starts and stops the output: no data race, no
// lost stop (a pause must never swallow the Quit a stop is waiting on) and no hang.
#include "sound/log/EngineLog.h"
#include "sound/output/OutputDeadlines.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/sound/output/Sources.h"

#include <gtest/gtest.h>

using namespace Corvelane;
using namespace CorvelaneTest;
using namespace std::chrono_literals;
namespace va = win::virtualaudio;

namespace {

std::size_t deviceErrors()
{
    std::size_t count = 0;
    for (const EngineLog::Entry& entry : EngineLog::instance().entries())
        count += entry.component == "device" && entry.level == EngineLog::Error;
    return count;
}

std::chrono::milliseconds scaled(long milliseconds)
{
    return std::chrono::milliseconds(static_cast<long>(milliseconds * timingScale()));
}

}  // namespace

TEST(OutputPauseRace, PauseAndResumeDuringStartsAndStops)
{
    // Short enough that a swallowed Quit or a hang shows within the test's time, long enough
    // for a busy sanitizer build.
    setOutputDeadlines({scaled(2000), scaled(500), scaled(1500), scaled(300)});
    va::Configuration configuration;
    configuration.endpoints.push_back(va::standardEndpoint("main", "Speakers"));
    configuration.speed = 4.0;
    VirtualSound sound(configuration);
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 32, true, 0x3, false));
    engine.feed(std::vector<std::uint8_t>(48000 * 2 * 8 * 4, 0), false);
    WasapiSharedBackend backend;
    const std::size_t errorsBefore = deviceErrors();

    std::atomic<bool> done{false};
    std::atomic<long> toggles{0};
    std::thread gui([&] {
        for (long i = 0; i < 200000 && !done.load(); ++i) {
            backend.pause();
            backend.resume();
            toggles.fetch_add(1);
            if (i % 16 == 0)
                std::this_thread::yield();
        }
    });

    const auto giveUp = std::chrono::steady_clock::now() + scaled(6000);
    int cycles = 0;
    int failedStarts = 0;
    std::string lastError;
    for (; cycles < 30 && std::chrono::steady_clock::now() < giveUp; ++cycles) {
        std::string error;
        if (!engine.start(backend, error)) {
            ++failedStarts;
            lastError = error;
        }
        std::this_thread::sleep_for(2ms);
        backend.stop();
    }
    done = true;
    gui.join();

    EXPECT_GE(cycles, 5);
    EXPECT_GT(toggles.load(), 0);
    EXPECT_EQ(failedStarts, 0) << lastError;
    EXPECT_EQ(deviceErrors() - errorsBefore, 0u);  // no stream was given up
    EXPECT_EQ(engine.state(), EngineState::Stopped);
}
