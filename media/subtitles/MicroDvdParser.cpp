/*
 * Reads the two subtitle formats whose lines begin with two bracketed numbers. The opening bracket
 * selects the format and with it the time unit: frames for MicroDVD, tenths of a second for MPL2.
 * Each line is handled alone, except that the first prefixed MicroDVD line may set the frame rate
 * for those after it. Lines without the prefix are skipped.
 */
#include "media/subtitles/MicroDvdParser.h"

#include "media/subtitles/detail/SubtitleCrtNumbers.h"
#include "media/subtitles/detail/TextParsers.h"

#include <limits>
#include <string_view>

namespace CorvelaneVideo {

namespace {

constexpr double kDefaultFrameRate = 23.976;
constexpr double kMinimumCueSeconds = 2.0;

char closingOf(char opening)
{
    return opening == '{' ? '}' : ']';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One OPENING digits CLOSING group at POS: its value (saturating at 64 bits) and the position
// after it; false when the group is not there.
bool readFrameGroup(std::string_view line, char opening, std::size_t& pos, std::int64_t& value)
{
    if (pos >= line.size() || line[pos] != opening)
        return false;
    std::size_t i = pos + 1;
    value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    while (i < line.size() && isDigit(line[i])) {
        int digit = line[i] - '0';
        // Tests before multiplying, so the signed value cannot overflow. Once it has reached kMax
        // the test holds for every further digit and it stays there.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        ++i;
    }
    // Rejects a group without digits, such as "{}", and one that is not closed. POS is advanced on
    // success alone.
    if (i == pos + 1 || i >= line.size() || line[i] != closingOf(opening))
        return false;
    pos = i + 1;
    return true;
}

struct FramePrefix {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::size_t textStart = 0;
};

bool readFramePrefix(std::string_view line, char opening, FramePrefix& prefix)
{
    std::size_t pos = 0;
    if (!readFrameGroup(line, opening, pos, prefix.start) || !readFrameGroup(line, opening, pos, prefix.end))
        return false;
    prefix.textStart = pos;
    return true;
}

std::string_view trimEndBlanksAndCr(std::string_view line)
{
    // Leading blanks are kept, so an indented line has no valid prefix.
    std::size_t end = line.find_last_not_of(" \r");
    return end == std::string_view::npos ? std::string_view{} : line.substr(0, end + 1);
}

// Codes such as {y:i} or {c:$0000FF} at the start of a MicroDVD text style the whole line; we
// drop them. Codes later in the text stay.
std::string_view stripLeadingCodes(std::string_view text)
{
    std::size_t i = 0;
    // "{y:i}{c:$0000FF}Hello" becomes "Hello". The subtraction cannot wrap, because i is at most
    // one past the last character. A code that is not closed stays in the text.
    while (text.size() - i >= 3 && text[i] == '{' && text[i + 2] == ':') {
        std::size_t close = text.find('}', i);
        if (close == std::string_view::npos)
            break;
        i = close + 1;
    }
    return text.substr(i);
}

std::string lineBreaksToAss(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '|')
            out += "\\N";
        else
            out += c;
    }
    return out;
}

}  // namespace

bool hasFramePrefix(const std::string& line, char opening)
{
    FramePrefix prefix;
    return readFramePrefix(line, opening, prefix);
}

void parseMicroDvdMpl2(const std::vector<std::string>& lines, char opening, SubtitleTrackData& track)
{
    detail::parseMicroDvdMpl2Lines(detail::SubtitleLines(lines), opening, track);
}

void detail::parseMicroDvdMpl2Lines(const SubtitleLines& lines, char opening, SubtitleTrackData& track)
{
    const bool microDvd = opening == '{';
    double frameRate = kDefaultFrameRate;
    bool firstPrefixedLine = true;
    auto pos = lines.begin();
    std::string_view raw;
    while (lines.read(pos, raw)) {
        std::string_view line = trimEndBlanksAndCr(raw);
        FramePrefix prefix;
        if (!readFramePrefix(line, opening, prefix))
            continue;
        std::string_view text = line.substr(prefix.textStart);
        // "{1}{1}25.000" as the first prefixed line states the frame rate and shows no text. Later
        // on, the same prefix is an ordinary cue.
        bool rateLine = microDvd && firstPrefixedLine && prefix.start == 1 && prefix.end == 1;
        firstPrefixedLine = false;
        if (rateLine) {
            double rate = crtDouble(text);
            // A rate outside these limits is ignored and the default stays, but the line is still
            // consumed.
            if (rate > 1.0 && rate < 120.0)
                frameRate = rate;
            continue;
        }
        if (microDvd)
            text = stripLeadingCodes(text);
        if (text.empty())
            continue;
        SubtitleCue cue;
        // Frames 48 to 96 at 23.976 run from about 2.002 to 4.004 s; MPL2's [25][50] runs from 2.5
        // to 5.0 s.
        double unit = microDvd ? frameRate : 10.0;
        cue.start = static_cast<double>(prefix.start) / unit;
        cue.end = static_cast<double>(prefix.end) / unit;
        // Equal or reversed times would give a cue with no duration: [30][30] becomes 3.0 to 5.0
        // s.
        if (!(cue.start < cue.end))
            cue.end = cue.start + kMinimumCueSeconds;
        cue.text = lineBreaksToAss(text);
        track.cues.push_back(std::move(cue));
    }
}

}  // namespace CorvelaneVideo
