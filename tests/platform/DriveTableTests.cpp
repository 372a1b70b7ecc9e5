// The drive type of a path from the mount that holds it, with the mount table and the block
// devices' folder given through the file layer's seam.
#include "platform/files/TestSeam.h"
#include "platform/files/WinFiles.h"
#include "platform/text/Paths.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;
using namespace win;

// Points the file layer at a mount table and a block device folder inside a temporary directory,
// so the answers do not depend on the machine's own disks. The seam's settings outlive a single
// test, hence the reset both before and after.
class DriveTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::seam::resetFileSeam();
        root = fs::canonical(dir.path());
        fs::create_directories(root / "block");
        platform::seam::setBlockDeviceFolder(root / "block");
    }
    void TearDown() override { platform::seam::resetFileSeam(); }

    // The machine's root is a fixed ext4 disk; LINES mount more on top.
    void mountTable(const std::string& lines)
    {
        CorvelaneTest::writeText(root / "mountinfo", "20 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n" + lines);
        platform::seam::setMountTable(root / "mountinfo");
    }
    // Builds one line in the layout of Linux's mountinfo: mount 30 lies under mount 20, the root
    // line's id, and the lone dash ends the optional fields before the type. POINT goes in
    // unescaped, so it must not contain blanks.
    std::string mountLine(const std::string& device, const fs::path& point, const std::string& type)
    {
        return "30 20 " + device + " / " + point.string() + " rw,relatime shared:7 - " + type + " source rw\n";
    }
    UINT driveType(const fs::path& path) { return GetDriveTypeW(platform::pathToUtf16(path).c_str()); }

    CorvelaneTest::TempDir dir;
    fs::path root;  // DIR without links, as the mount table names folders
};

struct MountCase {
    const char* type;
    const char* device;
    const char* removable;  // the disk's "removable" file, or null for none
    bool partition;         // the device is a partition of that disk
    UINT expected;
};

// DriveTable already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DriveClass : public DriveTable, public ::testing::WithParamInterface<MountCase> {};

TEST_P(DriveClass, ComesFromTheMountThatHoldsThePath)
{
    const MountCase& row = GetParam();
    // Mirrors sysfs for a partition: the device's entry is a link to a folder inside the disk's
    // folder, and "removable" lies only in the disk's. For 8:17 the flag is therefore found by
    // following the link and going up one level.
    if (row.removable && row.partition) {
        fs::create_directories(root / "disk" / "part1");
        CorvelaneTest::writeText(root / "disk" / "removable", std::string(row.removable) + "\n");
        CorvelaneTest::writeText(root / "disk" / "part1" / "partition", "1\n");
        fs::create_directory_symlink(root / "disk" / "part1", root / "block" / row.device);
    } else if (row.removable) {
        fs::create_directories(root / "block" / row.device);
        CorvelaneTest::writeText(root / "block" / row.device / "removable", std::string(row.removable) + "\n");
    }
    fs::create_directories(root / "mnt");
    mountTable(mountLine(row.device, root / "mnt", row.type));
    EXPECT_EQ(driveType(root / "mnt" / "film.mkv"), row.expected);
    // The mount point itself belongs to the mount, not to the disk around it.
    EXPECT_EQ(driveType(root / "mnt"), row.expected);
    EXPECT_EQ(driveType(root / "film.mkv"), DRIVE_FIXED);  // beside the mount, on the root disk
}

// The file system type decides first: iso9660 stays a CD-ROM although its device says removable,
// and the network and memory types need no device entry. For the disk types the flag then splits
// removable from fixed, and a device without an entry counts as fixed.
INSTANTIATE_TEST_SUITE_P(
    Files, DriveClass,
    ::testing::Values(MountCase{"ext4", "8:1", nullptr, false, DRIVE_FIXED},
                      MountCase{"ext4", "8:16", "0", false, DRIVE_FIXED},
                      MountCase{"btrfs", "0:45", nullptr, false, DRIVE_FIXED},
                      MountCase{"overlay", "0:46", nullptr, false, DRIVE_FIXED},
                      MountCase{"vfat", "8:16", "1", false, DRIVE_REMOVABLE},
                      MountCase{"exfat", "8:17", "1", true, DRIVE_REMOVABLE},
                      MountCase{"ext4", "8:33", "0", true, DRIVE_FIXED},
                      MountCase{"tmpfs", "0:30", nullptr, false, DRIVE_RAMDISK},
                      MountCase{"ramfs", "0:31", nullptr, false, DRIVE_RAMDISK},
                      MountCase{"nfs4", "0:55", nullptr, false, DRIVE_REMOTE},
                      MountCase{"nfs", "0:56", nullptr, false, DRIVE_REMOTE},
                      MountCase{"cifs", "0:57", nullptr, false, DRIVE_REMOTE},
                      MountCase{"smb3", "0:58", nullptr, false, DRIVE_REMOTE},
                      MountCase{"fuse.sshfs", "0:59", nullptr, false, DRIVE_REMOTE},
                      MountCase{"iso9660", "11:0", "1", false, DRIVE_CDROM}));

// Two mount points are prefixes of the film in "ram", and the longer one, the tmpfs, must win. "my
// disk2" starts with the same letters as "my disk", so a match has to end at a folder boundary.
// These lines carry no optional fields before the dash, unlike those of mountLine, and have to be
// read as well.
TEST_F(DriveTable, TheLongestMountPointHoldsThePathAndEscapedBlanksAreRead)
{
    fs::create_directories(root / "my disk" / "ram");
    fs::create_directories(root / "my disk2");
    // Blanks separate the table's fields, so a blank within a path is written as the octal escape
    // \040.
    const std::string escaped = (root / "my\\040disk").string();
    mountTable("30 20 0:50 / " + escaped + " rw - nfs4 server:/share rw\n" +
               "31 30 0:51 / " + escaped + "/ram rw - tmpfs tmpfs rw\n");
    EXPECT_EQ(driveType(root / "my disk" / "film.mkv"), DRIVE_REMOTE);
    EXPECT_EQ(driveType(root / "my disk" / "ram" / "film.mkv"), DRIVE_RAMDISK);
    EXPECT_EQ(driveType(root / "my disk2" / "film.mkv"), DRIVE_FIXED);  // a sibling, not inside
}

// By its text the path lies on the ext4 root. The film does not exist, so the link has to be
// resolved in the part of the path that does.
TEST_F(DriveTable, ALinkIsJudgedByTheMountItLeadsTo)
{
    fs::create_directories(root / "ram");
    fs::create_directory_symlink(root / "ram", root / "link");
    mountTable(mountLine("0:30", root / "ram", "tmpfs"));
    EXPECT_EQ(driveType(root / "link" / "film.mkv"), DRIVE_RAMDISK);
}

// A table that cannot be opened and one without a usable line give the same answer. The second
// line would put a tmpfs on the root, but its device is not a pair of numbers; were it accepted,
// the result would be DRIVE_RAMDISK.
TEST_F(DriveTable, AnUnreadableTableLeavesLocalPathsFixed)
{
    platform::seam::setMountTable(root / "missing");
    EXPECT_EQ(driveType(root / "film.mkv"), DRIVE_FIXED);
    CorvelaneTest::writeText(root / "mountinfo", "garbage\n30 20 x:y / / rw - tmpfs tmpfs rw\n\n");
    platform::seam::setMountTable(root / "mountinfo");
    EXPECT_EQ(driveType(root / "film.mkv"), DRIVE_FIXED);
}

}  // namespace
