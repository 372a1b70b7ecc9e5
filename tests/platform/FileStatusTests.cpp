// File sizes and times from the status record, the directory walk with its seams, and
// unmounted mount points.
#include "platform/files/DirectoryWalk.h"
#include "platform/files/FileInfo.h"
#include "platform/files/MountPoints.h"
#include "platform/files/TestSeam.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Clears the seam before and after each test, since a failure planted for one walk would otherwise
// reach the tests that follow.
class FileStatus : public ::testing::Test {
protected:
    void SetUp() override { platform::seam::resetFileSeam(); }
    void TearDown() override { platform::seam::resetFileSeam(); }
    // Makes the parent folders first, so a name such as "root/a/b/y" builds its whole branch.
    void writeFile(const std::string& name)
    {
        fs::create_directories((dir / name).parent_path());
        CorvelaneTest::writeText(dir / name, "x");
    }
    CorvelaneTest::TempDir dir;
};

// A link reports its target's 1234 bytes. A folder has no file size and fails just as a missing
// path does, with -1 and the error set.
TEST_F(FileStatus, SizesFollowLinksAndFailWithMinusOne)
{
    CorvelaneTest::writeText(dir / "a.bin", std::string(1234, 'x'));
    fs::create_symlink(dir / "a.bin", dir / "link");
    std::error_code error;
    EXPECT_EQ(platform::fileSizeOf(dir / "a.bin", error), 1234);
    EXPECT_FALSE(error);
    EXPECT_EQ(platform::fileSizeOf(dir / "link", error), 1234);
    EXPECT_EQ(platform::fileSizeOf(dir / "missing", error), -1);
    EXPECT_TRUE(error);
    EXPECT_EQ(platform::fileSizeOf(dir.path(), error), -1);
    EXPECT_TRUE(error);
}

struct TimeCase {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    std::int64_t expected;
};

class FileTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FileTimes, CountWholeSecondsSince1601TruncatedTowardZero)
{
    EXPECT_EQ(platform::fileTimeSecondsFromUnix(GetParam().seconds, GetParam().nanoseconds), GetParam().expected);
}

// 1601 lies 11644473600 seconds before 1970, so second 0 maps to that number. Half a second before
// 1601 becomes 0 and not -1, which tells truncation from rounding down. Times too far back give
// the unreadable marker, and times too far ahead stop at INT64_MAX / 10000000, the most whole
// seconds that a signed 64-bit count of 100 ns ticks can hold.
INSTANTIATE_TEST_SUITE_P(
    Files, FileTimes,
    ::testing::Values(TimeCase{0, 0, 11644473600}, TimeCase{1700000000, 999999999, 13344473600},
                      TimeCase{-11644473600, 0, 0}, TimeCase{-11644473601, 500000000, 0},
                      TimeCase{-11644473602, 0, -2}, TimeCase{INT64_MIN / 2, 0, platform::unreadableFileTimeSeconds},
                      TimeCase{INT64_MAX / 2, 0, INT64_MAX / 10000000}));

TEST_F(FileStatus, TheFileTimeComesFromTheModificationTime)
{
    CorvelaneTest::writeText(dir / "a.bin", "x");
    // UTIME_OMIT leaves the access time as it is; the modification time gets an extra 0.75 s,
    // which the result must drop.
    const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 750000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "a.bin").c_str(), times, 0), 0);
    std::error_code error;
    EXPECT_EQ(platform::fileTimeSeconds(dir / "a.bin", error), 1600000000 + 11644473600);
    EXPECT_FALSE(error);
    EXPECT_EQ(platform::fileTimeSeconds(dir / "missing", error), platform::unreadableFileTimeSeconds);
    EXPECT_TRUE(error);
}

// Runs a walk to its end or failure and returns the entries' names relative to ROOT. Folders that
// could not be opened go to UNOPENED, and a failure sets FAILED but never clears it, so the caller
// starts it at false. Either pointer may be null when the caller does not need the answer.
std::set<std::string> walkAll(const fs::path& root, std::set<std::string>* unopened = nullptr,
                              bool* failed = nullptr)
{
    std::set<std::string> seen;
    platform::DirectoryWalk walk(root);
    EXPECT_TRUE(walk.started());
    for (;;) {
        const platform::DirectoryWalk::Step step = walk.next();
        if (step == platform::DirectoryWalk::Step::end)
            break;
        if (step == platform::DirectoryWalk::Step::failed) {
            if (failed)
                *failed = true;
            break;
        }
        // On an unopenedFolder step entry() names the folder itself, so this line serves both
        // kinds of step.
        const std::string name = walk.entry().path().lexically_relative(root).string();
        if (step == platform::DirectoryWalk::Step::unopenedFolder) {
            if (unopened)
                unopened->insert(name);
        } else {
            seen.insert(name);
        }
    }
    return seen;
}

