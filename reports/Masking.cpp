#include "reports/Masking.h"

#include "platform/sysinfo/SystemInfo.h"
#include "platform/text/Unicode.h"

#include <array>
#include <cstdio>
#include <vector>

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

// Calls FOUND with the start of every occurrence of NAME in TEXT, overlapping ones too, in
// increasing order: Knuth, Morris and Pratt's search, linear in the text and the name.
template <typename Found>
void forEachOccurrence(std::string_view text, std::string_view name, Found&& found)
{
    // border[i]: the length of the longest proper prefix of name[0, i] that is also its suffix.
    std::vector<std::size_t> border(name.size(), 0);
    for (std::size_t i = 1, length = 0; i < name.size(); ++i) {
        while (length > 0 && name[i] != name[length])
            length = border[length - 1];
        if (name[i] == name[length])
            ++length;
        border[i] = length;
    }
    for (std::size_t i = 0, matched = 0; i < text.size(); ++i) {
        while (matched > 0 && text[i] != name[matched])
            matched = border[matched - 1];
        if (text[i] == name[matched])
            ++matched;
        if (matched == name.size()) {
            found(i + 1 - name.size());
            matched = border[matched - 1];
        }
    }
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
    // Built anew from left to right, so that the cost grows with the text and not with the number
    // of occurrences times its length (replacing in place moves the whole tail each time). The
    // occurrences are taken as a left-to-right search of the text being reworked meets them: one
    // starts behind the previous one, and the byte before it is the ">" of a "<user>" put there
    // right before it.
    std::string out;
    std::size_t copied = 0;
    std::size_t position = 0;
    std::size_t replacedEnd = std::string::npos;
    forEachOccurrence(text, name, [&](std::size_t found) {
        if (found < position)
            return;
        const std::size_t after = found + name.size();
        const bool clearBefore = found == 0 || found == replacedEnd || !isAsciiLetterOrDigit(text[found - 1]);
        const bool clearAfter = after == text.size() || !isAsciiLetterOrDigit(text[after]);
        if (clearBefore && clearAfter) {
            if (out.empty())
                out.reserve(text.size() + text.size() / 2);
            out.append(text, copied, found - copied).append(replacement);
            copied = after;
            replacedEnd = after;
        }
        position = after;
    });
    if (copied == 0)
        return text;
    out.append(text, copied, std::string::npos);
    return out;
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
