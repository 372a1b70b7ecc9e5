#include "platform/files/WinFiles.h"

#include "platform/files/detail/FileSeamState.h"
#include "platform/files/detail/MountTable.h"
#include "platform/files/detail/PathPrefix.h"
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/vfs.h>

namespace win {

namespace {

// statfs f_type values of network file systems.
constexpr std::array<std::uint32_t, 5> remoteFileSystems = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x01021997,  // 9P
};

// The drive types that a mount's file system decides; the rest are fixed unless their disk is
// removable. The remote names are those of the statfs values above, and the one FUSE file
// system known to be remote.
struct MountTypeRow {
    std::string_view type;
    UINT driveType;
};
constexpr std::array<MountTypeRow, 11> mountTypes = {{
    {"nfs", DRIVE_REMOTE},
    {"nfs4", DRIVE_REMOTE},
    {"smbfs", DRIVE_REMOTE},
    {"cifs", DRIVE_REMOTE},
    {"smb3", DRIVE_REMOTE},
    {"9p", DRIVE_REMOTE},
    {"fuse.sshfs", DRIVE_REMOTE},
    {"tmpfs", DRIVE_RAMDISK},
    {"ramfs", DRIVE_RAMDISK},
    {"iso9660", DRIVE_CDROM},
    {"udf", DRIVE_CDROM},
}};

bool isDriveRoot(std::u16string_view text)
{
    return (text.size() == 2 || (text.size() == 3 && (text[2] == u'\\' || text[2] == u'/'))) &&
           text[1] == u':';
}

bool readsOne(const std::filesystem::path& file)
{
    std::ifstream in(file);
    char flag = 0;
    return in.get(flag) && flag == '1';
}

// A partition has no "removable" file of its own; its disk, the folder above it, has.
bool isRemovableDisk(unsigned major, unsigned minor)
{
    if (major == 0)
        return false;
    const std::string device = std::to_string(major) + ":" + std::to_string(minor);
    const std::filesystem::path folder = platform::detail::blockDeviceFolder() / device;
    return readsOne(folder / "removable") || readsOne(folder / ".." / "removable");
}

UINT mountDriveType(const platform::detail::MountEntry& mount)
{
    for (const MountTypeRow& row : mountTypes) {
        if (row.type == mount.type)
            return row.driveType;
    }
    return isRemovableDisk(mount.major, mount.minor) ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

UINT fileSystemDriveType(const std::filesystem::path& absolute)
{
    std::filesystem::path probe = absolute;
    struct statfs info {};
    // A path that does not exist yet lies on the volume of its nearest existing folder.
    while (::statfs(probe.c_str(), &info) != 0) {
        if (!probe.has_relative_path())
            return DRIVE_NO_ROOT_DIR;
        probe = probe.parent_path();
    }
    const auto type = static_cast<std::uint32_t>(info.f_type);
    for (std::uint32_t remote : remoteFileSystems) {
        if (type == remote)
            return DRIVE_REMOTE;
    }
    // The mount is found by the real path: a link may lead onto another volume.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(probe, ec);
    const auto mount = platform::detail::mountHolding(
        platform::detail::readMountTable(platform::detail::mountTable()), ec ? probe.lexically_normal() : real);
    return mount ? mountDriveType(*mount) : DRIVE_FIXED;
}

}  // namespace

UINT GetDriveTypeW(LPCWSTR rootPathName)
{
    std::u16string text = rootPathName ? std::u16string(rootPathName) : std::u16string();
    if (isDriveRoot(text))
        return platform::detail::declaredDriveType(text[0]).value_or(DRIVE_NO_ROOT_DIR);
    std::error_code ec;
    std::filesystem::path path = rootPathName ? platform::pathFromUtf16(text)
                                              : std::filesystem::current_path(ec);
    if (!rootPathName && ec)
        return DRIVE_UNKNOWN;
    if (!platform::isSystemAbsolutePath(platform::pathToUtf16(path)))
        return DRIVE_NO_ROOT_DIR;
    if (platform::detail::underRemoteRoot(path))
        return DRIVE_REMOTE;
    return fileSystemDriveType(path);
}

}  // namespace win
