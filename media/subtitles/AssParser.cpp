/*
 * Reads ASS/SSA scripts line by line into a SubtitleTrackData. AssReader remembers the current
 * section and the latest Format line of the styles and of the events, so the result of a line
 * depends on those before it. Style lines are appended to the track and indexed by name; dialogue
 * lines become cues that refer to a style by its index. A dialogue is resolved as soon as it is
 * read, so its style must already be known by then.
 */
#include "media/subtitles/AssParser.h"

#include "media/subtitles/SrtParser.h"
#include "media/subtitles/SubtitleText.h"
#include "media/subtitles/detail/SubtitleCrtNumbers.h"
#include "media/subtitles/detail/TextParsers.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

namespace CorvelaneVideo {

namespace {

enum class Section { None, ScriptInfo, Styles, Events, Ignored };

constexpr std::size_t kMaxFormatFields = 100;
constexpr std::size_t kStyleFieldsWithoutFormat = 23;

// The field order used for dialogues until a Format line appears. The names are in lower case
// because events() compares them that way, as readFormat delivers them.
const std::vector<std::string> kDefaultEventFormat = {
    "layer", "start", "end", "style", "name", "marginl", "marginr", "marginv", "effect", "text"};

Section sectionOf(std::string_view header)
{
    // A substring match accepts the variants "[V4 Styles]" and "[V4+ Styles]" alike. A header that
    // matches nothing gives Ignored, so the lines below it, such as embedded fonts, are skipped.
    std::string lower = asciiLower(std::string(header));
    if (lower.find("script info") != std::string::npos)
        return Section::ScriptInfo;
    if (lower.find("styles") != std::string::npos)
        return Section::Styles;
    if (lower.find("events") != std::string::npos)
        return Section::Events;
    return Section::Ignored;
}

std::vector<std::string> readFormat(const std::string& value)
{
    std::vector<std::string> names = splitAssFields(value, kMaxFormatFields);
    // Normalises each name for the comparisons below: " PrimaryColour" becomes "primarycolour".
    for (std::string& name : names)
        name = asciiLower(trimText(std::move(name)));
    return names;
}

// A number that is not finite (inf, nan, 1e999) keeps the style's value.
void setFinite(double& field, std::string_view text)
{
    double value = detail::crtDouble(text);
    if (std::isfinite(value))
        field = value;
}

// NAME must come from readFormat, in lower case and trimmed. A name not listed here is ignored, so
// the style keeps its default for anything this reader does not use. The flags test for nonzero
// because scripts write true as -1 as well as 1.
void applyStyleField(SubtitleStyle& style, const std::string& name, const std::string& text)
{
    if (name == "name")
        style.name = text;
    else if (name == "fontname")
        style.fontName = text;
    else if (name == "fontsize")
        setFinite(style.fontSize, text);
    else if (name == "primarycolour")
        style.primaryColour = parseAssColour(text);
    else if (name == "outlinecolour")
        style.outlineColour = parseAssColour(text);
    else if (name == "backcolour")
        style.backColour = parseAssColour(text);
    else if (name == "bold")
        style.bold = detail::crtInt(text) != 0;
    else if (name == "italic")
        style.italic = detail::crtInt(text) != 0;
    else if (name == "underline")
        style.underline = detail::crtInt(text) != 0;
    else if (name == "outline")
        setFinite(style.outline, text);
    else if (name == "shadow")
        setFinite(style.shadow, text);
    else if (name == "alignment")
        style.alignment = detail::crtInt(text);
    else if (name == "marginl")
        style.marginL = detail::crtInt(text);
    else if (name == "marginr")
        style.marginR = detail::crtInt(text);
    else if (name == "marginv")
        style.marginV = detail::crtInt(text);
}

// Holds the parsing state for one script and writes straight into the caller's track, which it
// refers to and does not own; the track must outlive the reader.
class AssReader {
public:
    explicit AssReader(SubtitleTrackData& track) : track_(track)
    {
        // Styles already in the track keep their first-match precedence.
        for (std::size_t i = 0; i < track_.styles.size(); ++i)
            styleIndex_.emplace(track_.styles[i].name, static_cast<std::int32_t>(i));
    }

    void line(std::string_view raw)
    {
        std::string_view text = trimView(raw);
        if (text.empty() || text.front() == ';')
            return;
        if (text.front() == '[') {
            section_ = sectionOf(text);
            return;
        }
        // The first colon ends the key. Later ones, as in "Dialogue: 0,0:00:01.00,...", stay in
        // the value.
        std::size_t colon = text.find(':');
        if (colon == std::string_view::npos)
            return;
        std::string key = asciiLower(std::string(trimView(text.substr(0, colon))));
        std::string value(trimView(text.substr(colon + 1)));
        switch (section_) {
        case Section::ScriptInfo: scriptInfo(key, value); break;
        case Section::Styles: styles(key, value); break;
        case Section::Events: events(key, value); break;
        default: break;
        }
    }

private:
    void scriptInfo(const std::string& key, const std::string& value)
    {
        if (key == "playresx")
            track_.playResX = detail::crtInt(value);
        else if (key == "playresy")
            track_.playResY = detail::crtInt(value);
    }

