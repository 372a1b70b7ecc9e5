/*
 * Turns the text of a subtitle file into a sorted track. The text is split into lines once, the
 * format is picked from its first bytes or first non-blank line, and the matching line parser
 * fills the track. The steps after the parsers are shared by the formats: a default style where
 * none was read, then the sort.
 */
#include "media/subtitles/SubtitleParser.h"

#include "media/subtitles/MicroDvdParser.h"
#include "media/subtitles/SubtitleText.h"
#include "media/subtitles/detail/TextParsers.h"

#include <string_view>

namespace CorvelaneVideo {

namespace {

enum class SubtitleFormat { Ass, MicroDvd, Mpl2, Srt };

constexpr std::size_t kAssHeadBytes = 4096;
// Compared with lowercased text, so entries here must be lower case.
constexpr std::string_view kAssSectionHeaders[] = {"[script info]", "[events]", "[v4+ styles]"};

bool looksLikeAss(const std::string& text)
{
    std::string head = asciiLower(text.substr(0, kAssHeadBytes));
    for (std::string_view header : kAssSectionHeaders) {
        if (head.find(header) != std::string::npos)
            return true;
    }
    return false;
}

SubtitleFormat detectFormat(const std::string& text, const detail::SubtitleLines& lines)
{
    if (looksLikeAss(text))
        return SubtitleFormat::Ass;
    auto pos = lines.begin();
    std::string_view line;
    while (lines.read(pos, line)) {
        std::size_t end = line.find_last_not_of(" \r");
        if (end == std::string_view::npos)
            continue;
        // The first line that is not blank decides: "{" with a frame prefix gives MicroDVD, "["
        // gives MPL2, anything else SRT.
        std::string first(line.substr(0, end + 1));
        if (hasFramePrefix(first, '{'))
            return SubtitleFormat::MicroDvd;
        if (hasFramePrefix(first, '['))
            return SubtitleFormat::Mpl2;
        return SubtitleFormat::Srt;
    }
    return SubtitleFormat::Srt;
}

}  // namespace

bool parseSubtitleText(const std::string& text, SubtitleTrackData& track)
{
    track.clear();
    detail::SubtitleLines lines{std::string_view(text)};
    switch (detectFormat(text, lines)) {
    case SubtitleFormat::Ass: detail::parseAssLines(lines, track); break;
    case SubtitleFormat::MicroDvd: detail::parseMicroDvdMpl2Lines(lines, '{', track); break;
    case SubtitleFormat::Mpl2: detail::parseMicroDvdMpl2Lines(lines, '[', track); break;
    case SubtitleFormat::Srt: detail::parseSrtLines(lines, track); break;
    }
    // A cue's styleIndex starts at 0, so style 0 has to exist.
    if (track.styles.empty())
        track.styles.push_back(defaultSubtitleStyle());
    track.sortCues();
    // False does not mean an empty track: a text with styles but no events still leaves its styles
    // and play resolution in it.
    return !track.cues.empty();
}

}  // namespace CorvelaneVideo
