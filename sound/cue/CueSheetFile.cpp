/*
 * Loads CUE sheets from disk and remembers the last one that the cached path loaded successfully.
 * A load reads the raw bytes under a size limit, decodes them to UTF-8, parses them and refuses a
 * sheet without playable tracks. The cached path compares the entry first and falls back to a full
 * load, holding the mutex only while it looks at or replaces the entry.
 */
#include "sound/cue/CueSheetFile.h"

#include <limits>
#include <memory>
#include <mutex>

#include "platform/files/WinFiles.h"
#include "platform/text/Paths.h"
#include "sound/cue/CueText.h"

namespace Corvelane {
namespace {

constexpr const char* cannotOpen = "The CUE sheet could not be opened.";

struct HandleCloser {
    void operator()(void* handle) const { win::CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

// All bytes of the file, or false when it cannot be opened, is too large or fails to read.
bool readSheetBytes(const std::filesystem::path& path, std::string& bytes)
{
    const std::u16string name = platform::pathToUtf16(path);
    FileHandle file(win::CreateFileW(name.c_str(), win::GENERIC_READ,
                                     win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                                     win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == win::INVALID_HANDLE_VALUE) {
        // CreateFileW reports failure with a value that is not null, so the deleter would pass it
        // to CloseHandle unless it is released first.
        file.release();
        return false;
    }
    win::LARGE_INTEGER size;
    if (!win::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0
        || static_cast<std::uint64_t>(size.QuadPart) > largestCueSheetBytes)
        return false;
    // Read to the end rather than to the size told, so a file that grew past the limit meanwhile
    // is still refused.
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char chunk[65536];
    for (;;) {
        win::DWORD got = 0;
        if (!win::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr))
            return false;
        // A successful read of zero bytes is the end of the file.
        if (got == 0)
            return true;
        // Checked before appending, so the buffer never exceeds the limit; a file of exactly
        // 4194304 bytes still passes.
        if (bytes.size() + got > largestCueSheetBytes)
            return false;
        bytes.append(chunk, got);
    }
}

// The entry's other fields mean something only while valid is set, and all are read and written
// under the mutex.
struct CueSheetCache {
    std::mutex mutex;
    bool valid = false;
    std::filesystem::path path;
    std::int64_t writeTime = 0;
    CueSheet sheet;
};

CueSheetCache cache;

bool lastWriteTime(const std::filesystem::path& path, std::int64_t& time)
{
    std::error_code failure;
    const auto written = std::filesystem::last_write_time(path, failure);
    if (failure)
        return false;
    // A raw tick count of the file clock, used only to test for equality.
    time = static_cast<std::int64_t>(written.time_since_epoch().count());
    return true;
}

}  // namespace

bool loadCueSheet(const std::filesystem::path& path, CueSheet& sheet, std::string& error)
{
    error.clear();
    std::string bytes;
    if (!readSheetBytes(path, bytes)) {
        error = cannotOpen;
        return false;
    }
    // The caller's sheet is replaced here even when it turns out to have no tracks and the load
    // fails.
    sheet = CueSheet::parse(decodeCueText(bytes), path.parent_path());
    if (sheet.tracks.empty()) {
        error = "The CUE sheet has no playable tracks.";
        return false;
    }
    return true;
}

bool loadCueSheetCached(const std::filesystem::path& path, CueSheet& out, std::string& error)
{
    error.clear();
    std::int64_t writeTime = std::numeric_limits<std::int64_t>::min();
    // The time is taken before the file is read: if the sheet is rewritten in between, the entry
    // carries the older time and the next call loads again. Without a time the lookup is skipped.
    if (lastWriteTime(path, writeTime)) {
        std::lock_guard lock(cache.mutex);
        if (cache.valid && cache.path == path && cache.writeTime == writeTime) {
            out = cache.sheet;
            return true;
        }
    }
    CueSheet sheet;
    if (!loadCueSheet(path, sheet, error))
        return false;
    // Copied before the lock, since the local sheet is moved into the cache below. Threads that
    // miss together each load, and the last to lock leaves its entry.
    out = sheet;
    std::lock_guard lock(cache.mutex);
    cache.path = path;
    cache.writeTime = writeTime;
    cache.sheet = std::move(sheet);
    cache.valid = true;
    return true;
}

}  // namespace Corvelane
