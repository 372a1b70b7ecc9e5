// Build tool: draws the program's icon at 256, 64, 32 and 16 pixels and its logo, and writes
// them as 32-bit BMP files (BITMAPV5 header, bit fields) into the folder given.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The mark: a dark rounded tile with a warm ring open on the right and a play triangle.
QImage drawMark(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are laid out on a 64-unit grid and the painter scales them. At 16 pixels
    // the factor is 0.25, so the ring's 5.5-unit pen is 1.375 pixels wide; at 256 it is 22.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(QColor(0x4a, 0x39, 0x2a), 1.5));
    p.setBrush(QColor(0x14, 0x16, 0x1a));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);
    QPen ring(QColor(0xd6, 0xa4, 0x6d), 5.5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc runs from 40 to 320 degrees, which leaves an 80-degree gap centred on the right.
    p.drawArc(QRectF(13, 13, 38, 38), 40 * 16, 280 * 16);
    QPainterPath triangle;
    triangle.moveTo(27, 22);
    triangle.lineTo(42, 32);
    triangle.lineTo(27, 42);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xc1, 0x8d));
    p.drawPath(triangle);
    return image;
}

// Appends the low 16 bits with the low byte first, as BMP fields are stored; higher bits are
// dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Builds the whole file in memory, then writes it in one call. The image must be Format_ARGB32,
// since its rows are read as plain QRgb values. At four bytes a pixel, rows need no padding.
bool writeBmp(const QImage& image, const QString& path)
{
    const std::uint32_t width = image.width();
    const std::uint32_t height = image.height();
    const std::uint32_t pixelBytes = width * height * 4;
    // The pixels start after both headers, at byte 138. A 16 x 16 icon has 1024 pixel bytes, so
    // its file is 1162 bytes long.
    const std::uint32_t offset = 14 + 124;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + pixelBytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, 124);  // BITMAPV5HEADER
    put32(out, width);
    put32(out, height);  // bottom-up rows
    put16(out, 1);
    put16(out, 32);
    put32(out, 3);  // BI_BITFIELDS
    put32(out, pixelBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // The masks go out as red, green, blue, alpha and match the 0xAARRGGBB layout of QRgb, so the
    // pixels are written without conversion.
    put32(out, 0x00FF0000);
    put32(out, 0x0000FF00);
    put32(out, 0x000000FF);
    put32(out, 0xFF000000);
    put32(out, 0x73524742);  // LCS_sRGB
    for (int i = 0; i < 9 + 3; ++i)
        put32(out, 0);  // endpoints and gamma
    put32(out, 4);      // LCS_GM_IMAGES
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // A positive height in the header means that the bottom row comes first, so the rows are
    // walked backwards.
    for (int y = static_cast<int>(height) - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (std::uint32_t x = 0; x < width; ++x)
            put32(out, row[x]);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size())) ==
               static_cast<qint64>(out.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    // The write stands left of the && so that one failed file does not keep the later ones from
    // being written; the exit code still becomes 1.
    for (int size : {256, 64, 32, 16})
        ok = writeBmp(drawMark(size), folder + QStringLiteral("/icon-%1.bmp").arg(size)) && ok;
    ok = writeBmp(drawMark(128), folder + QStringLiteral("/logo.bmp")) && ok;
    return ok ? 0 : 1;
}
