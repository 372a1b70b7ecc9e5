/*
 * Reads SubRip-style text, including WebVTT cues, into a track. parseSrtLines looks for lines with
 * an arrow, reads both times and collects the text lines that follow, while htmlToAssTags rewrites
 * their markup as ASS override tags. Cue numbers and headers are not interpreted: lines outside a
 * cue are skipped because they hold no arrow. The ASS parser uses parseSubtitleTime too, so a
 * change to it affects both formats.
 */
#include "media/subtitles/SrtParser.h"

#include "media/subtitles/SubtitleText.h"
#include "media/subtitles/detail/SubtitleCrtNumbers.h"
#include "media/subtitles/detail/TextParsers.h"

#include <algorithm>
#include <string_view>

namespace CorvelaneVideo {

namespace {

struct TagReplacement {
    std::string_view tag;
    std::string_view ass;
};

// Compared with the whole tag in lower case, so "i" does not match a tag with attributes. "{\\c}"
// without a value returns to the style's own colour.
constexpr TagReplacement kSimpleTags[] = {
    {"i", "{\\i1}"}, {"/i", "{\\i0}"}, {"b", "{\\b1}"}, {"/b", "{\\b0}"},
    {"u", "{\\u1}"}, {"/u", "{\\u0}"}, {"/font", "{\\c}"},
};

struct Entity {
    std::string_view name;
    char replacement;
};

constexpr Entity kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&nbsp;", ' '}};

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// "font ... color ... #RRGGBB" gives the ASS colour BBGGRR; tags of any other shape vanish.
void appendFontColour(std::string_view tag, std::string& out)
{
    if (tag.size() < 5 || tag.substr(0, 4) != "font")
        return;
    std::size_t colour = tag.find("color");
    if (colour == std::string_view::npos)
        return;
    // The search starts behind the five letters of "color". At least six characters must follow
    // the "#", which keeps the reads in the loop below within the tag.
    std::size_t hash = tag.find('#', colour + 5);
    if (hash == std::string_view::npos || tag.size() - hash - 1 < 6)
        return;
    std::string_view rgb = tag.substr(hash + 1, 6);
    out += "{\\c&H";
    // Takes the pairs from last to first, as ASS stores blue first: "#ff8000" gives
    // "{\c&H0080FF&}".
    for (std::size_t pair : {4, 2, 0}) {
        out += asciiUpper(rgb[pair]);
        out += asciiUpper(rgb[pair + 1]);
    }
    out += "&}";
}

void appendTag(const std::string& rawTag, std::string& out)
{
    std::string tag = asciiLower(rawTag);
    for (const TagReplacement& simple : kSimpleTags) {
        if (tag == simple.tag) {
            out += simple.ass;
            return;
        }
    }
    appendFontColour(tag, out);
}

bool isTimeLine(std::string_view line)
{
    return line.size() >= 3 && line.find("-->") != std::string_view::npos;
}

// The end time stops at the first blank or tab: WebVTT cue settings follow it.
std::string endTimeText(std::string_view afterArrow)
{
    std::string_view end = trimView(afterArrow);
    // Without a blank the search gives npos, which min turns into the full length.
    return std::string(end.substr(0, std::min(end.find_first_of(" \t"), end.size())));
}

}  // namespace

std::string htmlToAssTags(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // The next ">" at or after the copy position, found once per tag rather than once per "<",
    // so a text full of "<" without ">" is still read in one pass.
    std::size_t nextClose = text.find('>');
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '<') {
            // Refreshed only when the copy position has passed it. Once no ">" remains, it stays
            // npos and further "<" are copied as plain text.
            if (nextClose != std::string::npos && nextClose < i)
                nextClose = text.find('>', i);
            if (nextClose == std::string::npos) {
                out += c;
                ++i;
                continue;
            }
            // The tag is consumed whether or not it is known; an unknown one leaves nothing in the
            // output.
            appendTag(text.substr(i + 1, nextClose - i - 1), out);
            i = nextClose + 1;
            continue;
        }
        if (c == '&') {
            std::string_view rest = std::string_view(text).substr(i);
            // Replaced text is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
            auto entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                       [&](const Entity& e) { return rest.starts_with(e.name); });
            if (entity != std::end(kEntities)) {
                out += entity->replacement;
                i += entity->name.size();
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

bool parseSubtitleTime(std::string text, double& seconds)
{
    std::string_view t = trimView(text);
    std::string normalised(t);
    std::replace(normalised.begin(), normalised.end(), ',', '.');
    std::string_view s = normalised;
    // Empty text counts as time zero and as a success.
    if (s.empty()) {
        seconds = 0.0;
        return true;
    }
    std::int64_t groups[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    // Reads up to three groups of digits separated by colons. A group without digits fails and
    // leaves SECONDS untouched; a colon at the very end is ignored, so "12:" is read as 12.
    while (count < 3) {
        std::size_t digitsEnd = i;
        while (digitsEnd < s.size() && s[digitsEnd] >= '0' && s[digitsEnd] <= '9')
            ++digitsEnd;
        if (digitsEnd == i)
            return false;
        groups[count++] = detail::crtInt(s.substr(i, digitsEnd - i));
        i = digitsEnd;
        if (count == 3 || i >= s.size() || s[i] != ':' || i + 1 >= s.size())
            break;
        ++i;
    }
    double fraction = 0.0;
    if (i < s.size() && s[i] == '.') {
        double scale = 0.1;
        // Digits count by their place after the point, so ASS hundredths and SRT thousandths both
        // work: ".50" and ",500" are each half a second.
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            fraction += (s[i] - '0') * scale;
            scale /= 10.0;
        }
    }
    std::int64_t whole = 0;
    // The number of groups decides their meaning: "5" is seconds, "1:02.5" is 62.5 s and
    // "01:00:02,500" is 3602.5 s.
    if (count == 1)
        whole = groups[0];
    else if (count == 2)
        whole = groups[0] * 60 + groups[1];
    else
        whole = groups[0] * 3600 + groups[1] * 60 + groups[2];
    seconds = static_cast<double>(whole) + fraction;
    return true;
}

void parseSrt(const std::vector<std::string>& lines, SubtitleTrackData& track)
{
    detail::parseSrtLines(detail::SubtitleLines(lines), track);
}

void detail::parseSrtLines(const SubtitleLines& lines, SubtitleTrackData& track)
{
    auto pos = lines.begin();
    std::string_view line;
    while (lines.read(pos, line)) {
        if (!isTimeLine(line))
            continue;
        std::size_t arrow = line.find("-->");
        double a = 0.0;
        double b = 0.0;
        // Both times are taken here because the text loop reuses LINE. If either is unreadable the
        // cue is dropped, and the outer loop then passes over its text.
        if (!parseSubtitleTime(std::string(line.substr(0, arrow)), a)
            || !parseSubtitleTime(endTimeText(line.substr(arrow + 3)), b))
            continue;
        std::vector<std::string> texts;
        // The line that ends a cue is not consumed: a time line right after the text opens the
        // next cue.
        for (auto next = pos; lines.read(next, line); pos = next) {
            // POS advances only after a line has been accepted, since the break skips the loop's
            // "pos = next".
            std::string_view trimmed = trimView(line);
            if (trimmed.empty() || isTimeLine(line))
                break;
            texts.push_back(htmlToAssTags(std::string(trimmed)));
        }
        std::string joined = joinAssLines(texts);
        // Tested after the conversion, so a cue made up solely of dropped tags is left out as
        // well.
        if (trimView(joined).empty())
            continue;
        SubtitleCue cue;
        // Reversed times are swapped rather than rejected.
        cue.start = std::min(a, b);
        cue.end = std::max(a, b);
        cue.text = std::move(joined);
        track.cues.push_back(std::move(cue));
    }
}

}  // namespace CorvelaneVideo
