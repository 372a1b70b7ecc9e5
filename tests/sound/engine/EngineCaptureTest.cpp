// Whole streams through the engine with every stage off: what the output takes is the file's
// sound, byte for byte.
#include <gtest/gtest.h>

#include "sound/registry/BackendRegistry.h"
#include "tests/sound/cue/Album.h"
#include "tests/sound/engine/EngineRig.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

// Compares the captured bytes with the reference decode. The size is checked on its own first, so
// a wrong length shows as two numbers, while the comparison inside EXPECT_TRUE does not print the
// buffers.
TEST(EngineCapture, AFlacPlaysBitIdenticalToFfmpeg)
{
    EngineRig rig;
    rig.open(fixture("engine/clip48.flac"));
    rig.playToEnd();
    const auto capture = rig.output->lastCapture();
    EXPECT_EQ(capture.size(), clipFrames * stereoFrameBytes);
    EXPECT_TRUE(capture == referenceFrames(fixture("engine/clip48.flac")));
    EXPECT_EQ(rig.engine->positionFrames(), clipFrames);
    EXPECT_FALSE(rig.engine->outputFailed());
    EXPECT_EQ(rig.engine->outputError(), "");
}

// Length and position count from the start of the track, not of the file behind it, so both equal
// the track's end minus its start.
TEST(EngineCapture, ACueTrackPlaysExactlyItsFrames)
{
    TempDir dir;
    EngineRig rig;
    rig.open(trackRef(writeAlbumSheet(dir), 2));
    EXPECT_EQ(rig.engine->lengthFrames(), albumTrackTwoEnd - albumTrackTwoStart);
    rig.playToEnd();
    EXPECT_TRUE(rig.output->lastCapture() == albumTrackTwoReference());
    EXPECT_EQ(rig.engine->positionFrames(), albumTrackTwoEnd - albumTrackTwoStart);
}

TEST(EngineCapture, TheOpenIsLoggedWithTheSourcesFacts)
{
    EngineRig rig;
    const std::string mark = logMark();
    rig.open(fixture("engine/clip48.flac"));
    // The rate is read from the decoder, so the expected line follows the fixture; the integer
    // division drops the fraction of a kilobit.
    const std::int64_t kbps = rig.engine->decoders[0].bitRate() / 1000;
    EXPECT_EQ(logMessagesSince(mark, "open"),
              std::vector<std::string>{fixture("engine/clip48.flac").string() + " | flac, 48000 Hz, 16-bit, 2 ch, 2 s, "
                                       + std::to_string(kbps) + " kb/s"});
}

TEST(EngineCapture, TheStartFilesTheSourceUnderTheEnginesKey)
{
    EngineRig rig(FakeSoundOutput::Pace::Stepped);
    rig.open(fixture("engine/clip48.flac"));
    std::string error;
    ASSERT_TRUE(rig.engine->startPlayback(error)) << error;
    const auto starts = rig.output->runs();
    // Later lines index the first run, so the test must stop here unless exactly one was recorded.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].hadRequest);
    EXPECT_EQ(starts[0].request.sampleRate, 48000u);
    EXPECT_EQ(starts[0].request.channels, 2u);
    EXPECT_EQ(starts[0].request.validBits, 16u);
    EXPECT_TRUE(starts[0].request.lossless);
    EXPECT_FALSE(starts[0].request.isFloat);
    EXPECT_EQ(starts[0].format.sampleRate, 48000u);
    // This 16 is bytes per frame, eight for each of two channels, unlike the 16 valid bits of the
    // source above.
    EXPECT_EQ(starts[0].format.blockAlign, 16u);
    // The output's own view of the key.
    EXPECT_EQ(rig.output->status().request.sampleRate, 48000u);
    EXPECT_EQ(rig.output->status().request.validBits, 16u);
}

// The registry is one shared instance that outlives the engine. The inner scope destroys the rig,
// and the key is afterwards used just as a lookup value.
TEST(EngineCapture, TheEngineClearsItsRegistryEntryWhenDestroyed)
{
    const AudioFormat* key = nullptr;
    {
        EngineRig rig(FakeSoundOutput::Pace::Stepped);
        rig.open(fixture("engine/clip48.flac"));
        std::string error;
        ASSERT_TRUE(rig.engine->startPlayback(error)) << error;
        key = rig.output->runs().at(0).key;
        SourceFormat request;
        // The entry has to exist first, or its absence after the scope would prove nothing.
        ASSERT_TRUE(BackendRegistry::instance().request(key, request));
        // Sets a mode other than the Shared expected at the end, so that reading Shared shows the
        // setting went with the engine.
        BackendRegistry::instance().setRequestedMode(key, OutputMode::Exclusive);
    }
    SourceFormat request;
    EXPECT_FALSE(BackendRegistry::instance().request(key, request));
    EXPECT_EQ(BackendRegistry::instance().requestedMode(key), OutputMode::Shared);
}

}  // namespace
}  // namespace Corvelane
