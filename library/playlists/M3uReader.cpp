/*
 * Turns a playlist file into normalised library paths. readM3u() loads the bytes up to the size
 * cap and passes them on with the file's own folder; parseM3u() opens no file and handles one line
 * at a time, skipping blank lines, # lines and those with a NUL. An unreadable, oversized or empty
 * file gives the same empty list.
 */
#include "library/playlists/M3uFiles.h"

#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"

#include <fstream>

namespace CorvelaneVideo {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view fileScheme = "file:///";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmedLine(std::string_view line)
{
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && (isBlank(line.back()) || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist and be hex, else the percent sign is copied as it is: "a%20b"
        // becomes "a b", while "50%" and "%zz" stay unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "file:///C:/x" names C:/x; on a system whose absolute paths begin with the separator the
// third slash is that separator.
std::string fileUrlPath(std::string_view line, PathStyle style)
{
    const std::string path = percentDecoded(line.substr(fileScheme.size()));
    return style == PathStyle::posix ? "/" + path : path;
}

}  // namespace

std::vector<std::string> parseM3u(std::string_view bytes, std::string_view baseFolder, PathStyle style)
{
    // Left in place, the mark would hide the # of a first line "#EXTM3U", and that line would be
    // taken for a path.
    if (bytes.size() > 2 && bytes.substr(0, 3) == byteOrderMark)
        bytes.remove_prefix(3);
    std::vector<std::string> entries;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view raw = bytes.substr(0, end);
        // A last line without a line break gives npos; everything left is then consumed, so the
        // loop ends.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        const std::string_view line = trimmedLine(raw);
        // A NUL cannot stand in a path; the line is damage, not an entry.
        if (line.empty() || line.front() == '#' || line.find('\0') != std::string_view::npos)
            continue;
        std::string path = line.size() >= fileScheme.size() && line.substr(0, fileScheme.size()) == fileScheme
                               ? fileUrlPath(line, style)
                               : std::string(line);
        // Checked again because decoding a file URL can produce a NUL from %00.
        if (path.find('\0') != std::string::npos)
            continue;
        path = platform::utf16ToUtf8(platform::utf8ToUtf16(path));
        // Relative entries count from the playlist's folder, not from the process's working
        // directory.
        if (!isAbsolutePath(path, style))
            path = appendPath(baseFolder, path, style);
        entries.push_back(lexicallyNormal(path, style));
    }
    return entries;
}

std::vector<std::string> readM3u(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string bytes;
    char block[65536];
    // The final short block makes read() fail yet leaves gcount() above 0, so the tail is still
    // appended; the next pass reads 0 bytes and stops.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > maxPlaylistFileBytes)
            return {};
    }
    const PathStyle style = platform::nativePathStyle();
    return parseM3u(bytes, parentPath(platform::pathToUtf8(file), style), style);
}

}  // namespace CorvelaneVideo
