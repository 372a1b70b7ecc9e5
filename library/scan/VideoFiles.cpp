/*
 * Decides by the lower-cased extension alone whether a path counts as a video, without opening the
 * file.
 */
#include "library/scan/VideoFiles.h"

#include "library/database/LibraryPath.h"

#include <string>
#include <unordered_set>

namespace CorvelaneVideo {

namespace {

const std::unordered_set<std::string>& videoExtensions()
{
    // Entries need the leading dot and lower case, since the lookup is exact after lowering; one
    // written in capitals would never match.
    static const std::unordered_set<std::string> extensions = {
        ".264", ".3g2",  ".3gp", ".amv",  ".asf", ".avc", ".avi",  ".divx", ".dv",   ".dvr-ms", ".evo",
        ".f4v", ".flv",  ".h264", ".h265", ".hevc", ".ivf", ".m1v", ".m2p",  ".m2t",  ".m2ts",   ".m2v",
        ".m4v", ".mj2",  ".mk3d", ".mkv",  ".mod", ".mov", ".mp4",  ".mpe",  ".mpeg", ".mpg",    ".mpv",
        ".mts", ".mxf",  ".nut", ".ogm",  ".ogv", ".ps",  ".qt",   ".rm",   ".rmvb", ".tod",    ".tp",
        ".trp", ".ts",   ".vob", ".webm", ".wmv", ".wtv", ".xvid", ".y4m",
    };
    return extensions;
}

// Changes A to Z only, whatever the locale: 'M' (77) becomes 77 - 65 + 97 = 109, 'm'. The bytes of
// other UTF-8 characters stay as they are.
std::string asciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

bool isVideoFile(const std::filesystem::path& path)
{
    const std::string extension = extensionOf(platform::pathToUtf8(path), platform::nativePathStyle());
    return !extension.empty() && videoExtensions().count(asciiLower(extension)) > 0;
}

}  // namespace CorvelaneVideo
