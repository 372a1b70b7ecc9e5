// Test seam of the file layer: remote drives and failing reads, set in-process by tests before
// the code under test runs (guarded by a mutex, so any thread may read them), and call counters.
#pragma once

#include "platform/text/WinTypes.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform::seam {

// Every path under FOLDER is on a remote drive (DRIVE_REMOTE); an empty path ends that.
void setRemoteRoot(const std::filesystem::path& folder);

// The drive LETTER ("X:\") exists with TYPE; DRIVE_NO_ROOT_DIR removes it again.
void setDriveType(char16_t letter, win::UINT type);

// ReadFile fails (ERROR_NETNAME_DELETED) for reads that start at or past OFFSET; a read that
// crosses it returns the bytes before it. nullopt ends that, and so does the FAILURES-th failed
// read (a share that drops out for a moment).
void failReadsFrom(std::optional<std::uint64_t> offset, std::uint64_t failures = UINT64_MAX);

// DirectoryWalk cannot open FOLDER (compared in lexical normal form), as a folder the walker may
// not enter; an empty path ends that.
void failDirectoryOpen(const std::filesystem::path& folder);

// Advancing a DirectoryWalk fails right after its ENTRY-th entry (from 1); nullopt ends that.
void failWalkAfterEntry(std::optional<std::uint64_t> entry);

// The file system table isUnmountedMountPoint reads (normally /etc/fstab).
void setFileSystemTable(const std::filesystem::path& table);
// The drive table: the mount table GetDriveTypeW and isUnmountedMountPoint read (normally
// /proc/self/mountinfo), and the folder of block devices by MAJOR:MINOR whose "removable" file
// tells a removable disk (normally /sys/dev/block).
void setMountTable(const std::filesystem::path& table);
void setBlockDeviceFolder(const std::filesystem::path& folder);
// Every ReadFile on a handle opened for PATH afterwards first waits DELAY (a slow share, to keep
// a reader busy); an empty path ends the wait, also for reads of handles already open.
void slowReadsOf(const std::filesystem::path& path, std::chrono::milliseconds delay);

struct FileCallCounts {
    std::uint64_t createFile = 0;
    std::uint64_t readFile = 0;
    std::uint64_t largestRead = 0;  // the largest bytesToRead one ReadFile was asked for
    std::uint64_t wfopen = 0;
    std::uint64_t regularFileOpens = 0;  // openRegularFileForReading and ForAppending
};
FileCallCounts fileCallCounts();

// Back to a plain machine: no remote root, no drive letters, no failures, no slow reads, the
// system's file system, mount and block device tables, counters at 0.
void resetFileSeam();

}  // namespace platform::seam
