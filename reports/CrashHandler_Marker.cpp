// Taking the marker a crash left: it is outside input, read at every start, so it is opened
// only as a regular file and read within a bound.
#include "reports/CrashHandler.h"

#include "platform/files/RegularFile.h"
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace CorvelaneVideo {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t markerLineUnits = 263;
// Enough bytes for 263 units of any UTF-8 text, a byte-order mark and the CR of a CR LF.
constexpr std::size_t markerReadBytes = 3 + markerLineUnits * 3 + 1;

// The first line as a text-mode read gives it: the byte-order mark consumed, CR LF read as LF,
// at most 263 UTF-16 units, the line feed that ends the line kept.
std::u16string firstLine(std::string bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    std::string::size_type crlf;
    while ((crlf = bytes.find("\r\n")) != std::string::npos)
        bytes.erase(crlf, 1);
    std::u16string text = platform::utf8ToUtf16(bytes);
    const std::u16string::size_type lineFeed = text.find(u'\n');
    if (lineFeed != std::u16string::npos)
        text.resize(lineFeed + 1);
    if (text.size() > markerLineUnits)
        text.resize(markerLineUnits);
    return text;
}

std::u16string readMarker(const fs::path& marker)
{
    std::FILE* file = platform::openRegularFileForReading(marker);
    if (!file)
        return {};
    std::string bytes(markerReadBytes, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return firstLine(std::move(bytes));
}

// "crash-" and the stamp "%04d-%02d-%02d_%02d-%02d-%02d" and ".txt", a digit at every "0".
bool hasCrashTextName(std::u16string_view name)
{
    static constexpr std::u16string_view shape = u"crash-0000-00-00_00-00-00.txt";
    if (name.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool matches = shape[i] == u'0' ? name[i] >= u'0' && name[i] <= u'9' : name[i] == shape[i];
        if (!matches)
            return false;
    }
    return true;
}

// Lexically, as the handler built the path: no folder of the machine is asked, so no link or
// current folder moves the answer. A trailing separator of the folder does not count.
fs::path normalFolder(const fs::path& folder)
{
    fs::path normal = folder.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

}  // namespace

bool isCrashTextPath(const std::wstring& dataFolder, const std::wstring& path)
{
    if (path.empty() || dataFolder.empty())
        return false;
    const fs::path text = platform::pathFromWide(path).lexically_normal();
    if (!hasCrashTextName(platform::pathToUtf16(text.filename())) ||
        text.parent_path() != normalFolder(platform::pathFromWide(dataFolder)))
        return false;
    std::error_code error;
    return fs::symlink_status(text, error).type() == fs::file_type::regular;
}

std::wstring takePendingCrashReport(const std::wstring& dataFolder)
{
    const fs::path marker = platform::pathFromWide(dataFolder) / "crash_pending.txt";
    std::error_code error;
    const fs::file_status status = fs::symlink_status(marker, error);
    if (error || !fs::exists(status))
        return {};
    const std::u16string text = readMarker(marker);
    fs::remove(marker, error);
    // An empty first line names no crash text, whether or not a line feed ends it.
    return text.empty() || text == u"\n" ? L"?" : platform::utf16ToWide(text);
}

}  // namespace CorvelaneVideo
