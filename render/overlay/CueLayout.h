// The laid-out lines of one text cue: runs of text in one font and colour, read from the cue's
// ASS event text with the honoured override tags. Plain values made and used on the painting
// thread (the GUI thread); nothing is shared.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <vector>

namespace CorvelaneVideo {

struct SubtitleCue;
struct SubtitleStyle;

// The style a run is drawn in while the text is walked; sizes in play-resolution pixels.
struct SubtitleRunStyle {
    QString fontName;
    double fontSize = 0.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::uint32_t colour = 0;  // 0xAABBGGRR, AA = 0 opaque
};

struct SubtitleRun {
    QString text;
    QFont font;
    QColor colour;
    double width = 0.0;  // horizontal advance in output pixels
};

struct SubtitleLine {
    std::vector<SubtitleRun> runs;
    double width = 0.0;   // sum of the run widths
    double ascent = 0.0;  // largest font ascent of the runs
    double height = 0.0;  // largest font height of the runs
};

struct CueLayout {
    std::vector<SubtitleLine> lines;
    std::int32_t alignment = 0;  // 1..9 from the alignment tag, 0 = the style's
    bool hasPos = false;
    double posX = 0.0;  // position tag, play-resolution units
    double posY = 0.0;

    // Breaks lines wider than MAXWIDTH at spaces; a word wider than it stays whole on its own line.
    void wrapLines(double maxWidth);
};

// Pixel size round(scale x size) clamped to 6 .. 1200, antialiased.
QFont makeSubtitleFont(const SubtitleRunStyle& style, double scale);

// Lays out the cue's text in STYLE, sizes multiplied by SCALE; trailing empty lines are dropped.
CueLayout layoutCueText(const SubtitleCue& cue, const SubtitleStyle& style, double scale);

}  // namespace CorvelaneVideo
