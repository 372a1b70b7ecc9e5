// The kernel's mount table (/proc/self/mountinfo, or the table a test gives) read into plain
// records, and the mount that holds a path. Reads the file anew at every call; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::detail {

struct MountEntry {
    unsigned major = 0;  // the device number; major 0 is no block device (tmpfs, proc, overlay)
    unsigned minor = 0;
    std::filesystem::path mountPoint;
    std::string type;  // "ext4", "nfs4", "fuse.sshfs", ...
};

// Mount tables write a space, tab, newline and backslash in a name as \040, \011, \012, \134.
std::string unescapeMountField(const std::string& field);

std::vector<MountEntry> readMountTable(const std::filesystem::path& table);

// The mount whose point is the longest one containing the absolute, normal PATH; of equal points
// the last, which covers the ones mounted before it.
std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& mounts, const std::filesystem::path& path);

}  // namespace platform::detail
