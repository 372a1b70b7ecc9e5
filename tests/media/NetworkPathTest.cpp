/*
 * Checks isNetworkPath against a table of path texts. The fixture declares drive Z remote, drive C
 * fixed and one temporary folder the remote root, so the answers don't depend on the machine's
 * real drives. Each case goes through pathOf, which fills in that folder and converts the UTF-8
 * text to a path.
 */
#include "media/input/NetworkPath.h"
#include "platform/files/TestSeam.h"
#include "platform/files/WinFiles.h"
#include "platform/text/Paths.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* name;
    std::string path;  // UTF-8; "{share}" stands for the test's remote root
    bool network;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class NetworkPath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        platform::seam::resetFileSeam();
        // Drive Y is left undeclared on purpose of the table's unknown drive case, which expects
        // false.
        platform::seam::setDriveType(u'Z', win::DRIVE_REMOTE);
        platform::seam::setDriveType(u'C', win::DRIVE_FIXED);
        platform::seam::setRemoteRoot(dir / "share");
    }
    void TearDown() override { platform::seam::resetFileSeam(); }

    // The temporary folder isn't known when the table is built, so cases name it by a placeholder.
    // "{share}/films/film.mkv" becomes the folder's path followed by "/films/film.mkv"; text
    // without the placeholder passes unchanged.
    std::filesystem::path pathOf(const std::string& text) const
    {
        const std::string share = "{share}";
        std::string utf8 = text;
        if (auto at = utf8.find(share); at != std::string::npos)
            utf8.replace(at, share.size(), platform::pathToUtf8(dir / "share"));
        return platform::pathFromUtf8(utf8);
    }

    CorvelaneTest::TempDir dir;
};

TEST_P(NetworkPath, JudgesTheTextAndTheDriveBehindIt)
{
    EXPECT_EQ(CorvelaneVideo::isNetworkPath(pathOf(GetParam().path)), GetParam().network);
}

INSTANTIATE_TEST_SUITE_P(
    Input, NetworkPath,
    ::testing::Values(
        PathCase{"uncServer", "\\\\server\\share\\film.mkv", true},
        PathCase{"twoBackslashesAlone", "\\\\", true},
        PathCase{"twoBackslashesAndQuestionMark", "\\\\?", true},
        PathCase{"longUnc", "\\\\?\\UNC\\server\\share\\film.mkv", true},
        PathCase{"longUncLowerCase", "\\\\?\\unc\\server\\share\\film.mkv", false},
        PathCase{"longDriveOnRemoteDrive", "\\\\?\\Z:\\film.mkv", false},
        PathCase{"longDriveOnLocalDrive", "\\\\?\\C:\\film.mkv", false},
        PathCase{"remoteDrive", "Z:\\films\\film.mkv", true},
        PathCase{"remoteDriveAlone", "Z:", true},
        PathCase{"remoteDriveLowerCase", "z:\\film.mkv", true},
        PathCase{"localDrive", "C:\\films\\film.mkv", false},
        PathCase{"unknownDrive", "Y:\\film.mkv", false},
        PathCase{"underRemoteRoot", "{share}/films/film.mkv", true},
        PathCase{"nonAsciiUnderRemoteRoot", "{share}/\xC3\xBC\xD0\x96/\xE2\x98\x83.mkv", true},
        PathCase{"remoteRootItself", "{share}", true},
        PathCase{"ordinaryLocalPath", "/proc/self/status", false},
        PathCase{"emptyPath", "", false},
        PathCase{"relativeName", "film.mkv", false},
        PathCase{"relativeFolder", "films/film.mkv", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