    void styles(const std::string& key, const std::string& value)
    {
        if (key == "format") {
            styleFormat_ = readFormat(value);
            haveStyleFormat_ = true;
            return;
        }
        if (key != "style")
            return;
        std::size_t count = haveStyleFormat_ ? styleFormat_.size() : kStyleFieldsWithoutFormat;
        std::vector<std::string> fields = splitAssFields(value, count);
        // Starting from the default style gives a value to fields that the line or the Format
        // leaves out.
        SubtitleStyle style = defaultSubtitleStyle();
        for (std::size_t i = 0; i < fields.size() && i < styleFormat_.size(); ++i)
            applyStyleField(style, styleFormat_[i], trimText(std::move(fields[i])));
        // Must come before the push_back: size() is then the index the new style will get, and
        // style.name has not been moved away yet. A repeated name is still appended, which keeps
        // the indices in step, but emplace leaves the first entry in place.
        styleIndex_.emplace(style.name, static_cast<std::int32_t>(track_.styles.size()));
        track_.styles.push_back(std::move(style));
    }

    void events(const std::string& key, const std::string& value)
    {
        if (key == "format") {
            eventFormat_ = readFormat(value);
            haveEventFormat_ = true;
            return;
        }
        // Other events, such as "Comment:" lines, produce no cue.
        if (key != "dialogue")
            return;
        const std::vector<std::string>& format = haveEventFormat_ ? eventFormat_ : kDefaultEventFormat;
        std::vector<std::string> fields = splitAssFields(value, format.size());
        SubtitleCue cue;
        bool haveStart = false;
        bool haveEnd = false;
        std::string styleName;
        // Fields are matched by name, so the order comes from the format. With the default one,
        // "0,0:00:01.00,0:00:03.50,Default,,0,0,0,,Hi" gives start 1.0, end 3.5, style "Default"
        // and text "Hi".
        for (std::size_t i = 0; i < fields.size() && i < format.size(); ++i) {
            const std::string& name = format[i];
            if (name == "start")
                haveStart = parseSubtitleTime(fields[i], cue.start);
            else if (name == "end")
                haveEnd = parseSubtitleTime(fields[i], cue.end);
            else if (name == "style")
                styleName = trimText(fields[i]);
            else if (name == "text")
                cue.text = std::move(fields[i]);
        }
        // A cue needs both times readable and some text; otherwise the line is dropped without an
        // error.
        if (!haveStart || !haveEnd || cue.text.empty())
            return;
        auto style = styleIndex_.find(styleName);
        // An unknown or missing style name falls back to index 0. The lookup distinguishes upper
        // and lower case.
        cue.styleIndex = style == styleIndex_.end() ? 0 : style->second;
        cue.assStyled = true;
        track_.cues.push_back(std::move(cue));
    }

    SubtitleTrackData& track_;
    // Lines before the first section header match no case in line() and are ignored.
    Section section_ = Section::None;
    std::vector<std::string> styleFormat_;
    bool haveStyleFormat_ = false;
    std::vector<std::string> eventFormat_;
    bool haveEventFormat_ = false;
    // The first style of each name, so that every dialogue finds its style in constant time.
    std::unordered_map<std::string, std::int32_t> styleIndex_;
};

}  // namespace

void parseAss(const std::vector<std::string>& lines, SubtitleTrackData& track)
{
    detail::parseAssLines(detail::SubtitleLines(lines), track);
}

void detail::parseAssLines(const SubtitleLines& lines, SubtitleTrackData& track)
{
    AssReader reader(track);
    auto pos = lines.begin();
    std::string_view line;
    while (lines.read(pos, line))
        reader.line(line);
}

std::uint32_t parseAssColour(const std::string& text)
{
    std::string_view t = trimView(text);
    // "&H0000FF&" is read as hexadecimal 0000FF, which is 255: pure red, since red is the lowest
    // byte. The closing "&" is optional. Without the "&H" prefix, "255" gives the same value in
    // decimal.
    if (t.size() >= 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h')) {
        t.remove_prefix(2);
        if (!t.empty() && t.back() == '&')
            t.remove_suffix(1);
        return detail::crtUnsigned(t, 16);
    }
    return detail::crtUnsigned(t, 10);
}

}  // namespace CorvelaneVideo
