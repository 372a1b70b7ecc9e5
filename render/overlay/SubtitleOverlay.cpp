#include "render/overlay/SubtitleOverlay.h"

#include "media/subtitles/SubtitleTrack.h"
#include "render/overlay/ActiveEvents.h"
#include "render/overlay/CueLayout.h"
#include "render/overlay/CuePaintCache.h"
#include "render/settings/SubtitleAppearance.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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
    std::uint32_t* pixels;  // the image's, rows of imageWidth without padding
    CuePaintCache& cache;
    const SubtitleTrackData& track;
    const SubtitleAppearance& appearance;
    PixelRect area;
    const PixelRect* pictureRect;
    int imageWidth;
    int imageHeight;
    double sx;
    double sy;
    double bottomLimit;  // area coordinates: bottom cues end at or above it
    int clearBottom;     // image rows the caller keeps for its own
    double bottomStack = 0.0;
    double topStack = 0.0;
    QRectF touched;            // what the text cue being painted filled, in painter coordinates
    std::vector<QRect> dirty;  // the image pixels the cues before may have changed
};

// The image pixels a fill within BOUNDS (painter coordinates) may change: its antialiased edge
// pixels included, and within the image. Bounds beyond any number give the whole image.
QRect imagePixelsOf(const PaintContext& ctx, const QRectF& bounds)
{
    if (bounds.isNull())
        return QRect();
    const QRect image(0, 0, ctx.imageWidth, ctx.imageHeight);
    const QRectF mapped = ctx.painter.transform().mapRect(bounds);
    if (!std::isfinite(mapped.left()) || !std::isfinite(mapped.top()) || !std::isfinite(mapped.right())
        || !std::isfinite(mapped.bottom()))
        return image;
    // Clamped first: far-off text would not fit the integers of a QRect.
    const auto clampX = [&](double x) { return std::clamp(x, -1.0, ctx.imageWidth + 1.0); };
    const auto clampY = [&](double y) { return std::clamp(y, -1.0, ctx.imageHeight + 1.0); };
    const QRectF near(QPointF(clampX(mapped.left()), clampY(mapped.top())),
                      QPointF(clampX(mapped.right()), clampY(mapped.bottom())));
    return near.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(image);
}

bool touchesDirty(const PaintContext& ctx, const QRect& rect)
{
    return std::any_of(ctx.dirty.begin(), ctx.dirty.end(), [&rect](const QRect& d) { return d.intersects(rect); });
}

void paintBitmapCue(PaintContext& ctx, const SubtitleCue& cue)
{
    const QImage bitmap(reinterpret_cast<const uchar*>(cue.pixels.data()), cue.width, cue.height,
                        static_cast<qsizetype>(cue.width) * 4, QImage::Format_ARGB32_Premultiplied);
    const PixelRect reference =
        ctx.pictureRect && ctx.pictureRect->width > 0 && ctx.pictureRect->height > 0 ? *ctx.pictureRect
                                                                                     : ctx.area;
    // Without a play resolution the cue's coordinates are taken as pixels of the whole image.
    const double kx = reference.width
        / (ctx.track.playResX > 0 ? double(ctx.track.playResX) : std::max(1.0, double(ctx.imageWidth)));
    const double ky = reference.height
        / (ctx.track.playResY > 0 ? double(ctx.track.playResY) : std::max(1.0, double(ctx.imageHeight)));
    QRectF target(reference.x + cue.x * kx, reference.y + cue.y * ky, cue.width * kx, cue.height * ky);
    // A cue of the lower half that reaches into the kept band moves up out of it, not off the top.
    const double limit = ctx.imageHeight - ctx.clearBottom;
    if (ctx.clearBottom > 0 && target.center().y() > reference.y + reference.height / 2.0 && target.bottom() > limit)
        target.translate(0, -std::min(target.bottom() - limit, std::max(target.top(), 0.0)));
    ctx.painter.save();
    ctx.painter.resetTransform();
    ctx.painter.drawImage(target, bitmap);
    ctx.dirty.push_back(imagePixelsOf(ctx, target));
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
        const double bottom = areaHeight - style.marginV * ctx.sy - areaHeight * ctx.appearance.lift;
        const double y = std::min(bottom, ctx.bottomLimit) - ctx.bottomStack - total;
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

void paintBackgroundBox(QPainter& painter, const SubtitleLine& line, double x, double y, int background,
                        QRectF& touched)
{
    const double pad = std::max(line.height * 0.18, 4.0);
    const QRectF box(x - pad, y - pad * 0.35, line.width + 2.0 * pad, line.height + pad * 0.7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, std::clamp(background, 0, 100) * 255 / 100));
    painter.drawRoundedRect(box, pad * 0.6, pad * 0.6, Qt::AbsoluteSize);
    touched |= box;
}

