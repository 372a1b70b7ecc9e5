// The first file of a start opened ahead on a thread of its own: the controller's open of that
// very file takes the work, any other open drops it, and a file changed in the meantime is
// opened as it is now. Never the picture of another file.
#include "tests/playback/ControllerRig.h"

#include "playback/controller/OpenAhead.h"
#include "platform/text/Paths.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace CorvelaneTest {
namespace {

using CorvelaneVideo::OpenAhead;

bool openPath(ControllerRig& rig, const std::filesystem::path& file)
{
    return rig.controller->open(platform::pathToWide(file), rig.openError);
}

bool showsAPicture(ControllerRig& rig)
{
    return rig.runUntil([&] { return !rig.sink.shown.empty(); }, 5000);
}

TEST(OpenAhead, TheOpenOfItsFileTakesTheWork)
{
    // The duration tells the two clips of these tests apart: 4.0 for this one and 10.0 for the
    // other, far beyond the 0.1 tolerance.
    const std::filesystem::path file = fixture("playback/avsync4.mkv");
    OpenAhead ahead(file, 1);
    ControllerRig rig;
    ASSERT_TRUE(openPath(rig, file)) << rig.openError;
    EXPECT_TRUE(rig.controller->hasVideo);
    EXPECT_TRUE(rig.controller->hasAudio);
    EXPECT_NEAR(rig.controller->duration, 4.0, 0.1);
    EXPECT_TRUE(showsAPicture(rig));
    // The controller's open has already claimed the work, so a second take with the same file and
    // mode must come back empty.
    EXPECT_FALSE(OpenAhead::take(file, 1)) << "taken once";
}

TEST(OpenAhead, AnotherFileIsOpenedAndTheWorkDropped)
{
    const std::filesystem::path ahead = fixture("playback/avsync4.mkv");
    const std::filesystem::path other = fixture("playback/avsync.mkv");
    OpenAhead work(ahead, 1);
    ControllerRig rig;
    ASSERT_TRUE(openPath(rig, other)) << rig.openError;
    // If the work for the first clip were handed out here, the duration would read 4.0 and miss
    // the 10.0 expected.
    EXPECT_NEAR(rig.controller->duration, 10.0, 0.1);
    EXPECT_TRUE(showsAPicture(rig));
    EXPECT_FALSE(OpenAhead::take(ahead, 1)) << "dropped at the first open";
}

TEST(OpenAhead, AFileChangedSinceIsOpenedAsItIsNow)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvelane-open-ahead";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "clip.mkv";
    // Overwriting lets the test run again over a folder left by an aborted run, where a plain copy
    // would throw.
    std::filesystem::copy_file(fixture("playback/avsync4.mkv"), file, std::filesystem::copy_options::overwrite_existing);
    OpenAhead ahead(file, 1);
    // Has to come before the second copy: the work must rest on the 4 second content, or the
    // thread might open the replaced file and the test would prove nothing.
    ahead.finish();
    std::filesystem::copy_file(fixture("playback/avsync.mkv"), file, std::filesystem::copy_options::overwrite_existing);
    ControllerRig rig;
    ASSERT_TRUE(openPath(rig, file)) << rig.openError;
    EXPECT_NEAR(rig.controller->duration, 10.0, 0.1);
    // The controller goes first because it may still hold the clip open, and Windows refuses to
    // delete an open file, which would make remove_all throw.
    rig.controller.reset();
    std::filesystem::remove_all(folder);
}

TEST(OpenAhead, AnotherHardwareModeOpensAnew)
{
    const std::filesystem::path file = fixture("playback/avsync4.mkv");
    OpenAhead ahead(file, 0);
    // Same file, but the work was begun with 0 and is asked for with 1, so the path alone is not
    // enough for a match.
    EXPECT_FALSE(OpenAhead::take(file, 1));
    ControllerRig rig;
    ASSERT_TRUE(openPath(rig, file)) << rig.openError;
    EXPECT_TRUE(showsAPicture(rig));
}

TEST(OpenAhead, AFileThatCannotBeProbedGivesTheProbesError)
{
    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "corvelane-no-such-clip.mkv";
    OpenAhead ahead(missing, 1);
    ControllerRig rig;
    // The failure on the work's own thread must surface here as an ordinary failed open with a
    // text, not as an exception or a success.
    EXPECT_FALSE(openPath(rig, missing));
    EXPECT_FALSE(rig.openError.empty());
}

}  // namespace
}  // namespace CorvelaneTest
