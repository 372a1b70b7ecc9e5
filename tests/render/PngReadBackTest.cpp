/*
 * Exports a small test picture to a PNG file and checks that an independent reader, Qt, gets back
 * the same bytes that were written.
 */
#include "media/export/FrameToRgb.h"
#include "media/export/PngWriter.h"

#include "platform/text/Paths.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestFrames.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;

namespace {

// What the snapshot job does: a picture through frameToRgb and writePng, read by Qt.
TEST(PngReadBack, QImageReadsTheExportedPictureByteExact)
{
    const CorvelaneTest::Ycc quadrants[4] = {{16, 128, 128}, {81, 90, 240}, {145, 54, 34}, {210, 16, 146}};
    const VideoFrame frame = CorvelaneTest::quadrantFrame(64, 36, quadrants);
    std::vector<std::uint8_t> pixels;
    // Odd sizes that do not divide the 64x36 source make the scaler work between source pixels.
    ASSERT_TRUE(frameToRgb(frame, 33, 19, pixels));
    CorvelaneTest::TempDir dir;
    // The space and the accented letters must survive both the UTF-16 path for the writer and the
    // UTF-8 path for Qt.
    const auto path = dir / "snapshot \u00e9t\u00e9.png";
    ASSERT_TRUE(writePng(platform::pathToUtf16(path), 33, 19, pixels.data()));

    const QImage image(QString::fromStdString(platform::pathToUtf8(path)));
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), 33);
    ASSERT_EQ(image.height(), 19);
    // Format_RGB32 lies in memory as B, G, R, 255 on a little-endian machine, so the loop checks
    // the fourth byte as well.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 19; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(rgb.constScanLine(y));
        for (int x = 0; x < 33 * 4; ++x)
            ASSERT_EQ(row[x], pixels[y * 33 * 4 + x]) << "row " << y << " byte " << x;
    }
}

}  // namespace