// The path split into its separate shapes: a subpath joins the shape whose bounds it touches
// (holes, accents), and a new shape starts where the next one stands apart. Qt's antialiased
// rasterizer slows down sharply with the number of elements in one fill, so a line of text is
// filled glyph by glyph.
std::vector<QPainterPath> separateShapes(const QPainterPath& path)
{
    std::vector<QPainterPath> shapes;
    QPainterPath subpath;
    QRectF shapeBounds;
    const auto closeSubpath = [&] {
        if (subpath.isEmpty())
            return;
        const QRectF bounds = subpath.boundingRect();
        if (!shapes.empty() && bounds.intersects(shapeBounds)) {
            shapes.back().addPath(subpath);
            shapeBounds |= bounds;
        } else {
            shapes.push_back(subpath);
            shapes.back().setFillRule(path.fillRule());
            shapeBounds = bounds;
        }
        subpath = QPainterPath();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            closeSubpath();
            subpath.moveTo(e);
        } else if (e.isLineTo()) {
            subpath.lineTo(e);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            subpath.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    closeSubpath();
    return shapes;
}

void fillShapes(QPainter& painter, const std::vector<QPainterPath>& shapes, const QColor& colour,
                QRectF& touched)
{
    for (const QPainterPath& shape : shapes)
        touched |= shape.controlPointRect();
    if (colour.alpha() == 255 || shapes.size() < 2) {
        for (const QPainterPath& shape : shapes)
            painter.fillPath(shape, colour);
        return;
    }
    // Overlapping shapes filled one by one would add up a translucent colour: they are filled
    // opaque into a layer, which is laid down once with the colour's alpha.
    QRectF bounds;
    for (const QPainterPath& shape : shapes)
        bounds |= shape.boundingRect();
    const QRectF visible = painter.transform().inverted().mapRect(QRectF(0, 0, painter.device()->width(), painter.device()->height()));
    const QRect layerRect = bounds.intersected(visible).toAlignedRect();
    if (layerRect.isEmpty())
        return;
    QImage layer(layerRect.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.translate(-layerRect.topLeft());
        QColor opaque = colour;
        opaque.setAlpha(255);
        for (const QPainterPath& shape : shapes)
            layerPainter.fillPath(shape, opaque);
    }
    painter.save();
    painter.setOpacity(colour.alphaF());
    painter.drawImage(layerRect.topLeft(), layer);
    painter.restore();
}

void paintRun(QPainter& painter, const SubtitleRun& run, const SubtitleStyle& style, QPointF baseline,
              double outlineWidth, double shadowOffset, QRectF& touched)
{
    QPainterPath path;
    path.addText(baseline, run.font, run.text);
    const std::vector<QPainterPath> shapes = separateShapes(path);
    if (shadowOffset > 0.0) {
        std::vector<QPainterPath> shadow;
        shadow.reserve(shapes.size());
        for (const QPainterPath& shape : shapes)
            shadow.push_back(shape.translated(shadowOffset, shadowOffset));
        fillShapes(painter, shadow, assColour(style.backColour), touched);
    }
    if (outlineWidth > 0.0) {
        QPainterPathStroker stroker;
        stroker.setWidth(2.0 * outlineWidth);
        stroker.setDashPattern(Qt::SolidLine);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        std::vector<QPainterPath> outline;
        outline.reserve(shapes.size());
        for (const QPainterPath& shape : shapes)
            outline.push_back(stroker.createStroke(shape));
        fillShapes(painter, outline, assColour(style.outlineColour), touched);
    }
    fillShapes(painter, shapes, run.colour, touched);
}

// True when the cue painted anything.
bool paintTextCueAnew(PaintContext& ctx, const SubtitleCue& cue, const SubtitleStyle& style)
{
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
            paintBackgroundBox(ctx.painter, line, x, y, ctx.appearance.background, ctx.touched);
            drew = true;
        }
        for (const SubtitleRun& run : line.runs) {
            paintRun(ctx.painter, run, style, QPointF(x, y + line.ascent), outlineWidth, shadowOffset, ctx.touched);
            drew = true;
            x += run.width;
        }
        y += line.height;
    }
    return drew;
}

CuePaintKey paintKeyOf(const PaintContext& ctx, const SubtitleCue& cue, const SubtitleStyle& style)
{
    return CuePaintKey{cue.text,        cue.assStyled, style,  ctx.appearance,  ctx.area,       ctx.imageWidth,
                       ctx.imageHeight, ctx.sx,        ctx.sy, ctx.bottomStack, ctx.topStack, ctx.bottomLimit};
}

std::uint32_t* imageRow(const PaintContext& ctx, int y)
{
    return ctx.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(ctx.imageWidth);
}

