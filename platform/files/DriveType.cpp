#include "platform/files/WinFiles.h"

#include "platform/files/detail/FileSeamState.h"
#include "platform/files/detail/PathPrefix.h"
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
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
constexpr std::uint32_t fuseFileSystem = 0x65735546;
constexpr const char* remoteFuseType = "fuse.sshfs";  // the one FUSE file system known to be remote

bool isDriveRoot(std::u16string_view text)
{
    return (text.size() == 2 || (text.size() == 3 && (text[2] == u'\\' || text[2] == u'/'))) &&
           text[1] == u':';
}

// Mount points in mountinfo write blanks, tabs, newlines and backslashes as \ooo.
std::string unescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const bool escape = field[i] == '\\' && i + 3 < field.size() &&
                            std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                                        [](char c) { return c >= '0' && c <= '7'; });
        if (escape) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The file-system type of the mount that holds PATH, from /proc/self/mountinfo.
std::string mountType(const std::filesystem::path& path)
{
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line;
    std::size_t bestLength = 0;
    std::string bestType;
    while (std::getline(mountinfo, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        fields >> id >> parent >> device >> root >> mountPoint;
        std::string field;
        while (fields >> field && field != "-") {
        }
        std::string type;
        fields >> type;
        const std::filesystem::path point = unescapeMountField(mountPoint);
        if (platform::detail::pathContains(point, path) && point.native().size() >= bestLength) {
            bestLength = point.native().size();
            bestType = type;
        }
    }
    return bestType;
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
    if (type == fuseFileSystem) {
        std::error_code ec;
        const auto real = std::filesystem::weakly_canonical(probe, ec);
        if (mountType(ec ? probe : real) == remoteFuseType)
            return DRIVE_REMOTE;
    }
    return DRIVE_FIXED;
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
