/*
 * Prepares the process for a crash while normal code can still run. It creates the data folder,
 * copies the folder and version into the fixed buffers the crash filter reads, and deletes older
 * dumps with their texts. The filter is installed last, so it finds those buffers filled.
 */
#include "reports/CrashHandler.h"

#include "platform/crash/WinCrash.h"
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"
#include "reports/detail/CrashHandlerState.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace CorvelaneVideo {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t dumpsKept = 3;

void storeFolderAndVersion(const std::wstring& dataFolder, const std::string& version)
{
    detail::CrashHandlerState& state = detail::crashHandlerState;
    const std::u16string folder = platform::wideToUtf16(dataFolder);
    // One unit is kept back for the closing zero, so a longer folder is cut.
    const std::size_t folderUnits = std::min(folder.size(), detail::storedFolderUnits - 1);
    std::copy_n(folder.begin(), folderUnits, state.dataFolder);
    state.dataFolder[folderUnits] = 0;
    const std::size_t versionBytes = std::min(version.size(), detail::storedVersionBytes - 1);
    std::copy_n(version.begin(), versionBytes, state.version);
    state.version[versionBytes] = 0;
}

// The marker "crash_pending.txt" has an underscore after "crash" and the texts end in ".txt", so
// neither is counted as a dump.
bool isCrashDump(const fs::path& path)
{
    const std::u16string name = platform::pathToUtf16(path.filename());
    return name.starts_with(u"crash-") && platform::pathToUtf16(path.extension()) == u".dmp";
}

// The dumps of the folder, oldest first: the fixed-width stamp makes name order time order.
// Each path keeps its UTF-16 form, by which they are sorted.
std::vector<std::pair<std::u16string, fs::path>> listCrashDumps(const fs::path& folder)
{
    std::vector<std::pair<std::u16string, fs::path>> dumps;
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    // A listing that fails part-way ends there; what was listed is still pruned.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        if (isCrashDump(entry->path()))
            dumps.emplace_back(platform::pathToUtf16(entry->path()), entry->path());
    }
    std::sort(dumps.begin(), dumps.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return dumps;
}

void pruneCrashFiles(const fs::path& folder)
{
    const auto dumps = listCrashDumps(folder);
    // Written as a sum because size() - dumpsKept would wrap with fewer than three dumps. With
    // five, only 0 and 1 are removed.
    for (std::size_t i = 0; i + dumpsKept < dumps.size(); ++i) {
        std::error_code ignored;
        fs::path dump = dumps[i].second;
        fs::remove(dump, ignored);
        // replace_extension changes the path in place, so the dump has to be removed first.
        fs::remove(dump.replace_extension(".txt"), ignored);
    }
}

}  // namespace

void installCrashHandler(const std::wstring& dataFolder, const std::string& version)
{
    const fs::path folder = platform::pathFromWide(dataFolder);
    std::error_code ignored;
    // A failure here does not stop start-up: listing a folder that cannot be opened gives no dumps
    // to prune.
    fs::create_directories(folder, ignored);
    storeFolderAndVersion(dataFolder, version);
    pruneCrashFiles(folder);
    // Keeps the system's own error boxes from appearing when the program crashes.
    win::SetErrorMode(win::SEM_FAILCRITICALERRORS | win::SEM_NOGPFAULTERRORBOX);
    win::SetUnhandledExceptionFilter(&detail::writeCrashReport);
}

}  // namespace CorvelaneVideo
