/*
 * Turns a cue's text into measured lines of styled runs and breaks lines that are too wide. A
 * walker made for one cue gathers characters of one style, closes them into a run at a tag block
 * or line break, and closes runs into lines. Style tags act on the text after them, while
 * alignment and position hold for the whole cue. wrapLines comes afterwards and works on the
 * finished runs, whose fonts already carry the scale.
 */
#include "render/overlay/CueLayout.h"

#include "media/subtitles/SubtitleTrack.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

namespace {

constexpr double minPixelSize = 6.0;
constexpr double maxPixelSize = 1200.0;
constexpr double maxTagFontSize = 1000.0;

// Red is the lowest byte and the top byte is transparency, the reverse of Qt's alpha: 0x80FF0000
// becomes blue 255 with alpha 255 - 128 = 127.
QColor runColour(std::uint32_t assColour)
{
    return QColor(static_cast<int>(assColour & 0xFF), static_cast<int>((assColour >> 8) & 0xFF),
                  static_cast<int>((assColour >> 16) & 0xFF), 255 - static_cast<int>(assColour >> 24));
}

// Closes LINE's measures from its runs; a line without runs is as high as FALLBACK.
void measureLine(SubtitleLine& line, const QFont& fallback)
{
    line.width = 0.0;
    line.ascent = 0.0;
    line.height = 0.0;
    if (line.runs.empty()) {
        line.height = QFontMetricsF(fallback).height();
        return;
    }
    for (const SubtitleRun& run : line.runs) {
        const QFontMetricsF metrics(run.font);
        line.width += run.width;
        line.ascent = std::max(line.ascent, metrics.ascent());
        line.height = std::max(line.height, metrics.height());
    }
}

// A number of a tag: the whole text must read, and only finite values count.
bool readTagNumber(const QString& text, double& value)
{
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLetter(QChar c)
{
    return c.isLetter();
}

// Walks one cue's text, collecting runs and lines.
class CueTextWalker {
public:
    CueTextWalker(const SubtitleStyle& style, double scale) : scale_(scale)
    {
        base_.fontName = QString::fromStdString(style.fontName);
        base_.fontSize = style.fontSize;
        base_.bold = style.bold;
        base_.italic = style.italic;
        base_.underline = style.underline;
        base_.colour = style.primaryColour;
        current_ = base_;
    }

    CueLayout walk(const QString& text)
    {
        const qsizetype count = text.size();
        for (qsizetype i = 0; i < count; ++i) {
            const QChar c = text[i];
            if (c == u'{') {
                const qsizetype close = text.indexOf(u'}', i + 1);
                // An opening brace that is never closed is kept as ordinary text.
                if (close < 0) {
                    pending_ += c;
                    continue;
                }
                // The gathered text belongs to the style before the tags, so it must become a run
                // first: "a{\b1}b" gives a normal "a" and a bold "b".
                flushRun();
                applyTags(text.mid(i + 1, close - i - 1));
                i = close;
            } else if (c == u'\\' && i + 1 < count && (text[i + 1] == u'N' || text[i + 1] == u'n')) {
                flushRun();
                finishLine();
                ++i;
            } else if (c == u'\\' && i + 1 < count && text[i + 1] == u'h') {
                pending_ += QChar(0x00A0);
                ++i;
            } else if (!drawing_) {
                pending_ += c;
            }
        }
        flushRun();
        finishLine();
        // Only empty lines at the end go; those between lines of text stay and keep their height.
        // A cue without any text ends with no lines at all.
        while (!layout_.lines.empty() && layout_.lines.back().runs.empty())
            layout_.lines.pop_back();
        return std::move(layout_);
    }

private:
    void flushRun()
    {
        if (pending_.isEmpty())
            return;
        SubtitleRun run;
        run.font = makeSubtitleFont(current_, scale_);
        run.colour = runColour(current_.colour);
        run.width = QFontMetricsF(run.font).horizontalAdvance(pending_);
        run.text = pending_;
        line_.runs.push_back(std::move(run));
        pending_.clear();
    }

    void finishLine()
    {
        // The current style gives an empty line the height its text would have had.
        measureLine(line_, makeSubtitleFont(current_, scale_));
        layout_.lines.push_back(std::move(line_));
        line_ = SubtitleLine();
    }

    void applyTags(const QString& block)
    {
        for (const QString& tag : block.split(u'\\', Qt::SkipEmptyParts))
            applyTag(tag);
    }

    void applyTag(const QString& tag)
    {
        // The tags come without their backslash, and one that matches no branch is ignored. A
        // repeated alignment tag replaces the earlier one.
        if (tag.size() == 3 && tag.startsWith(u"an") && tag[2] >= u'1' && tag[2] <= u'9') {
            layout_.alignment = tag[2].unicode() - u'0';
        } else if (tag.startsWith(u"pos(")) {
            applyPosition(tag.mid(4));
        } else if (tag == u"r" || (tag.size() > 1 && tag[0] == u'r' && !isLetter(tag[1]))) {
            current_ = base_;
        } else if (tag == u"b0" || tag == u"b1") {
            current_.bold = tag[1] == u'1';
        } else if (tag == u"i0" || tag == u"i1") {
            current_.italic = tag[1] == u'1';
        } else if (tag == u"u0" || tag == u"u1") {
            current_.underline = tag[1] == u'1';
        } else if (tag.startsWith(u"1c")) {
            applyColour(tag.mid(2));
        } else if (tag.startsWith(u'c') && !tag.startsWith(u"clip")) {
            applyColour(tag.mid(1));
        } else if (tag.size() > 2 && tag.startsWith(u"fs") && isAsciiDigit(tag[2])) {
            applyFontSize(tag.mid(2));
        } else if (tag.size() > 1 && tag[0] == u'p' && isAsciiDigit(tag[1])) {
            double mode = 0.0;
            if (readTagNumber(tag.mid(1), mode))
                drawing_ = mode > 0.0;
        } else if (tag.size() > 2 && tag.startsWith(u"fn")) {
            current_.fontName = tag.mid(2);
        }
    }

    void applyPosition(QString arguments)
    {
        arguments.remove(u')');
        const QStringList parts = arguments.split(u',');
        double x = 0.0;
        double y = 0.0;
        // Anything but two readable numbers leaves an earlier position in force.
        if (parts.size() != 2 || !readTagNumber(parts[0], x) || !readTagNumber(parts[1], y))
            return;
        layout_.hasPos = true;
        layout_.posX = x;
        layout_.posY = y;
    }

    // An empty value goes back to the style's colour, an unreadable one changes nothing.
    // "&H0000FF&" is stripped to "0000FF", which is 255 and so pure red.
    void applyColour(const QString& value)
    {
        if (value.isEmpty()) {
            current_.colour = base_.colour;
            return;
        }
        QString hex = value.trimmed();
        if (hex.startsWith(u"&H", Qt::CaseInsensitive))
            hex.remove(0, 2);
        else if (hex.startsWith(u"H", Qt::CaseInsensitive))
            hex.remove(0, 1);
        if (hex.endsWith(u'&'))
            hex.chop(1);
        bool ok = false;
        const qulonglong parsed = hex.toULongLong(&ok, 16);
        // The mask clears the transparency byte, so a colour set by a tag is opaque even where the
        // style's is not.
        if (ok)
            current_.colour = static_cast<std::uint32_t>(parsed & 0xFFFFFFu);
    }

    // Zero or an unreadable size returns to the style's size, a size between 0 and 1 is ignored,
    // and larger ones are capped.
    void applyFontSize(const QString& value)
    {
        double size = 0.0;
        if (!readTagNumber(value, size) || size == 0.0)
            current_.fontSize = base_.fontSize;
        else if (size >= 1.0)
            current_.fontSize = std::min(size, maxTagFontSize);
    }

    double scale_;
    // The cue's own style, unchanged after construction: what resets go back to.
    SubtitleRunStyle base_;
    SubtitleRunStyle current_;
    bool drawing_ = false;
    // Text not yet made into a run; all of it is in the current style.
    QString pending_;
    SubtitleLine line_;
    // Moved out at the end of walk, so a walker serves for one cue only.
    CueLayout layout_;
};

}  // namespace

QFont makeSubtitleFont(const SubtitleRunStyle& style, double scale)
{
    double pixels = std::round(scale * style.fontSize);
    // Written as a negation so that NaN also ends at the minimum; with the cap below, the cast to
    // int is always in range.
    if (!(pixels >= minPixelSize))
        pixels = minPixelSize;
    pixels = std::min(pixels, maxPixelSize);
    QFont font(style.fontName);
    font.setPixelSize(static_cast<int>(pixels));
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

CueLayout layoutCueText(const SubtitleCue& cue, const SubtitleStyle& style, double scale)
{
    return CueTextWalker(style, scale).walk(QString::fromStdString(cue.text));
}

void CueLayout::wrapLines(double maxWidth)
{
    std::vector<SubtitleLine> wrapped;
    for (SubtitleLine& line : lines) {
        if (line.width <= maxWidth) {
            wrapped.push_back(std::move(line));
            continue;
        }
        SubtitleLine next;
        double sum = 0.0;
        for (const SubtitleRun& run : line.runs) {
            const QFontMetricsF metrics(run.font);
            const QStringList pieces = run.text.split(u' ');
            for (qsizetype p = 0; p < pieces.size(); ++p) {
                // The space stays with the word before it, so "one two" becomes "one " and "two"
                // and no advance is lost.
                const QString piece = p + 1 < pieces.size() ? pieces[p] + u' ' : pieces[p];
                const double w = metrics.horizontalAdvance(piece);
                // With a limit of 100 and pieces 60, 30 and 40 wide, the first two make 90 and the
                // third, reaching 130, starts a new line. The test on sum lets a piece wider than
                // the limit be placed without an empty line before it.
                if (sum + w > maxWidth && sum > 0.0) {
                    measureLine(next, run.font);
                    wrapped.push_back(std::move(next));
                    next = SubtitleLine();
                    sum = 0.0;
                }
                next.runs.push_back(SubtitleRun{piece, run.font, run.colour, w});
                sum += w;
            }
        }
        if (!next.runs.empty()) {
            measureLine(next, QFont());
            wrapped.push_back(std::move(next));
        }
    }
    lines = std::move(wrapped);
}

}  // namespace CorvelaneVideo
