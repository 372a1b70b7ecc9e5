/*
 * Builds an engine over a fake output and gives tests blocking helpers to open a file, play it to
 * the end and wait for a state. What the output captured can then be compared byte for byte with a
 * decoding made by ffmpeg, cut to the same frame range. Log checks work in a pair: a mark goes
 * into the log first, and messages are later collected from that mark on.
 */
#include "tests/sound/engine/EngineRig.h"

#include <gtest/gtest.h>

#include <atomic>

#include "sound/log/EngineLog.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/support/Fixtures.h"

namespace CorvelaneTest {

using namespace Corvelane;

EngineRig::EngineRig(FakeSoundOutput::Pace pace, double speed)
{
    auto backend = std::make_unique<FakeSoundOutput>(pace, speed);
    // The raw pointer has to be taken before the move, which leaves backend null; it is valid only
    // while the engine lives.
    output = backend.get();
    engine = std::make_unique<AudioEngine>(std::move(backend));
}

void EngineRig::open(const std::filesystem::path& path)
{
    std::string error;
    // A failed ASSERT returns from this helper only, so the calling test carries on after
    // recording the failure.
    ASSERT_TRUE(engine->open(path, error)) << error;
}

bool EngineRig::waitForState(EngineState state, std::chrono::milliseconds timeout)
{
    return waitUntil([&] { return engine->state() == state; }, timeout);
}

void EngineRig::playToEnd()
{
    std::string error;
    ASSERT_TRUE(engine->startPlayback(error)) << error;
    // Stopped is also the state before a start, so this wait means something only after
    // startPlayback has succeeded.
    ASSERT_TRUE(waitForState(EngineState::Stopped, std::chrono::milliseconds(20000)));
}

std::vector<std::uint8_t> referenceFrames(const std::filesystem::path& file, std::uint64_t first, std::uint64_t end)
{
    std::string trim;
    // With both bounds 0 no filter is added. The end is exclusive: first 0 and end 4800 give
    // exactly 4800 frames.
    if (first != 0 || end != 0)
        trim = " -af atrim=start_sample=" + std::to_string(first)
               + (end != 0 ? ":end_sample=" + std::to_string(end) : std::string());
    // Eight-byte samples make a stereo frame 16 bytes, which matches stereoFrameBytes.
    return ffmpegBytes("-threads 1 -i " + shellQuote(file.string()) + " -map 0:a:0" + trim + " -c:a pcm_f64le -f f64le");
}

std::vector<std::uint8_t> leadingFrames(const std::vector<std::uint8_t>& capture, std::uint64_t frames)
{
    const std::size_t bytes = std::min<std::size_t>(capture.size(), frames * stereoFrameBytes);
    return {capture.begin(), capture.begin() + static_cast<std::ptrdiff_t>(bytes)};
}

std::string logMark()
{
    static std::atomic<int> count{0};
    std::string mark = "mark " + std::to_string(++count);
    EngineLog::instance().info("test", mark);
    return mark;
}

std::vector<std::string> logMessagesSince(const std::string& mark, const std::string& component)
{
    std::vector<std::string> messages;
    const auto entries = EngineLog::instance().entries();
    bool after = false;
    for (const EngineLog::Entry& entry : entries) {
        if (entry.component == "test" && entry.message == mark)
            after = true;
        else if (after && entry.component == component)
            messages.push_back(entry.message);
    }
    // A lost mark leaves the result empty, which would otherwise satisfy a test that expects no
    // messages.
    EXPECT_TRUE(after) << "the log lost " << mark;
    return messages;
}

}  // namespace CorvelaneTest
