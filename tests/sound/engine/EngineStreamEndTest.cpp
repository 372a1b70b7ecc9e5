// How a stream ends: what the decode thread reports about the file, the limiter's tail, and
// whether the output played the stream out or failed.
#include <gtest/gtest.h>

#include <charconv>

#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/sound/engine/EngineRig.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

std::string tenths(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr);
}

// The damaged clip with three times its size of zeros after it: the container's length
// estimate grows to about 13 s while the sound ends after 3.3 s.
std::filesystem::path damagedAndShort(const TempDir& dir, std::size_t damagedPackets = 3)
{
    const auto path = damagedAacCopy(dir, 40, 40 + damagedPackets);
    std::vector<std::uint8_t> bytes = readBytes(path);
    bytes.resize(bytes.size() * 4, 0);
    writeBytes(path, bytes.data(), bytes.size());
    return path;
}

TEST(EngineStreamEnd, DamageAndAnEarlyEndAreOneWarning)
{
    TempDir dir;
    EngineRig rig;
    const std::string mark = logMark();
    rig.open(damagedAndShort(dir));
    rig.playToEnd();
    const double rate = rig.engine->format().sampleRate;
    const double played = static_cast<double>(rig.output->lastCapture().size() / rig.engine->format().blockAlign);
    const double length = static_cast<double>(rig.engine->lengthFrames());
    ASSERT_GT(length, played + 9 * rate);
    EXPECT_EQ(logMessagesSince(mark, "decoder"),
              std::vector<std::string>{"3 damaged block(s) of the file were skipped; playback carried on after them. "
                                       "The file ended early, at " + tenths(played / rate) + " of "
                                       + tenths(length / rate) + " s."});
    EXPECT_FALSE(rig.engine->outputFailed());
}

TEST(EngineStreamEnd, ADecodingErrorIsLogged)
{
    TempDir dir;
    EngineRig rig;
    const std::string mark = logMark();
    rig.open(damagedAacCopy(dir, 20, 20 + 257));
    rig.playToEnd();
    const auto messages = logMessagesSince(mark, "decoder");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("256 damaged block(s) of the file were skipped; playback carried on after them. "
                                "The file ended early, at 0.2 of 3.2 s.", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1], "Decoding stopped on an error: An audio packet could not be decoded: Invalid data found "
                           "when processing input");
}

// A sheet whose one track starts at 6 s of a file that claims 13 s and holds 3.3 s of sound.
std::filesystem::path trackPastTheSound(const TempDir& dir)
{
    const auto audio = damagedAndShort(dir, 0);
    writeText(dir / "short.cue", "FILE \"" + audio.string() + "\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:06:00\n");
    return std::filesystem::path((dir / "short.cue").string() + "|1");
}

TEST(EngineStreamEnd, AFileWithoutSoundSaysSo)
{
    TempDir dir;
    EngineRig rig;
    const std::string mark = logMark();
    rig.open(trackPastTheSound(dir));
    ASSERT_GT(rig.engine->lengthFrames(), 0u);
    rig.playToEnd();
    EXPECT_EQ(logMessagesSince(mark, "decoder"),
              std::vector<std::string>{"The file contains no audio that can be played; it may be damaged or incomplete."});

    // A seek to the very end is no file without sound: the stream just has nothing left.
    rig.open(fixture("engine/clip48.flac"));
    const std::string second = logMark();
    std::string error;
    ASSERT_TRUE(rig.engine->seek(clipFrames, error)) << error;
    rig.playToEnd();
    EXPECT_TRUE(logMessagesSince(second, "decoder").empty());
    EXPECT_EQ(rig.engine->positionFrames(), clipFrames);
}

TEST(EngineStreamEnd, TheLimitersTailLosesNoFrame)
{
    EngineRig rig;
    rig.open(fixture("engine/clip48.flac"));
    rig.engine->limiter.boostDb = 6.0;
    rig.engine->limiter.enabled = true;
    rig.playToEnd();
    const auto samples = asSamples(rig.output->lastCapture());
    ASSERT_EQ(samples.size(), clipFrames * 2);
    double peak = 0.0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, Limiter::ceilingFactor() + 1e-9);
    EXPECT_GT(peak, 0.7);  // the boost raised the 0.5 tone
}

TEST(EngineStreamEnd, TheEngineTellsAPlayOutFromAFailedOutput)
{
    EngineRig rig(FakeSoundOutput::Pace::RealTime);
    rig.open(fixture("engine/clip48.flac"));
    std::string error;
    ASSERT_TRUE(rig.engine->startPlayback(error)) << error;
    EXPECT_FALSE(rig.engine->outputFailed());  // still playing
    const std::string lost = "The audio stream stopped by itself (no error code): the device was lost, changed its "
                             "format or was taken by another program. Device: Fake output";
    rig.output->loseDevice(lost);
    ASSERT_TRUE(rig.waitForState(EngineState::Stopped));
    EXPECT_TRUE(rig.engine->outputFailed());
    EXPECT_EQ(rig.engine->outputError(), lost);

    // The engine's own stop is no failure; a later play-out is none either.
    rig.engine->stop();
    EXPECT_FALSE(rig.engine->outputFailed());
    EXPECT_EQ(rig.engine->outputError(), "");
}

TEST(EngineStreamEnd, APlayOutIsNoFailure)
{
    EngineRig rig;
    rig.open(fixture("engine/clip48.flac"));
    rig.playToEnd();
    EXPECT_FALSE(rig.engine->outputFailed());
    EXPECT_EQ(rig.engine->outputError(), "");
}

}  // namespace
}  // namespace Corvelane
