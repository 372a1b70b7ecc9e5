// A recursive walk of a folder that never follows directory links and tells its caller about
// every folder it could not open, instead of skipping it silently. One walk belongs to the thread
// that made it. Paths are native (UTF-8 here); every call uses the error_code forms.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

class DirectoryWalk {
public:
    enum class Step {
        entry,           // entry() is the next file or folder of the walk
        unopenedFolder,  // entry() is a folder of the walk that could not be opened
        end,             // every entry was walked
        failed,          // advancing failed: the walk ended early
    };

    // Opens ROOT; started() is false when that fails.
    explicit DirectoryWalk(const std::filesystem::path& root);

    bool started() const { return isStarted; }
    Step next();
    // The folder entry() names is not walked into.
    void skipFolder() { descendPending = false; }
    const std::filesystem::directory_entry& entry() const { return current; }

private:
    bool openFolder(const std::filesystem::path& folder);

    std::vector<std::filesystem::directory_iterator> stack;
    std::filesystem::directory_entry current;
    std::uint64_t entriesWalked = 0;
    bool isStarted = false;
    bool descendPending = false;
    bool advanceFailed = false;
};

}  // namespace platform
