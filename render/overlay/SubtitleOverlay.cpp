#include "render/overlay/SubtitleOverlay.h"

#include "media/subtitles/SubtitleTrack.h"
#include "render/overlay/ActiveEvents.h"
#include "render/overlay/CueLayout.h"
#include "render/settings/SubtitleAppearance.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstring>

namespace CorvelaneVideo {

namespace {

constexpr double defaultPlayResY = 720.0;
constexpr double minWrapWidth = 40.0;

QColor assColour(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF), 255 - static_cast<int>(colour >> 24));
}

// What one painting shares between its cues.
struct PaintContext {
    QPainter& painter;
    const SubtitleTrackData& track;
    const SubtitleAppearance& appearance;
    PixelRect area;
    const PixelRect* pictureRect;
    double sx;
    double sy;
    double bottomStack = 0.0;
    double topStack = 0.0;
};

void paintBitmapCue(PaintContext& ctx, const SubtitleCue& cue)
{
    const QImage bitmap(reinterpret_cast<const uchar*>(cue.pixels.data()), cue.width, cue.height,
                        static_cast<qsizetype>(cue.width) * 4, QImage::Format_ARGB32_Premultiplied);
    const PixelRect reference =
        ctx.pictureRect && ctx.pictureRect->width > 0 && ctx.pictureRect->height > 0 ? *ctx.pictureRect
                                                                                     : ctx.area;
    const double kx = reference.width
        / (ctx.track.playResX > 0 ? double(ctx.track.playResX) : std::max(1.0, double(bitmap.width())));
    const double ky = reference.height
        / (ctx.track.playResY > 0 ? double(ctx.track.playResY) : std::max(1.0, double(bitmap.height())));
    const QRectF target(reference.x + cue.x * kx, reference.y + cue.y * ky, cue.width * kx, cue.height * ky);
    ctx.painter.save();
    ctx.painter.resetTransform();
    ctx.painter.drawImage(target, bitmap);
    ctx.painter.restore();
}

const SubtitleStyle& cueStyle(const SubtitleTrackData& track, const SubtitleCue& cue,
                              const SubtitleStyle& fallback)
{
    if (track.styles.empty())
        return fallback;
    const auto last = static_cast<std::int32_t>(track.styles.size()) - 1;
    return track.styles[static_cast<std::size_t>(std::clamp(cue.styleIndex, 0, last))];
}

void applyUserColour(CueLayout& layout, const SubtitleStyle& style, const SubtitleCue& cue,
                     const SubtitleAppearance& appearance)
{
    if (cue.assStyled && !appearance.forceColour)
        return;
    const QColor primary = assColour(style.primaryColour);
    for (SubtitleLine& line : layout.lines) {
        for (SubtitleRun& run : line.runs) {
            if (!appearance.forceColour && run.colour != primary)
                continue;
            const int alpha = run.colour.alpha();
            run.colour = QColor(static_cast<int>((appearance.colour >> 16) & 0xFF),
                                static_cast<int>((appearance.colour >> 8) & 0xFF),
                                static_cast<int>(appearance.colour & 0xFF), alpha);
        }
    }
}

// The top of the cue's block of lines, TOTAL high; bottom and top cues stack within one painting.
double blockTop(PaintContext& ctx, const CueLayout& layout, const SubtitleStyle& style,
                int verticalClass, double total)
{
    const double gap = 2.0 * ctx.sy;
    if (layout.hasPos) {
        const double y = layout.posY * ctx.sy;
        return verticalClass == 0 ? y - total : verticalClass == 1 ? y - total / 2.0 : y;
    }
    const double areaHeight = ctx.area.height;
    if (verticalClass == 0) {
        const double y = areaHeight - style.marginV * ctx.sy - areaHeight * ctx.appearance.lift
            - ctx.bottomStack - total;
        ctx.bottomStack += gap + total;
        return y;
    }
    if (verticalClass == 2) {
        const double y = style.marginV * ctx.sy + ctx.topStack;
        ctx.topStack += gap + total;
        return y;
    }
    return (areaHeight - total) / 2.0;
}

double lineLeft(const PaintContext& ctx, const CueLayout& layout, const SubtitleLine& line,
                int horizontalClass, double mL, double mR)
{
    if (layout.hasPos) {
        const double x = layout.posX * ctx.sx;
        return horizontalClass == 1 ? x - line.width / 2.0 : horizontalClass == 2 ? x - line.width : x;
    }
    if (horizontalClass == 0)
        return mL;
    if (horizontalClass == 1)
        return (ctx.area.width - line.width) / 2.0;
    return ctx.area.width - mR - line.width;
}

