#include "library/scan/FolderScan.h"

#include "library/database/ItemFromMedia.h"
#include "library/database/LibraryDatabase.h"
#include "library/database/LibraryPath.h"
#include "library/scan/VideoFiles.h"
#include "media/probe/Probe.h"
#include "platform/files/DirectoryWalk.h"
#include "platform/files/FileInfo.h"
#include "platform/files/MountPoints.h"
#include "platform/text/Unicode.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace CorvelaneVideo {

namespace {

// One scan of one folder: the known items, what the walk saw, and the folders it could not
// look into (whose items must stay: absence there proves nothing).
class FolderScan {
public:
    FolderScan(LibraryDatabase& database, const std::filesystem::path& folder,
               const std::function<void(const ScanResult&)>& onFile)
        : database(database), onFile(onFile)
    {
        for (LibraryItem& item : database.itemsUnderFolder(folder)) {
            std::string key = item.path;
            known.emplace(std::move(key), std::move(item));
        }
    }

    // False when the walk did not run to its end.
    bool walk(const std::filesystem::path& folder, const std::atomic<bool>* stop);
    void removeUnseen();
    ScanResult counts;

private:
    void visit(platform::DirectoryWalk& walker);
    void visitFile(const std::filesystem::path& file);
    void countFile(const std::filesystem::path& file);
    void keepEverythingUnder(const std::filesystem::path& folder);
    bool keptOnDisk(const std::string& key) const;

    LibraryDatabase& database;
    const std::function<void(const ScanResult&)>& onFile;
    std::unordered_map<std::string, LibraryItem> known;
    std::unordered_set<std::string> seen;
    std::vector<std::string> unwalkedFolders;  // library paths ending in a separator
};

bool stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

std::mutex probeHookMutex;
std::function<void(const std::filesystem::path&)> probeHook;

void afterProbe(const std::filesystem::path& file)
{
    std::lock_guard lock(probeHookMutex);
    if (probeHook)
        probeHook(file);
}

// A file that is being written fails its probe for as long as the writer is at it: when its size
// or write time moved during the probe (or it vanished meanwhile, as a save by rename does for a
// moment), the failure proves nothing about the file it will be.
bool changedWhileProbed(const std::filesystem::path& file, const platform::FileWriteStamp& before)
{
    std::error_code error;
    const platform::FileWriteStamp after = platform::fileWriteStamp(file, error);
    return error || after != before;
}

std::string withSeparator(std::string path)
{
    const char separator = platform::nativePathStyle() == PathStyle::windows ? '\\' : '/';
    if (path.empty() || path.back() != separator)
        path += separator;
    return path;
}

bool FolderScan::walk(const std::filesystem::path& folder, const std::atomic<bool>* stop)
{
    platform::DirectoryWalk walker(folder);
    if (!walker.started())
        return false;
    for (;;) {
        if (stopped(stop))
            return false;
        switch (walker.next()) {
        case platform::DirectoryWalk::Step::end:
            return true;
        case platform::DirectoryWalk::Step::failed:
            return false;
        case platform::DirectoryWalk::Step::unopenedFolder:
            keepEverythingUnder(walker.entry().path());
            break;
        case platform::DirectoryWalk::Step::entry:
            visit(walker);
            break;
        }
    }
}

void FolderScan::keepEverythingUnder(const std::filesystem::path& folder)
{
    unwalkedFolders.push_back(withSeparator(libraryPath(folder)));
}

void FolderScan::visit(platform::DirectoryWalk& walker)
{
    const std::filesystem::directory_entry& entry = walker.entry();
    std::error_code error;
    const bool isFolder = entry.is_directory(error) && !entry.is_symlink(error);
    // The library keys paths by their UTF-8 text; a name that has none cannot be known to it.
    if (!platform::isValidUtf8(platform::pathToUtf8(entry.path().filename()))) {
        walker.skipFolder();
        ++counts.failed;
        return;
    }
    if (isFolder) {
        if (platform::isUnmountedMountPoint(entry.path())) {
            walker.skipFolder();
            keepEverythingUnder(entry.path());
        }
        return;
    }
    if (entry.is_regular_file(error) && isVideoFile(entry.path()))
        countFile(entry.path());
}

void FolderScan::countFile(const std::filesystem::path& file)
{
    visitFile(file);
    if (onFile)
        onFile(counts);
}

void FolderScan::visitFile(const std::filesystem::path& file)
{
    const std::string key = libraryPath(file);
    std::error_code error;
    const platform::FileWriteStamp before = platform::fileWriteStamp(file, error);
    if (error) {
        ++counts.failed;
        return;
    }
    const std::int64_t size = before.size;
    const std::int64_t mtime = platform::fileTimeSecondsOf(before);
    seen.insert(key);
    const auto found = known.find(key);
    const bool isKnown = found != known.end();
    if (isKnown && found->second.size == size && found->second.mtime == mtime) {
        ++counts.unchanged;
        return;
    }
    const MediaInfo info = probeMedia(file, false);
    afterProbe(file);
    const StreamInfo* video = firstVideoStream(info);
    if (!info.error.empty() || !video) {
        // Its row and play state stay until a scan finds the file settled.
        if (!changedWhileProbed(file, before))
            seen.erase(key);
        ++counts.failed;
        return;
    }
    if (!database.upsertItem(itemFromMedia(file, size, mtime, info, *video)))
        ++counts.failed;
    else if (isKnown)
        ++counts.updated;
    else
        ++counts.added;
}

// Items the walk could not have seen: under a folder it could not enter, or files the play
// history added with an extension the scan does not take, as long as they exist.
bool FolderScan::keptOnDisk(const std::string& key) const
{
    for (const std::string& folder : unwalkedFolders) {
        if (key.compare(0, folder.size(), folder) == 0)
            return true;
    }
    const std::filesystem::path file = pathFromLibraryPath(key);
    std::error_code error;
    return !isVideoFile(file) && std::filesystem::is_regular_file(file, error);
}

void FolderScan::removeUnseen()
{
    for (const auto& [key, item] : known) {
        if (seen.count(key) || keptOnDisk(key))
            continue;
        if (database.removeItem(pathFromLibraryPath(key)))
            ++counts.removed;
    }
}

}  // namespace

namespace seam {
void afterScanProbe(std::function<void(const std::filesystem::path&)> hook)
{
    std::lock_guard lock(probeHookMutex);
    probeHook = std::move(hook);
}
}  // namespace seam

ScanResult scanFolder(LibraryDatabase& database, const std::filesystem::path& folder,
                      const std::atomic<bool>* stop, const std::function<void(const ScanResult&)>& onFile)
{
    std::error_code error;
    // An unmounted mount point is an empty folder here, where elsewhere the drive is missing.
    if (!std::filesystem::is_directory(folder, error) || platform::isUnmountedMountPoint(folder))
        return {};
    FolderScan scan(database, folder, onFile);
    if (scan.walk(folder, stop))
        scan.removeUnseen();
    return scan.counts;
}

}  // namespace CorvelaneVideo
