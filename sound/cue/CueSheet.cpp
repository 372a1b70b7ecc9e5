/*
 * Turns the text of a CUE sheet into its list of playable tracks and works out which stretch of an
 * audio file each one covers. The parser is fed line by line and remembers the current FILE and at
 * most one open track. A FILE line, a TRACK line or the end of the text closes that track, and
 * only then is it kept or dropped. A track's end is not stored but derived from its successor, so
 * the list has to stay in sheet order.
 */
#include "sound/cue/CueSheet.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/text/Paths.h"
#include "sound/cue/CueTime.h"

namespace Corvelane {
namespace {

// A fixed ASCII set that ignores the locale; the bytes of multi-byte UTF-8 characters never match,
// so trimming cannot cut into a name.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Changes a to z only, so keywords match in any case and UTF-8 bytes pass through untouched.
std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// Cuts the first token off TEXT: a quoted name up to its closing quote (or the end of the
// line), else everything up to the first blank or tab. TEXT keeps the trimmed rest.
std::string_view nextToken(std::string_view& text)
{
    text = trim(text);
    std::string_view token;
    if (!text.empty() && text.front() == '"') {
        const std::size_t close = text.find('"', 1);
        // The token starts after the opening quote, hence close - 1: in "a b.wav" WAVE with its
        // quotes the closing one is at 8, which gives the 7 characters of a b.wav and leaves WAVE.
        token = text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        text = close == std::string_view::npos ? std::string_view() : text.substr(close + 1);
    } else {
        std::size_t blank = 0;
        while (blank < text.size() && !isBlank(text[blank]))
            ++blank;
        token = text.substr(0, blank);
        text = text.substr(blank);
    }
    text = trim(text);
    return token;
}

// The leading decimal digits, saturating instead of overflowing; 0 when there are none.
std::int32_t leadingNumber(std::string_view token)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            break;
        // Capping at each digit keeps the 64-bit product small: the largest step is 2147483647 *
        // 10 + 9.
        value = std::min(largest, value * 10 + (c - '0'));
    }
    return static_cast<std::int32_t>(value);
}

// Sheets made on Windows name their files with backslashes.
std::filesystem::path resolveFile(std::string_view name, const std::filesystem::path& folder)
{
    std::string portable(name);
    for (char& c : portable)
        if (c == '\\')
            c = '/';
    // Joining keeps an absolute name as it is.
    return (folder / platform::pathFromUtf8(portable)).lexically_normal();
}

// The track whose lines are being read; closeTrack keeps it only when both flags are set.
struct OpenTrack {
    CueTrack track;
    bool audio = false;
    bool hasIndex01 = false;
};

class Parser {
public:
    explicit Parser(const std::filesystem::path& folder) : folder_(folder) {}

    void line(std::string_view text)
    {
        text = trim(text);
        std::size_t blank = 0;
        while (blank < text.size() && !isBlank(text[blank]))
            ++blank;
        const std::string keyword = upper(text.substr(0, blank));
        std::string_view rest = trim(text.substr(blank));
        // Other keywords fall through without effect, so they neither close the open track nor
        // change it.
        if (keyword == "FILE")
            file(rest);
        else if (keyword == "TRACK")
            track(rest);
        else if (keyword == "INDEX")
            index(rest);
    }

    CueSheet finish()
    {
        // No further FILE or TRACK line follows the last track, so it would be lost without this
        // call. The sheet is moved out, so finish is for one call at the end.
        closeTrack();
        return std::move(sheet_);
    }

private:
    void file(std::string_view rest)
    {
        // The open track took its own copy of the file at its TRACK line; the new name applies to
        // later tracks only. An INDEX line that follows directly finds no open track and is
        // ignored.
        closeTrack();
        currentFile_ = resolveFile(nextToken(rest), folder_);
    }

    void track(std::string_view rest)
    {
        closeTrack();
        OpenTrack opened;
        // Each nextToken call eats one token, so the number must be taken before the type: "03
        // AUDIO" gives 3, then AUDIO.
        opened.track.number = leadingNumber(nextToken(rest));
        opened.track.file = currentFile_;
        opened.audio = upper(nextToken(rest)) == "AUDIO";
        open_ = std::move(opened);
    }

    void index(std::string_view rest)
    {
        if (!open_)
            return;
        const std::string_view number = nextToken(rest);
        const CueTime time = parseCueTime(std::string(nextToken(rest)));
        if (!time.ok)
            return;
        // Other indexes, such as 00, are read but not stored. When INDEX 01 is repeated the last
        // valid time wins, and a malformed one leaves the earlier time in place.
        if (number == "01" || number == "1") {
            open_->track.index01 = time.cdFrames;
            open_->hasIndex01 = true;
        }
    }

    void closeTrack()
    {
        if (open_ && open_->audio && open_->hasIndex01)
            sheet_.tracks.push_back(std::move(open_->track));
        open_.reset();
    }

    // Held by reference: the folder passed in must outlive the parser, as parse's own parameter
    // does.
    const std::filesystem::path& folder_;
    std::filesystem::path currentFile_;
    std::optional<OpenTrack> open_;
    CueSheet sheet_;
};

}  // namespace

CueSheet CueSheet::parse(const std::string& text, const std::filesystem::path& folder)
{
    Parser parser(folder);
    std::string_view remaining(text);
    while (!remaining.empty()) {
        const std::size_t feed = remaining.find('\n');
        std::string_view line = remaining.substr(0, feed);
        remaining = feed == std::string_view::npos ? std::string_view() : remaining.substr(feed + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        parser.line(line);
    }
    return parser.finish();
}

CueTrackSource CueSheet::trackSource(std::size_t index) const
{
    if (index >= tracks.size())
        return {};
    const CueTrack& track = tracks[index];
    CueTrackSource source{track.file, track.index01, -1};
    if (index + 1 < tracks.size()) {
        const CueTrack& next = tracks[index + 1];
        // With tracks at 0 and 13500 in one file, the first gets end 13500. The end stays -1 for
        // the last track, when the next track lies in another file, or when it does not start
        // later, so a range is never empty or reversed.
        if (next.file == track.file && next.index01 > track.index01)
            source.end = next.index01;
    }
    return source;
}

}  // namespace Corvelane
