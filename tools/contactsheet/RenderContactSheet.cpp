/*
 * Paints one sheet from a video: a header, then a grid of pictures taken at the middle of equal
 * slices of the duration. After probing the file and starting a decoder, renderContactSheet goes
 * tile by tile: it seeks, polls until a frame comes, converts it to RGB at tile size and draws it
 * with its time. The stop flag is tested before each tile and throughout the waiting. The size and
 * pixels reach the result at the very end, and only if at least one tile got a picture.
 */
#include "tools/contactsheet/ContactSheet.h"
#include "tools/contactsheet/ContactSheetFacts.h"

#include "i18n/Translate.h"
#include "media/decoder/VideoDecoder.h"
#include "media/export/FrameToRgb.h"
#include "media/probe/Probe.h"
#include "platform/text/Paths.h"
#include "ui/texts/TimeTexts.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace CorvelaneVideo {

namespace {

constexpr int headerHeight = 84;
// The grid starts 12 pixels below the header. This must agree with contactSheetGeometry, whose
// extra 100 pixels of height are these 96 plus 4, which with the 8 pixel gap after the last row
// leave a bottom margin of 12.
constexpr int gridTop = 96;
constexpr auto pollInterval = std::chrono::milliseconds(3);
// Applies to one seek, so a tile that needs all three tries can wait about 30 seconds.
constexpr auto tryLimit = std::chrono::seconds(10);
const QColor backgroundColour(15, 17, 20);
const QColor titleColour(214, 164, 109);
const QColor textColour(239, 233, 223);
const QColor footerColour(155, 150, 144);
const QColor emptyTileColour(11, 12, 14);

bool raised(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

QFont fontOfPixels(int pixels, int weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

void paintHeader(QPainter& painter, int width, const QString& fileName, const QString& facts)
{
    const auto line = [&](int y, int height, const QFont& font, const QColor& colour, const QString& text) {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRect(12, y, width - 24, height), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    const QFont title = fontOfPixels(22, 700);
    // Cutting a long name in the middle keeps its beginning and its extension readable.
    line(12, 30, title, titleColour, QFontMetrics(title).elidedText(fileName, Qt::ElideMiddle, width - 24));
    line(46, 22, fontOfPixels(14), textColour, facts);
    line(64, 18, fontOfPixels(14), footerColour, translateUi(QStringLiteral("Corvelane Video · contact sheet")));
}

void paintLabel(QPainter& painter, const QRect& tile, double seconds)
{
    const QFont font = fontOfPixels(12);
    const QString text = formatTime(seconds);
    // The tile's last pixel row. With a top of 96 and a height of 180 it is 275, and the box
    // covers rows 254 to 270, leaving 5 rows free beneath it.
    const int bottom = tile.top() + tile.height() - 1;
    const QRect box(tile.left() + 4, bottom - 21, QFontMetrics(font).horizontalAdvance(text) + 12, 17);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 4, 4);
    painter.fillPath(rounded, QColor(0, 0, 0, 170));
    painter.setFont(font);
    painter.setPen(textColour);
    painter.drawText(box, Qt::AlignCenter, text);
}

enum class Wait { Frame, Next, Stopped };

// Polls the decoder after a seek until a picture comes, the decoder ends, the try runs out or
// the owner stops the job.
Wait awaitFrame(VideoDecoder& decoder, const std::atomic<bool>* stop, std::shared_ptr<VideoFrame>& frame)
{
    const auto deadline = std::chrono::steady_clock::now() + tryLimit;
    for (;;) {
        // Tested before the frame, so a raised flag wins even when a picture is ready.
        if (raised(stop))
            return Wait::Stopped;
        frame = decoder.frontFrame();
        if (frame)
            return Wait::Frame;
        // Checked after frontFrame, so a picture still waiting when the decoder has ended is
        // taken.
        if (decoder.atEnd() || std::chrono::steady_clock::now() >= deadline)
            return Wait::Next;
        std::this_thread::sleep_for(pollInterval);
    }
}

QString fileNameOf(const std::wstring& path)
{
    return QString::fromStdString(platform::pathToUtf8(platform::pathFromWide(path).filename()));
}

}  // namespace

bool renderContactSheet(const std::wstring& path, const ContactSheetOptions& options,
                        ContactSheetImage* out, std::string* error, const std::atomic<bool>* stop,
                        const ContactSheetProgress& progress)
{
    // Local substitutes for null pointers let the rest of the function write without testing them.
    ContactSheetImage discarded;
    ContactSheetImage& sheet = out ? *out : discarded;
    std::string ignored;
    std::string& message = error ? *error : ignored;
    sheet = ContactSheetImage{};
    // A false return with an empty message is how the caller recognises a stop, so an old text
    // must not remain.
    message.clear();

    const MediaInfo info = probeMedia(platform::pathFromWide(path), false);
    if (!info.error.empty()) {
        message = info.error;
        return false;
    }
    const StreamInfo* video = nullptr;
    for (const StreamInfo& stream : info.streams) {
        if (stream.kind == StreamKind::Video) {
            video = &stream;
            break;
        }
    }
    if (!video) {
        message = "The file has no picture.";
        return false;
    }
    VideoDecoder decoder;
    decoder.setHardwareMode(0);  // the pictures must be in memory for the RGB conversion
    if (!decoder.open(platform::pathFromWide(path), message))
        return false;
    decoder.start();
    const double duration = info.duration > 0.0 ? info.duration : decoder.duration();

    const ContactSheetGeometry g = contactSheetGeometry(options, video->width, video->height, video->sampleAspect);
    // On a little-endian machine this format lies in memory as B, G, R, A, the byte order the
    // result promises. The opaque background fill sets the alpha to 255.
    QImage image(g.width, g.height, QImage::Format_ARGB32);
    if (image.isNull()) {
        message = "Not enough memory for the contact sheet.";
        return false;
    }
    image.fill(backgroundColour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paintHeader(painter, g.width, fileNameOf(path), contactSheetFacts(info, *video, duration));

    const int count = g.columns * g.rows;
    int painted = 0;
    std::vector<std::uint8_t> rgb;
    for (int c = 0; c < count; ++c) {
        if (raised(stop))
            return false;
        // Tiles run left to right, then down, with gaps of 8. With 4 columns of 320 by 180 tiles,
        // c = 5 is the second column of the second row, at x = 340 and y = 284.
        const QRect tile(12 + (c % g.columns) * (g.tileWidth + 8), gridTop + (c / g.columns) * (g.tileHeight + 8),
                         g.tileWidth, g.tileHeight);
        // Recorded before decoding, so a tile that stays empty is listed too.
        sheet.tiles.push_back({tile.x(), tile.y(), tile.width(), tile.height()});
        // The middle of the tile's slice: 24 tiles over 240 seconds give 5, 15 and so on up to
        // 235, which avoids the very start and end. Without a duration all tiles aim at 0.
        const double target = duration > 0.0 ? (c + 0.5) * duration / count : 0.0;
        std::shared_ptr<VideoFrame> frame;
        // When no picture comes at the target, the search moves 2 and then 6 seconds before it,
        // but not below 0.
        for (double earlier : {0.0, 2.0, 6.0}) {
            decoder.seek(std::max(target - earlier, 0.0));
            const Wait wait = awaitFrame(decoder, stop, frame);
            if (wait == Wait::Stopped)
                return false;
            if (wait == Wait::Frame)
                break;
        }
        painter.fillRect(tile, emptyTileColour);
        if (frame && frameToRgb(*frame, g.tileWidth, g.tileHeight, rgb)) {
            // The image wraps the rgb buffer without copying it, so it has to be drawn before the
            // next tile reuses the buffer.
            const QImage picture(rgb.data(), g.tileWidth, g.tileHeight, g.tileWidth * 4, QImage::Format_RGB32);
            painter.drawImage(tile.topLeft(), picture);
            ++painted;
        }
        // The label gives the time of the picture found, which can differ from the target after a
        // seek or an earlier retry.
        paintLabel(painter, tile, frame ? frame->time : target);
        if (progress)
            progress(c + 1, count);
    }
    painter.end();
    if (painted == 0) {
        message = "No picture could be decoded.";
        return false;
    }
    sheet.width = g.width;
    sheet.height = g.height;
    sheet.headerHeight = headerHeight;
    sheet.pixels.resize(static_cast<std::size_t>(g.width) * g.height * 4);
    // Copying by scan line packs the rows tightly, without relying on the stride of the QImage.
    for (int y = 0; y < g.height; ++y)
        std::memcpy(sheet.pixels.data() + static_cast<std::size_t>(y) * g.width * 4, image.constScanLine(y),
                    static_cast<std::size_t>(g.width) * 4);
    return true;
}

}  // namespace CorvelaneVideo
