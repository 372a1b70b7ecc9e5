#include "media/input/NetworkPath.h"

#include "platform/files/WinFiles.h"
#include "platform/text/Paths.h"

#include <cstdlib>
#include <string>

namespace CorvelaneVideo {

namespace {

constexpr std::u16string_view longUncPrefix = u"\\\\?\\UNC\\";

bool isRemoteDrive(const std::u16string& root)
{
    return win::GetDriveTypeW(root.c_str()) == win::DRIVE_REMOTE;
}

}  // namespace

// Characters are compared exactly: "\\?\unc\" is not the long UNC prefix.
bool isNetworkPath(const std::filesystem::path& path)
{
    const std::u16string text = platform::pathToUtf16(path);
    if (text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\' &&
        !(text.size() >= 4 && text[2] == u'?'))
        return true;
    if (text.size() >= longUncPrefix.size() && text.compare(0, longUncPrefix.size(), longUncPrefix) == 0)
        return true;
    if (text.size() >= 2 && text[1] == u':')
        return isRemoteDrive(std::u16string{text[0], u':', u'\\'});
    // Paths of this system's own absolute form are judged by their volume, as drive letters are.
    if (platform::isSystemAbsolutePath(text))
        return isRemoteDrive(text);
    return false;
}

const char* networkBlockSize()
{
    const char* configured = std::getenv("CORVELANE_NET_BLOCK");
    return configured && *configured ? configured : "1048576";
}

}  // namespace CorvelaneVideo
