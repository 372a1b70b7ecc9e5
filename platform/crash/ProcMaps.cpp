/*
 * Scans the process's memory map with fixed stack buffers and no allocation, so that it can run
 * inside a signal handler. visitProcMaps reads the file in pieces, joins lines that cross a piece
 * border and hands each parsed line to a visitor, which ends the scan by returning false.
 * findModule and moduleFileNameAt each run one scan with a visitor of their own and take the
 * result from its public member.
 */
#include "platform/crash/detail/ProcMaps.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::detail {

namespace {

// Long enough for a line with a path of PATH_MAX bytes.
constexpr std::size_t lineCapacity = 4096 + 128;

// Stops at the first character that is not a lower-case hex digit and fails if there was none
// before it. "1f-" gives 31 and leaves p on the dash.
bool parseHex(const char*& p, std::uint64_t& value)
{
    value = 0;
    const char* start = p;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + std::uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + std::uint64_t(c - 'a' + 10);
        else
            break;
    }
    return p != start;
}

void skipField(const char*& p)
{
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
}

// "start-end perms offset dev inode   path"
bool parseLine(const char* text, MapsLine& line)
{
    const char* p = text;
    std::uint64_t start = 0, end = 0, offset = 0;
    if (!parseHex(p, start) || *p++ != '-' || !parseHex(p, end))
        return false;
    while (*p == ' ')
        ++p;
    const bool readable = *p == 'r';
    skipField(p);  // permissions
    if (!parseHex(p, offset))
        return false;
    while (*p == ' ')
        ++p;
    skipField(p);  // device
    skipField(p);  // inode
    line.start = std::uintptr_t(start);
    line.end = std::uintptr_t(end);
    line.offset = offset;
    line.readable = readable;
    // Points into the caller's line buffer, so it holds only until the next line is assembled
    // there. A line without a path leaves p on the terminating zero, which reads as an empty
    // string.
    line.path = p;
    return true;
}

// Returns the units written without the terminating zero. Malformed input becomes U+FFFD rather
// than stopping the copy.
std::size_t copyAsUtf16(const char* utf8, char16_t* out, std::size_t size)
{
    if (!out || size == 0)
        return 0;
    std::size_t count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    // One unit stays reserved for the terminating zero.
    while (*p && count + 1 < size) {
        char32_t c = 0xFFFD;
        int extra = 0;
        if (*p < 0x80) {
            c = *p;
        } else if ((*p & 0xE0) == 0xC0 && *p >= 0xC2) {
            c = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            c = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0 && *p <= 0xF4) {
            c = *p & 0x07;
            extra = 3;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            // The offending byte is not consumed, so it is decoded afresh as the next lead byte.
            // This also stops a cut sequence at the string's terminating zero.
            if ((*p & 0xC0) != 0x80) {
                c = 0xFFFD;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
            c = 0xFFFD;
        if (c >= 0x10000) {
            // A surrogate pair needs two units besides the zero; when they do not fit, the text
            // ends before the character instead of after half of it. U+1F600 less 0x10000 is
            // 0xF600, which splits into D83D and DE00.
            if (count + 2 >= size)
                break;
            c -= 0x10000;
            out[count++] = char16_t(0xD800 + (c >> 10));
            out[count++] = char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out[count++] = char16_t(c);
        }
    }
    out[count] = 0;
    return count;
}

bool equalText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Remembers the first mapping of each file (offset 0) while looking for the line that holds an
// address; the maps list a file's mappings in address order, its first one first.
class ModuleFinder final : public MapsVisitor {
public:
    explicit ModuleFinder(std::uintptr_t address) : address_(address) {}

    bool onPiece(const char*, std::size_t) override { return true; }
    bool onLine(const MapsLine& line) override
    {
        if (line.path[0] == '/' && line.offset == 0) {
            baseOfFile_ = line.start;
            copyPath(line.path);
        }
        if (address_ >= line.start && address_ < line.end) {
            // The path must match too, or an address in one file's later mapping could be given
            // the base of another file seen before it.
            if (line.path[0] == '/' && baseOfFile_ != 0 && equalText(line.path, basePath_))
                base = baseOfFile_;
            return false;
        }
        return true;
    }

    std::uintptr_t base = 0;
    const char* path() const { return basePath_; }

private:
    void copyPath(const char* path)
    {
        std::size_t i = 0;
        for (; path[i] && i + 1 < sizeof basePath_; ++i)
            basePath_[i] = path[i];
        basePath_[i] = 0;
    }

    std::uintptr_t address_;
    std::uintptr_t baseOfFile_ = 0;
    char basePath_[4096] = {};
};

class ModuleAt final : public MapsVisitor {
public:
    ModuleAt(std::uintptr_t base, char16_t* path, std::size_t size) : base_(base), path_(path), size_(size) {}

    bool onPiece(const char*, std::size_t) override { return true; }
    bool onLine(const MapsLine& line) override
    {
        // Only an exact start address counts. The scan ends at that line whether or not it maps a
        // file from offset 0, so units stays 0 for anything else.
        if (line.start != base_)
            return true;
        if (line.path[0] == '/' && line.offset == 0)
            units = copyAsUtf16(line.path, path_, size_);
        return false;
    }

    std::size_t units = 0;

private:
    std::uintptr_t base_;
    char16_t* path_;
    std::size_t size_;
};

}  // namespace

bool visitProcMaps(MapsVisitor& visitor)
{
    int fd = -1;
    do {
        fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    char piece[4096];
    char line[lineCapacity];
    // Lives outside the read loop because a line may begin in one piece and end in the next.
    std::size_t lineSize = 0;
    bool going = true;
    while (going) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // The visitor gets the raw piece before the lines in it are parsed; returning false here
        // skips those lines as well.
        going = visitor.onPiece(piece, std::size_t(got));
        for (ssize_t i = 0; going && i < got; ++i) {
            if (piece[i] != '\n') {
                // The rest of an over-long line is dropped; its path is then cut.
                if (lineSize + 1 < sizeof line)
                    line[lineSize++] = piece[i];
                continue;
            }
            line[lineSize] = 0;
            MapsLine parsed;
            // A line that does not parse is passed over and the scan goes on.
            if (parseLine(line, parsed))
                going = visitor.onLine(parsed);
            lineSize = 0;
        }
    }
    ::close(fd);
    return true;
}

// The path buffer is left untouched when no module is found, and a map that cannot be opened also
// gives 0.
std::uintptr_t findModule(std::uintptr_t address, char16_t* path, std::size_t pathSize)
{
    ModuleFinder finder(address);
    visitProcMaps(finder);
    if (finder.base != 0 && path)
        copyAsUtf16(finder.path(), path, pathSize);
    return finder.base;
}

std::size_t moduleFileNameAt(std::uintptr_t base, char16_t* path, std::size_t pathSize)
{
    ModuleAt at(base, path, pathSize);
    visitProcMaps(at);
    return at.units;
}

}  // namespace platform::detail
