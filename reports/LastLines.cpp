/*
 * Reads a file backwards in chunks until enough line breaks are counted, joins the chunks in file
 * order and cuts the result into lines. When a backward read fails or comes up short, what was
 * gathered is dropped and the file is read again from its start, which yields the lines before the
 * failure. Both ways pass their lines through keepLine, which holds the window at maxLines. The
 * size is taken once, so bytes appended during a call are not looked at.
 */
#include "reports/LastLines.h"

#include "platform/files/WinFiles.h"
#include "platform/text/Unicode.h"

#include <algorithm>
#include <deque>

namespace CorvelaneVideo {

namespace {

constexpr win::DWORD chunkSize = 64 * 1024;
// Bounds the backward read to 1024 chunks, and in readForward the length of a single line.
constexpr std::int64_t tailBound = 64LL * 1024 * 1024;

class OpenedFile {
public:
    explicit OpenedFile(const std::wstring& path)
    {
        // Sharing for writing lets the file be opened while another handle is still writing to it.
        const std::u16string name = platform::wideToUtf16(path);
        handle_ = win::CreateFileW(reinterpret_cast<win::LPCWSTR>(name.c_str()), win::GENERIC_READ,
                                   win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_EXISTING,
                                   win::FILE_ATTRIBUTE_NORMAL | win::FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    }
    ~OpenedFile()
    {
        if (handle_ != win::INVALID_HANDLE_VALUE)
            win::CloseHandle(handle_);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    bool isRegular() const
    {
        return handle_ != win::INVALID_HANDLE_VALUE && win::GetFileType(handle_) == win::FILE_TYPE_DISK;
    }

    // Reads up to SIZE bytes at OFFSET; false on a read error.
    bool readAt(std::int64_t offset, char* buffer, win::DWORD size, win::DWORD& done)
    {
        // Each read sets its own absolute offset, so calls may come in any order. At the end of
        // the file ReadFile succeeds with fewer bytes or none, so callers must check DONE too.
        win::LARGE_INTEGER at;
        at.QuadPart = offset;
        return win::SetFilePointerEx(handle_, at, nullptr, win::FILE_BEGIN) &&
               win::ReadFile(handle_, buffer, size, &done, nullptr);
    }

    std::int64_t size() const
    {
        win::LARGE_INTEGER size;
        return win::GetFileSizeEx(handle_, &size) ? size.QuadPart : -1;
    }

private:
    win::HANDLE handle_ = win::INVALID_HANDLE_VALUE;
};

void keepLine(std::deque<std::string>& lines, std::string line, int maxLines)
{
    // Takes off one "\r" only: "a\r\r" becomes "a\r".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    lines.push_back(std::move(line));
    if (static_cast<int>(lines.size()) > maxLines)
        lines.pop_front();
}

// Splits BYTES into lines; the first one is left out when it may have begun before BYTES did.
std::vector<std::string> lastLinesOf(const std::string& bytes, bool startsAtFileStart, int maxLines)
{
    std::deque<std::string> lines;
    std::size_t start = 0;
    // Without a line break in BYTES nothing is certain to be a whole line, and the result is
    // empty. "cd\nef\ngh" from mid-file gives "ef" and "gh".
    if (!startsAtFileStart) {
        const std::size_t firstBreak = bytes.find('\n');
        start = firstBreak == std::string::npos ? bytes.size() : firstBreak + 1;
    }
    while (start < bytes.size()) {
        // The last line may lack a break; min turns npos into the end of the text. For "a\n" the
        // next start is 2, past the end, so no empty line follows.
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        keepLine(lines, bytes.substr(start, end - start), maxLines);
        start = end + 1;
    }
    return {lines.begin(), lines.end()};
}

// From the start, line by line: the form that gives the lines before a read error.
std::vector<std::string> readForward(OpenedFile& file, std::int64_t size, int maxLines)
{
    std::deque<std::string> lines;
    std::string line;
    std::string chunk(chunkSize, '\0');
    // True while bytes have been kept since the last break, so that an unfinished last line is
    // returned too.
    bool pending = false;
    for (std::int64_t offset = 0; offset < size;) {
        win::DWORD done = 0;
        if (!file.readAt(offset, chunk.data(), chunkSize, done) || done == 0)
            break;
        offset += done;
        for (win::DWORD i = 0; i < done; ++i) {
            if (chunk[i] == '\n') {
                keepLine(lines, std::move(line), maxLines);
                line.clear();
                // Past the bound the rest of the line is dropped up to its "\n", which keeps
                // memory limited.
                pending = false;
            } else if (line.size() < std::size_t(tailBound)) {
                line += chunk[i];
                pending = true;
            }
        }
    }
    if (pending)
        keepLine(lines, std::move(line), maxLines);
    return {lines.begin(), lines.end()};
}

}  // namespace

std::vector<std::string> readLastLines(const std::wstring& path, int maxLines)
{
    if (maxLines <= 0)
        return {};
    OpenedFile file(path);
    if (!file.isRegular())
        return {};
    const std::int64_t size = file.size();
    if (size <= 0)
        return {};

    // From the end, chunk by chunk, until enough line starts are in hand (a "\n" as the file's
    // very last byte starts nothing).
    std::vector<std::string> chunks;  // last first
    std::int64_t position = size;
    long breaks = 0;
    // As many breaks as lines wanted are enough, since each one starts a whole line: "a\nb\nc\n"
    // with maxLines 2 counts 3 - 1 = 2 breaks.
    while (position > 0 && breaks < maxLines && size - position < tailBound) {
        const std::int64_t from = std::max<std::int64_t>(0, position - chunkSize);
        const auto wanted = static_cast<win::DWORD>(position - from);
        std::string& chunk = chunks.emplace_back(wanted, '\0');
        win::DWORD done = 0;
        // A short read would leave zero bytes in the middle of the joined text.
        if (!file.readAt(from, chunk.data(), wanted, done) || done != wanted)
            return readForward(file, size, maxLines);
        breaks += static_cast<long>(std::count(chunk.begin(), chunk.end(), '\n'));
        if (position == size && chunk.back() == '\n')
            --breaks;
        position = from;
    }
    std::string tail;
    tail.reserve(static_cast<std::size_t>(size - position));
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
        tail += *it;
    return lastLinesOf(tail, position == 0, maxLines);
}

}  // namespace CorvelaneVideo
