/*
 * Finds the subtitle files that go with a video, reads one whole and takes a language from its
 * name. The listing filters a folder by extension and stem, then sorts what is left by precomputed
 * keys. Reading checks the size before opening the file and again while bytes arrive. The
 * functions share no state, so they can be called in any order.
 */
#include "playback/subtitles/SubtitleFiles.h"

#include "media/subtitles/SubtitleText.h"
#include "platform/text/Paths.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>
#include <system_error>

namespace CorvelaneVideo {

namespace {

constexpr std::array<std::string_view, 6> subtitleExtensions{".srt", ".ass", ".ssa", ".vtt", ".sub", ".idx"};

bool hasSubtitleExtension(const std::filesystem::path& file)
{
    const std::string extension = asciiLower(platform::pathToUtf8(file.extension()));
    return std::find(subtitleExtensions.begin(), subtitleExtensions.end(), extension) != subtitleExtensions.end();
}

bool stemBelongsTo(const std::string& stem, const std::string& videoStem)
{
    if (stem == videoStem)
        return true;
    // The longer stem must go on with a dot: for "Film", "Film.en" has '.' at index 4 and belongs,
    // "Film2" has '2' there and does not.
    return stem.size() > videoStem.size() && stem.compare(0, videoStem.size(), videoStem) == 0 &&
           stem[videoStem.size()] == '.';
}

const char* const cannotOpen = "The subtitle file cannot be opened.";
const char* const tooLarge = "The file is too large for subtitles.";

}  // namespace

std::vector<std::filesystem::path> subtitleFilesBeside(const std::filesystem::path& video)
{
    // A bare file name has no parent path, and an empty path cannot be listed.
    const std::filesystem::path folder = video.has_parent_path() ? video.parent_path() : std::filesystem::path(".");
    const std::string videoStem = platform::pathToUtf8(video.stem());
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // A folder that cannot be opened gives an empty list; an error further on ends the walk but
    // keeps the files found so far.
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which the loop tests: a failed type query skips this entry only.
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::filesystem::path& file = it->path();
        if (hasSubtitleExtension(file) && stemBelongsTo(platform::pathToUtf8(file.stem()), videoStem))
            found.push_back(file);
    }
    std::vector<std::pair<std::u16string, std::filesystem::path>> keyed;
    keyed.reserve(found.size());
    // std::move is only a cast here: the path is moved inside emplace_back, after its key has been
    // made from it.
    for (std::filesystem::path& file : found)
        keyed.emplace_back(platform::pathToUtf16(file), std::move(file));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.clear();
    for (auto& entry : keyed)
        found.push_back(std::move(entry.second));
    return found;
}

bool readSubtitleFile(const std::filesystem::path& path, std::vector<char>& bytes, std::string& error)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = cannotOpen;
        return false;
    }
    if (size > maxSubtitleFileBytes) {
        error = tooLarge;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = cannotOpen;
        return false;
    }
    // The file may have grown since its size was read: read on to one byte past the limit.
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // If the file has shrunk, this cuts off the unread tail, and the failed stream keeps the loop
    // below from starting.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    char more[4096];
    while (in && bytes.size() <= maxSubtitleFileBytes) {
        in.read(more, sizeof more);
        bytes.insert(bytes.end(), more, more + in.gcount());
    }
    if (bytes.size() > maxSubtitleFileBytes) {
        bytes.clear();
        error = tooLarge;
        return false;
    }
    return true;
}

std::string subtitleFileLanguage(const std::filesystem::path& path)
{
    const std::string stem = platform::pathToUtf8(path.stem());
    const std::size_t dot = stem.rfind('.');
    // Without the npos case, dot + 1 would wrap to 0 and return the whole stem. "Film.en.forced"
    // gives "forced".
    return dot == std::string::npos ? std::string() : stem.substr(dot + 1);
}

}  // namespace CorvelaneVideo