void paintBackgroundBox(QPainter& painter, const SubtitleLine& line, double x, double y, int background)
{
    const double pad = std::max(line.height * 0.18, 4.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, std::clamp(background, 0, 100) * 255 / 100));
    painter.drawRoundedRect(QRectF(x - pad, y - pad * 0.35, line.width + 2.0 * pad, line.height + pad * 0.7),
                            pad * 0.6, pad * 0.6, Qt::AbsoluteSize);
}

void paintRun(QPainter& painter, const SubtitleRun& run, const SubtitleStyle& style, QPointF baseline,
              double outlineWidth, double shadowOffset)
{
    QPainterPath path;
    path.addText(baseline, run.font, run.text);
    if (shadowOffset > 0.0)
        painter.fillPath(path.translated(shadowOffset, shadowOffset), assColour(style.backColour));
    if (outlineWidth > 0.0) {
        painter.strokePath(path, QPen(assColour(style.outlineColour), 2.0 * outlineWidth, Qt::SolidLine,
                                      Qt::RoundCap, Qt::RoundJoin));
    }
    painter.fillPath(path, run.colour);
}

// True when the cue painted anything.
bool paintTextCue(PaintContext& ctx, const SubtitleCue& cue)
{
    const SubtitleStyle fallback = ctx.track.styles.empty() ? defaultSubtitleStyle() : SubtitleStyle();
    const SubtitleStyle& style = cueStyle(ctx.track, cue, fallback);
    CueLayout layout = layoutCueText(cue, style, ctx.sy * ctx.appearance.size);
    if (layout.lines.empty())
        return false;
    applyUserColour(layout, style, cue, ctx.appearance);

    const int alignment = layout.alignment != 0 ? layout.alignment : std::clamp(style.alignment, 1, 9);
    const int verticalClass = (alignment - 1) / 3;
    const int horizontalClass = (alignment - 1) % 3;
    const double mL = style.marginL * ctx.sx;
    const double mR = style.marginR * ctx.sx;
    layout.wrapLines(std::max(ctx.area.width - mL - mR, minWrapWidth));
    double total = 0.0;
    for (const SubtitleLine& line : layout.lines)
        total += line.height;

    double y = blockTop(ctx, layout, style, verticalClass, total);
    const double outlineWidth = ctx.appearance.outline ? std::max(style.outline * ctx.sy, 0.0) : 0.0;
    const double shadowOffset = std::max(style.shadow * ctx.sy, 0.0);
    bool drew = false;
    for (const SubtitleLine& line : layout.lines) {
        double x = lineLeft(ctx, layout, line, horizontalClass, mL, mR);
        if (ctx.appearance.background > 0 && line.width > 0.0) {
            paintBackgroundBox(ctx.painter, line, x, y, ctx.appearance.background);
            drew = true;
        }
        for (const SubtitleRun& run : line.runs) {
            paintRun(ctx.painter, run, style, QPointF(x, y + line.ascent), outlineWidth, shadowOffset);
            drew = true;
            x += run.width;
        }
        y += line.height;
    }
    return drew;
}

PixelRect textAreaOf(const PixelRect* textArea, int width, int height)
{
    if (textArea && textArea->width > 0 && textArea->height > 0)
        return *textArea;
    return PixelRect{0, 0, width, height};
}

}  // namespace

bool renderSubtitleOverlay(const SubtitleTrackData& track, double t, int width, int height,
                           OverlayImage& out, const SubtitleAppearance& appearance,
                           const PixelRect* textArea, const PixelRect* pictureRect)
{
    out = OverlayImage();
    if (width < 1 || height < 1)
        return false;
    const std::vector<std::int32_t> active = activeEventsAt(track, t);
    if (active.empty())
        return false;

    const PixelRect area = textAreaOf(textArea, width, height);
    const double sy = area.height / (track.playResY > 0 ? double(track.playResY) : defaultPlayResY);
    const double sx = track.playResX > 0 ? area.width / double(track.playResX) : sy;

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    image.fill(Qt::transparent);
    bool drew = false;
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setClipRect(QRect(0, 0, width, height));
        painter.translate(area.x, area.y);
        PaintContext ctx{painter, track, appearance, area, pictureRect, sx, sy};
        for (const std::int32_t index : active) {
            const SubtitleCue& cue = track.cues[static_cast<std::size_t>(index)];
            if (cue.isBitmap()) {
                paintBitmapCue(ctx, cue);
                drew = true;
            } else {
                drew = paintTextCue(ctx, cue) || drew;
            }
        }
    }
    if (!drew)
        return false;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int row = 0; row < height; ++row) {
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(row) * width * 4, image.constScanLine(row),
                    static_cast<std::size_t>(width) * 4);
    }
    return true;
}

}  // namespace CorvelaneVideo