// Lays a kept cue's pixels down as painting it again would: where the image is still transparent
// they are its pixels, and where the cue left transparency the image stays. False, with the image
// unchanged, where both hold paint: only painting anew blends those alike.
bool layDown(PaintContext& ctx, const CuePaint& kept)
{
    const QRect& r = kept.rect;
    const std::uint32_t* source = kept.pixels.data();
    const auto rowBytes = static_cast<std::size_t>(r.width()) * sizeof(std::uint32_t);
    if (!touchesDirty(ctx, r)) {
        for (int y = r.top(); y <= r.bottom(); ++y, source += r.width())
            std::memcpy(imageRow(ctx, y) + r.left(), source, rowBytes);
        return true;
    }
    for (int y = r.top(); y <= r.bottom(); ++y, source += r.width()) {
        const std::uint32_t* target = imageRow(ctx, y) + r.left();
        for (int x = 0; x < r.width(); ++x) {
            if (source[x] != 0 && target[x] != 0)
                return false;
        }
    }
    source = kept.pixels.data();
    for (int y = r.top(); y <= r.bottom(); ++y, source += r.width()) {
        std::uint32_t* target = imageRow(ctx, y) + r.left();
        for (int x = 0; x < r.width(); ++x)
            target[x] |= source[x];
    }
    return true;
}

std::vector<std::uint32_t> pixelsOf(const PaintContext& ctx, const QRect& r)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()));
    std::uint32_t* target = pixels.data();
    for (int y = r.top(); y <= r.bottom(); ++y, target += r.width())
        std::memcpy(target, imageRow(ctx, y) + r.left(), static_cast<std::size_t>(r.width()) * sizeof(std::uint32_t));
    return pixels;
}

// True when the cue painted anything. A cue painted before in the same setting is laid down from
// the cache; one painted anew onto untouched transparency is kept for the next painting.
bool paintTextCue(PaintContext& ctx, const SubtitleCue& cue)
{
    const SubtitleStyle fallback = ctx.track.styles.empty() ? defaultSubtitleStyle() : SubtitleStyle();
    const SubtitleStyle& style = cueStyle(ctx.track, cue, fallback);
    CuePaintKey key = paintKeyOf(ctx, cue, style);
    if (const CuePaint* kept = ctx.cache.find(key); kept && layDown(ctx, *kept)) {
        ctx.bottomStack = kept->bottomStack;
        ctx.topStack = kept->topStack;
        ctx.dirty.push_back(kept->rect);
        return kept->drew;
    }
    ctx.touched = QRectF();
    const bool drew = paintTextCueAnew(ctx, cue, style);
    const QRect rect = imagePixelsOf(ctx, ctx.touched);
    if (!touchesDirty(ctx, rect) && CuePaintCache::fits(rect))
        ctx.cache.store(std::move(key), CuePaint{drew, ctx.bottomStack, ctx.topStack, rect, pixelsOf(ctx, rect)});
    ctx.dirty.push_back(rect);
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
                           const PixelRect* textArea, const PixelRect* pictureRect, int clearBottom)
{
    // The caller's buffer is kept for the next painting: a 1080p image is 8 MB to fault in anew.
    out.width = 0;
    out.height = 0;
    out.pixels.clear();
    if (width < 1 || height < 1
        || static_cast<std::int64_t>(width) * height * 4 > std::numeric_limits<std::int32_t>::max())
        return false;
    const std::vector<std::int32_t> active = activeEventsAt(track, t);
    if (active.empty())
        return false;

    const PixelRect area = textAreaOf(textArea, width, height);
    const double sy = area.height / (track.playResY > 0 ? double(track.playResY) : defaultPlayResY);
    const double sx = track.playResX > 0 ? area.width / double(track.playResX) : sy;

    // Zeroed bytes are the transparent image; the painter draws straight into the result.
    out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    QImage image(out.pixels.data(), width, height, static_cast<qsizetype>(width) * 4,
                 QImage::Format_ARGB32_Premultiplied);
    // Each painting thread keeps its own cues: the GUI thread in this program.
    thread_local CuePaintCache cache;
    bool drew = false;
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setClipRect(QRect(0, 0, width, height));
        painter.translate(area.x, area.y);
        clearBottom = std::clamp(clearBottom, 0, height);
        const double bottomLimit =
            clearBottom > 0 ? double(height - clearBottom - area.y) : std::numeric_limits<double>::infinity();
        PaintContext ctx{painter, reinterpret_cast<std::uint32_t*>(out.pixels.data()), cache, track, appearance,
                         area, pictureRect, width, height, sx, sy, bottomLimit, clearBottom};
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
    if (!drew) {
        out.pixels.clear();
        return false;
    }
    out.width = width;
    out.height = height;
    return true;
}

}  // namespace CorvelaneVideo