// The link appears as an entry, but nothing below it does, so a link back to a parent cannot make
// the walk endless. When "a" cannot be opened, it is still listed as an entry and also reported as
// unopened; its contents are missing and the walk goes on to its siblings.
TEST_F(FileStatus, TheWalkReportsFoldersItCannotOpenAndNeverFollowsDirectoryLinks)
{
    for (const char* name : {"root/a/x", "root/a/b/y", "root/c/z", "root/d"})
        writeFile(name);
    fs::create_directory_symlink(dir / "root" / "a", dir / "root" / "link");
    EXPECT_EQ(walkAll(dir / "root"),
              (std::set<std::string>{"a", "a/x", "a/b", "a/b/y", "c", "c/z", "d", "link"}));

    platform::seam::failDirectoryOpen(dir / "root" / "a");
    std::set<std::string> unopened;
    EXPECT_EQ(walkAll(dir / "root", &unopened), (std::set<std::string>{"a", "c", "c/z", "d", "link"}));
    EXPECT_EQ(unopened, (std::set<std::string>{"a"}));

    // At the root there is nothing to go on to, so the failure shows in started() and not as a
    // step, the same as for a missing folder.
    platform::seam::failDirectoryOpen(dir / "root");
    EXPECT_FALSE(platform::DirectoryWalk(dir / "root").started());
    EXPECT_FALSE(platform::DirectoryWalk(dir / "none").started());
}

// Of four files, two are reported before the walk fails. Only the number is compared, because the
// order in which a folder lists its entries is not fixed.
TEST_F(FileStatus, TheWalkFailsAfterTheEntryTheSeamNames)
{
    for (const char* name : {"root/a", "root/b", "root/c", "root/d"})
        writeFile(name);
    platform::seam::failWalkAfterEntry(2);
    bool failed = false;
    EXPECT_EQ(walkAll(dir / "root", nullptr, &failed).size(), 2u);
    EXPECT_TRUE(failed);
}

// Being unmounted takes two things: the path is listed in the table and nothing is mounted there.
// "other" and "/" are not listed, and /proc is listed but mounted. The comment, the blank line and
// the \040 escape must all be coped with.
TEST_F(FileStatus, AMountPointOfTheTableWithNothingMountedIsUnmounted)
{
    fs::create_directories(dir / "media" / "disk one");
    fs::create_directories(dir / "other");
    CorvelaneTest::writeText(dir / "fstab", "# table\n\nUUID=1 " + (dir / "media").string() +
                                                "/disk\\040one ext4 defaults 0 2\nproc /proc proc defaults 0 0\n");
    platform::seam::setFileSystemTable(dir / "fstab");
    EXPECT_TRUE(platform::isUnmountedMountPoint(dir / "media" / "disk one"));
    // Appending an empty part adds a trailing slash, which must not hide the match.
    EXPECT_TRUE(platform::isUnmountedMountPoint(dir / "media" / "disk one" / ""));
    EXPECT_FALSE(platform::isUnmountedMountPoint(dir / "other"));
    EXPECT_FALSE(platform::isUnmountedMountPoint("/proc"));
    EXPECT_FALSE(platform::isUnmountedMountPoint("/"));
}

// One file or folder to create, with its owner and mode, and the answer expected for it.
struct ProtectionCase {
    const char* what;
    mode_t mode;
    bool otherOwner;  // owned by a user and group this process is not
    bool isFolder;
    bool writeProtected;
};

void PrintTo(const ProtectionCase& c, std::ostream* out) { *out << c.what; }

class WriteProtection : public ::testing::TestWithParam<ProtectionCase> {};

// Read from the bits of the class this user falls in, so the superuser, who may write anyway,
// gets the same answer as anyone else.
TEST_P(WriteProtection, FollowsThePermissionBitsOfThisUsersClass)
{
    const ProtectionCase& c = GetParam();
    CorvelaneTest::TempDir dir;
    const fs::path path = dir / "thing";
    if (c.isFolder)
        fs::create_directory(path);
    else
        CorvelaneTest::writeText(path, "x");
    // Giving a file to another owner needs the superuser's rights on Linux; ASSERT ends the row
    // here if the call fails.
    if (c.otherOwner) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    // Set after creation, because the process's umask would have cut bits from a mode given at
    // creation.
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(platform::isWriteProtected(path), c.writeProtected);
    ::chmod(path.c_str(), 0700);
}

// Only one digit of the mode counts for each row. In 0466 the owner's 4 makes the file protected
// although group and others may write. For another's file this process falls among the others, so
// 0446 is writable by its last 6, and 0644 is protected by its last 4.
INSTANTIATE_TEST_SUITE_P(Files, WriteProtection,
                         ::testing::Values(ProtectionCase{"own writable file", 0644, false, false, false},
                                           ProtectionCase{"own read-only file", 0444, false, false, true},
                                           ProtectionCase{"own file writable by others only", 0466, false, false, true},
                                           ProtectionCase{"another's file writable by others", 0446, true, false, false},
                                           ProtectionCase{"another's file writable by its owner", 0644, true, false, true},
                                           ProtectionCase{"own writable folder", 0755, false, true, false},
                                           ProtectionCase{"own read-only folder", 0555, false, true, true}));

// Opening a FIFO for writing waits until a reader comes, so the answer has to come from the mode
// bits without opening it; a check that opened it could hang here. A missing path counts as not
// protected.
TEST(WriteProtection, SomethingThatIsNotThereIsNotProtectedAndAFifoDoesNotHold)
{
    CorvelaneTest::TempDir dir;
    EXPECT_FALSE(platform::isWriteProtected(dir / "missing"));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_FALSE(platform::isWriteProtected(dir / "fifo"));
    ASSERT_EQ(::chmod((dir / "fifo").c_str(), 0444), 0);
    EXPECT_TRUE(platform::isWriteProtected(dir / "fifo"));
}

}  // namespace
