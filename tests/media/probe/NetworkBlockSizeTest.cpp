/*
 * Checks when a path gets FFmpeg's blocksize option and with which value. The table test fakes the
 * drive types, sets the environment variable and reads the option back through blockSizeFor; the
 * last test opens real files, one of them under a faked remote root. Seam and environment outlive
 * a single test, so both are put back afterwards.
 */
#include "media/probe/NetworkBlockSize.h"

#include "media/probe/Probe.h"
#include "platform/files/TestSeam.h"
#include "platform/files/WinFiles.h"
#include "platform/text/Paths.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

extern "C" {
#include <libavutil/dict.h>
}

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name)
    {
        // The text is copied before set runs, because a later setenv or unsetenv may invalidate
        // what getenv returned. The name is kept as a pointer and must outlive the object.
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ~ScopedEnvironment() { set(old_); }

private:
    void set(const std::optional<std::string>& value)
    {
        // No value removes the variable; an empty string leaves it set but empty, which the
        // unc_empty case needs.
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

class NetworkSeam : public ::testing::Test {
protected:
    void SetUp() override { platform::seam::resetFileSeam(); }
    void TearDown() override { platform::seam::resetFileSeam(); }
};

std::optional<std::string> blockSizeFor(const fs::path& path)
{
    AVDictionary* options = nullptr;
    CorvelaneVideo::applyNetworkBlockSize(&options, path);
    const AVDictionaryEntry* entry = av_dict_get(options, "blocksize", nullptr, 0);
    std::optional<std::string> value;
    // The entry belongs to the dictionary, so its text is copied out before the free.
    if (entry)
        value = entry->value;
    av_dict_free(&options);
    return value;
}

struct BlockCase {
    const char* name;
    const char* path;  // UTF-8
    std::optional<std::string> environment;
    std::optional<std::string> blockSize;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }


class BlockSizeRule : public NetworkSeam, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockSizeRule, IsSetOnlyForNetworkPaths)
{
    const BlockCase& c = GetParam();
    // Drive letters are classed by these settings, so the machine running the test needs no such
    // drives.
    platform::seam::setDriveType(u'N', win::DRIVE_REMOTE);
    platform::seam::setDriveType(u'C', win::DRIVE_FIXED);
    ScopedEnvironment environment("CORVELANE_NET_BLOCK", c.environment);
    EXPECT_EQ(blockSizeFor(platform::pathFromUtf8(c.path)), c.blockSize);
}

// Unset and empty both fall back to 1048576, while "lots" passes through unchecked. The long-path
// prefix must not make a local drive count as network.
INSTANTIATE_TEST_SUITE_P(Probe, BlockSizeRule, ::testing::Values(
    BlockCase{"unc_configured", R"(\\server\share\film.mkv)", "65536", "65536"},
    BlockCase{"unc_unset", R"(\\server\share\film.mkv)", std::nullopt, "1048576"},
    BlockCase{"unc_empty", R"(\\server\share\film.mkv)", "", "1048576"},
    BlockCase{"unc_unchecked", R"(\\server\share\film.mkv)", "lots", "lots"},
    BlockCase{"long_unc", R"(\\?\UNC\server\share\film.mkv)", "65536", "65536"},
    BlockCase{"remote_drive", R"(N:\films\film.mkv)", "65536", "65536"},
    BlockCase{"local_drive", R"(C:\films\film.mkv)", "65536", std::nullopt},
    BlockCase{"long_local_drive", R"(\\?\C:\films\film.mkv)", "65536", std::nullopt},
    BlockCase{"relative", "film.mkv", "65536", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// End to end on a real file under the test's remote root: the probe hands FFmpeg the configured
// block size as it is, which FFmpeg's file protocol refuses when it is not a number.
TEST_F(NetworkSeam, ProbeOfARemoteFileCarriesTheBlockSize)
{
    CorvelaneTest::TempDir remote, local;
    const fs::path source = CorvelaneTest::fixture("probe/four_streams.mkv");
    fs::copy_file(source, remote / "film.mkv");
    fs::copy_file(source, local / "film.mkv");
    platform::seam::setRemoteRoot(remote.path());

    ScopedEnvironment unusable("CORVELANE_NET_BLOCK", "not-a-number");
    EXPECT_EQ(CorvelaneVideo::probeMedia(remote / "film.mkv", false).error,
              "The file could not be opened: Invalid argument");
    // The same bad value is still in force, so opening without error shows the option was not
    // applied to the local copy.
    EXPECT_EQ(CorvelaneVideo::probeMedia(local / "film.mkv", false).error, "");

    // Saves not-a-number as its old value. Destruction runs in reverse order, so that is restored
    // first, and then the earlier object restores what was there before the test.
    ScopedEnvironment usable("CORVELANE_NET_BLOCK", "65536");
    const auto info = CorvelaneVideo::probeMedia(remote / "film.mkv", false);
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.streams.size(), 4u);
}

}  // namespace
