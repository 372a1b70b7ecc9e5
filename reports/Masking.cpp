#include "reports/Masking.h"

#include "platform/sysinfo/SystemInfo.h"
#include "platform/text/Unicode.h"

#include <array>
#include <cstdio>

namespace CorvelaneVideo {

namespace {

constexpr std::array<std::string_view, 41> maskedExtensions = {
    "mkv",  "mp4", "m4v",  "mov", "avi", "webm", "wmv", "asf", "mpg", "mpeg", "vob",
    "ts",   "mts", "m2ts", "m2v", "3gp", "3g2",  "flv", "f4v", "hevc", "h265", "h264",
    "mxf",  "ogv", "ogm",  "divx", "rm", "rmvb", "dv",  "ivf", "nut", "mka",  "flac",
    "mp3",  "m4a", "aac",  "wav", "opus", "ogg", "srt", "ass"};

bool isAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string currentUserName()
{
    win::WCHAR buffer[260] = {};
    win::DWORD size = 260;
    if (!win::GetUserNameW(buffer, &size) || size < 2)
        return {};
    return platform::utf16ToUtf8(std::u16string_view(buffer));
}

// What the file-name expression ([^\t\\/"<>|*?]+)\.([A-Za-z0-9]{2,5})(?=$|[\t"\s,;)]) matches,
// found in one pass: a name part runs over allowed bytes only, so the leftmost match in a run of
// them starts at the run's start and ends at the last full stop whose extension may stand there;
// once a run has given its match, nothing behind it in the same run can match again.
bool isNameByte(char c)
{
    return std::string_view("\t\\/\"<>|*?").find(c) == std::string_view::npos;
}

bool mayFollowExtension(std::string_view text, std::size_t at)
{
    return at == text.size() || std::string_view("\t\" \n\v\f\r,;)").find(text[at]) != std::string_view::npos;
}

struct FileNameMatch {
    std::size_t dot = 0;
    std::size_t extensionLength = 0;
};

// The greedy choice within the run [START, END): the last full stop after START, then the longest
// extension behind it that is followed by what the expression allows.
bool matchInRun(std::string_view text, std::size_t start, std::size_t end, FileNameMatch& match)
{
    for (std::size_t dot = end; dot-- > start + 1;) {
        if (text[dot] != '.')
            continue;
        std::size_t letters = 0;
        while (letters < 5 && dot + 1 + letters < text.size() && isAsciiLetterOrDigit(text[dot + 1 + letters]))
            ++letters;
        for (std::size_t length = letters; length >= 2; --length) {
            if (mayFollowExtension(text, dot + 1 + length)) {
                match = {dot, length};
                return true;
            }
        }
    }
    return false;
}

bool isMaskedExtension(std::string_view extension)
{
    std::string lower(extension);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    for (std::string_view entry : maskedExtensions) {
        if (entry == lower)
            return true;
    }
    return false;
}

}  // namespace

std::uint32_t fnv1a(std::string_view bytes)
{
    std::uint32_t hash = 0x811C9DC5u;
    for (unsigned char b : bytes) {
        hash ^= b;
        hash *= 16777619u;
    }
    return hash;
}

std::string maskUserName(std::string text)
{
    const std::string name = currentUserName();
    if (name.size() < 3)
        return text;
    static constexpr std::string_view replacement = "<user>";
    std::size_t position = 0;
    while (position + name.size() <= text.size()) {
        const std::size_t found = text.find(name, position);
        if (found == std::string::npos)
            break;
        const std::size_t after = found + name.size();
        const bool standsAlone = (found == 0 || !isAsciiLetterOrDigit(text[found - 1])) &&
                                 (after == text.size() || !isAsciiLetterOrDigit(text[after]));
        if (standsAlone) {
            text.replace(found, name.size(), replacement);
            position = found + replacement.size();
        } else {
            position = after;
        }
    }
    return text;
}

std::string maskFileNames(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && !isNameByte(text[start]))
            ++start;
        std::size_t end = start;
        while (end < text.size() && isNameByte(text[end]))
            ++end;
        FileNameMatch match;
        if (end > start && matchInRun(text, start, end, match)) {
            const std::string_view extension = text.substr(match.dot + 1, match.extensionLength);
            if (isMaskedExtension(extension)) {
                char hashed[16];
                std::snprintf(hashed, sizeof hashed, "file-%08x", fnv1a(text.substr(start, match.dot - start)));
                out.append(text.substr(copied, start - copied)).append(hashed).append(".").append(extension);
                copied = match.dot + 1 + match.extensionLength;
            }
        }
        start = end;
    }
    out.append(text.substr(copied));
    return out;
}

std::string maskReportText(const std::string& text, bool includeFileNames)
{
    std::string masked = maskUserName(text);
    return includeFileNames ? masked : maskFileNames(masked);
}

}  // namespace CorvelaneVideo
