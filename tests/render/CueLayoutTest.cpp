/*
 * Lays out cue texts with override tags and checks the lines and runs that come out. The fixture
 * turns a layout into one string of its runs, which a test compares before it looks at single
 * runs, their fonts, widths and colours. The style is always the plain one, so a difference in a
 * run comes from a tag or the scale. Wrapping is a second step on a finished layout and changes it
 * in place.
 */
#include "render/overlay/CueLayout.h"

#include "media/subtitles/SubtitleTrack.h"
#include "tests/render/OverlayTestSupport.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <string>

using namespace CorvelaneVideo;
using CorvelaneTest::plainStyle;
using CorvelaneTest::textCue;

namespace {

class CueLayoutText : public ::testing::Test {
protected:
    // Qt's font classes need a GUI application, so it has to exist before the first layout.
    void SetUp() override { CorvelaneTest::ensureGuiApplication(); }

    static CueLayout layout(const std::string& text, double scale = 1.0)
    {
        return layoutCueText(textCue(0, 1, text), plainStyle(), scale);
    }

    // The runs' texts of every line, lines parted by '|' and runs by '/'.
    static QString shape(const CueLayout& layout)
    {
        QString text;
        for (std::size_t l = 0; l < layout.lines.size(); ++l) {
            if (l > 0)
                text += u'|';
            for (std::size_t r = 0; r < layout.lines[l].runs.size(); ++r)
                text += (r > 0 ? QStringLiteral("/") : QString()) + layout.lines[l].runs[r].text;
        }
        return text;
    }

    // Uses at(), so a missing line or run throws instead of reading past the end. Tests assert the
    // shape first to report a wrong split more clearly.
    static const SubtitleRun& run(const CueLayout& layout, std::size_t line, std::size_t index)
    {
        return layout.lines.at(line).runs.at(index);
    }
};

TEST_F(CueLayoutText, FontTakesSizeWeightAndStyle)
{
    SubtitleRunStyle style;
    style.fontName = CorvelaneTest::testFontName();
    style.fontSize = 20.0;
    style.bold = true;
    style.italic = true;
    style.underline = true;
    // 20 at scale 1.5 gives 30 pixels.
    const QFont font = makeSubtitleFont(style, 1.5);
    EXPECT_EQ(font.pixelSize(), 30);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(font.styleStrategy(), QFont::PreferAntialias);
    // QFontInfo names the font really used, so this fails if Qt put another in its place, which
    // would also shift every measured width.
    EXPECT_EQ(QFontInfo(font).family(), CorvelaneTest::testFontName());

    style.bold = false;
    EXPECT_EQ(makeSubtitleFont(style, 0.125).pixelSize(), 6);  // 2.5 pixels are drawn at 6
    EXPECT_EQ(makeSubtitleFont(style, 0.525).pixelSize(), 11);  // 10.5 rounds away from zero
    // 20 * 100 would be 2000 pixels; the size stops at 1200.
    EXPECT_EQ(makeSubtitleFont(style, 100.0).pixelSize(), 1200);
    EXPECT_EQ(makeSubtitleFont(style, 1.0).weight(), QFont::Normal);
}

TEST_F(CueLayoutText, BoldTagsSplitRunsAndOnlyExactValuesCount)
{
    // Only \b1 counts as bold here: \b700, a weight in other renderers, leaves the text normal.
    const CueLayout l = layout("{\\b1}bold{\\b0} plain{\\b700} still");
    ASSERT_EQ(shape(l), "bold/ plain/ still");
    EXPECT_EQ(run(l, 0, 0).font.weight(), QFont::Bold);
    EXPECT_EQ(run(l, 0, 1).font.weight(), QFont::Normal);
    EXPECT_EQ(run(l, 0, 2).font.weight(), QFont::Normal);
    const QFontMetricsF metrics(run(l, 0, 0).font);
    EXPECT_DOUBLE_EQ(run(l, 0, 0).width, metrics.horizontalAdvance("bold"));
    // A line is as wide as the sum of its runs, each measured with its own font.
    EXPECT_DOUBLE_EQ(l.lines[0].width, run(l, 0, 0).width + run(l, 0, 1).width + run(l, 0, 2).width);
    EXPECT_DOUBLE_EQ(l.lines[0].ascent, metrics.ascent());
}

TEST_F(CueLayoutText, ItalicUnderlineFontNameAndReset)
{
    // A bare \r returns to the cue's style, so "b" loses italic and the serif font. "c" is italic
    // because \i1 comes before the ignored \rAlt.
    const CueLayout l = layout("{\\i1\\u1\\fnDejaVu Serif}a{\\r}b{\\i1\\rAlt}c{\\i0}d");
    ASSERT_EQ(shape(l), "a/b/c/d");
    EXPECT_TRUE(run(l, 0, 0).font.italic());
    EXPECT_TRUE(run(l, 0, 0).font.underline());
    EXPECT_EQ(run(l, 0, 0).font.family(), "DejaVu Serif");
    EXPECT_FALSE(run(l, 0, 1).font.italic());
    EXPECT_EQ(run(l, 0, 1).font.family(), CorvelaneTest::testFontName());
    EXPECT_TRUE(run(l, 0, 2).font.italic());  // a reset to a named style is not supported
    EXPECT_FALSE(run(l, 0, 3).font.italic());
}

TEST_F(CueLayoutText, ColourTagsAreReadAsBgrAndPaintOpaque)
{
    // The digits run blue, green, red: 0000FF is red and FF0000 is blue, with or without the
    // closing &. In 80FF00FF the leading 80 is dropped and magenta paints opaque. A bare \c brings
    // back the style's white, and \clip must not be taken for \c with a value.
    const CueLayout l = layout("{\\c&H0000FF&}r{\\1c&HFF0000}b{\\c&H80FF00FF&}m{\\c}w{\\cxyz}w2{\\clip(1,2,3,4)}w3");
    ASSERT_EQ(shape(l), "r/b/m/w/w2/w3");
    EXPECT_EQ(run(l, 0, 0).colour, QColor(255, 0, 0, 255));
    EXPECT_EQ(run(l, 0, 1).colour, QColor(0, 0, 255, 255));
    EXPECT_EQ(run(l, 0, 2).colour, QColor(255, 0, 255, 255));
    EXPECT_EQ(run(l, 0, 3).colour, QColor(255, 255, 255, 255));
    EXPECT_EQ(run(l, 0, 4).colour, QColor(255, 255, 255, 255));
    EXPECT_EQ(run(l, 0, 5).colour, QColor(255, 255, 255, 255));
}

TEST_F(CueLayoutText, FontSizeTagTakesOnlyFiniteNumbers)
{
    // The style's size is 48; at scale 0.5 that is 24 pixels.
    const CueLayout l = layout("{\\fs40}a{\\fs0}b{\\fs5000}c{\\fs0.5}d{\\fs1e999}e{\\fs3}f", 0.5);
    // 40 * 0.5 gives 20. Zero returns to the style's 48, so 24. 5000 gives 500, which is 1000 at
    // this scale and well under the 1200 pixel limit of the font itself. 3 * 0.5 = 1.5 is raised
    // to the 6 pixel minimum.
    ASSERT_EQ(shape(l), "a/b/c/d/e/f");
    EXPECT_EQ(run(l, 0, 0).font.pixelSize(), 20);
    EXPECT_EQ(run(l, 0, 1).font.pixelSize(), 24);
    EXPECT_EQ(run(l, 0, 2).font.pixelSize(), 500);
    EXPECT_EQ(run(l, 0, 3).font.pixelSize(), 500);  // between 0 and 1 leaves the size
    EXPECT_EQ(run(l, 0, 4).font.pixelSize(), 24);   // an overflowing number restores the style's
    EXPECT_EQ(run(l, 0, 5).font.pixelSize(), 6);
}

TEST_F(CueLayoutText, AlignmentAndPositionTags)
{
    CueLayout l = layout("{\\an8}top");
    EXPECT_EQ(l.alignment, 8);
    EXPECT_FALSE(l.hasPos);
    // Values outside 1 to 9 are ignored, and alignment stays at 0, which means no tag set it.
    l = layout("{\\an0\\an10}x");
    EXPECT_EQ(l.alignment, 0);
    l = layout("{\\pos(960, 540.5)\\an5}x");
    EXPECT_EQ(l.alignment, 5);
    EXPECT_TRUE(l.hasPos);
    EXPECT_DOUBLE_EQ(l.posX, 960.0);
    EXPECT_DOUBLE_EQ(l.posY, 540.5);
    // Positions that are not finite, not numbers or not exactly two leave hasPos false.
    for (const char* bad : {"{\\pos(1e999,5)}x", "{\\pos(nan,5)}x", "{\\pos(inf,5)}x", "{\\pos(1,2,3)}x",
                            "{\\pos(1)}x", "{\\pos(a,b)}x"}) {
        EXPECT_FALSE(layout(bad).hasPos) << bad;
    }
}

TEST_F(CueLayoutText, LineBreaksHardSpacesAndLiteralBraces)
{
    // Both \N and \n break the line, and a break at the very end adds no empty line.
    CueLayout l = layout("one\\Ntwo\\nthree\\N");
    EXPECT_EQ(shape(l), "one|two|three");
    // \h becomes a no-break space, and a brace that is never closed is shown as text.
    l = layout("a\\hb {not a tag");
    EXPECT_EQ(shape(l), QString("a") + QChar(0x00A0) + "b {not a tag");
    // Leading breaks do keep their empty lines: each has the height of the font, so the text below
    // moves down, but an ascent of 0 as it has no run.
    l = layout("\\N\\Nlate");
    EXPECT_EQ(shape(l), "||late");
    EXPECT_DOUBLE_EQ(l.lines[0].height, QFontMetricsF(run(l, 2, 0).font).height());
    EXPECT_DOUBLE_EQ(l.lines[0].ascent, 0.0);
    EXPECT_TRUE(layout("{\\an8}\\N").lines.empty());
}

TEST_F(CueLayoutText, DrawingCommandsAreSkipped)
{
    EXPECT_EQ(shape(layout("{\\p1}m 0 0 l 100 0 100 100{\\p0}shown")), "shown");
    // The drawing's coordinates vanish, but a \N among them still breaks the line, hence the empty
    // first line.
    EXPECT_EQ(shape(layout("{\\p2}m 0 0\\Nl 5 5{\\p0}x")), "|x");
}

TEST_F(CueLayoutText, WrappingBreaksAtSpacesAndKeepsALongWordWhole)
{
    CueLayout l = layout("abc abc abc abc abcde");
    const QFontMetricsF metrics(run(l, 0, 0).font);
    // Room for two words with their trailing spaces, plus one pixel of slack against rounding.
    const double maxWidth = metrics.horizontalAdvance("abc abc ") + 1.0;
    l.wrapLines(maxWidth);
    // Wrapping makes a run of each word with its trailing space, and that space counts towards the
    // line's width.
    ASSERT_EQ(shape(l), "abc /abc |abc /abc |abcde");
    for (const SubtitleLine& line : l.lines) {
        EXPECT_LE(line.width, maxWidth);
        EXPECT_DOUBLE_EQ(line.height, metrics.height());
    }
    EXPECT_DOUBLE_EQ(l.lines[0].width, 2 * metrics.horizontalAdvance("abc "));
    EXPECT_DOUBLE_EQ(l.lines[2].width, metrics.horizontalAdvance("abcde"));

    CueLayout word = layout("a Pneumonoultramicroscopicsilicovolcanoconiosis b");
    // Wider than "a " but far narrower than the long word, which therefore gets a line of its own
    // and sticks out instead of being cut.
    const double narrow = QFontMetricsF(run(word, 0, 0).font).horizontalAdvance("a b c");
    word.wrapLines(narrow);
    EXPECT_EQ(shape(word), "a |Pneumonoultramicroscopicsilicovolcanoconiosis |b");
    EXPECT_GT(word.lines[1].width, narrow);

    CueLayout fits = layout("short");
    const double before = fits.lines[0].width;
    // A width exactly equal to the limit still fits.
    fits.wrapLines(before);
    EXPECT_EQ(shape(fits), "short");
}

}  // namespace
