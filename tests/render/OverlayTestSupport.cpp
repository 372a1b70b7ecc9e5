/*
 * Builds the styles and cues that the subtitle painter tests lay out, and measures what was
 * painted. The box functions share one scan, boxOf, which reads pixels through pixelAt, so they
 * differ just in the condition a pixel must meet.
 */
#include "tests/render/OverlayTestSupport.h"

#include "tests/support/Fixtures.h"

#include <QGuiApplication>

#include <algorithm>

#include <clocale>

namespace CorvelaneTest {

void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    // QGuiApplication keeps references to argc and argv, so both must outlive this call.
    static int argc = 1;
    static char name[] = "corvelane_render_tests";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process: fonts and painters need it until the last test.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    // Qt puts the whole C locale on the environment's; the program keeps numbers in "C", and the
    // German run wants its German numbers back.
    std::setlocale(LC_NUMERIC, germanRun() ? "" : "C");
}

CorvelaneVideo::SubtitleStyle plainStyle(std::int32_t alignment)
{
    CorvelaneVideo::SubtitleStyle style = CorvelaneVideo::defaultSubtitleStyle();
    style.fontName = testFontName();
    style.outline = 0.0;
    style.shadow = 0.0;
    style.alignment = alignment;
    return style;
}

CorvelaneVideo::SubtitleCue textCue(double start, double end, const std::string& text, bool assStyled)
{
    CorvelaneVideo::SubtitleCue cue;
    cue.start = start;
    cue.end = end;
    cue.text = text;
    cue.assStyled = assStyled;
    return cue;
}

std::uint32_t pixelAt(const CorvelaneVideo::OverlayImage& image, int x, int y)
{
    // Pixels are four bytes in the order B, G, R, A, with no padding between rows. X and Y must
    // lie inside the image.
    const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

namespace {

template <typename Accept>
QRect boxOf(const CorvelaneVideo::OverlayImage& image, Accept accept)
{
    // The box starts inside out, so the first accepted pixel sets all four sides, and right still
    // at -1 means none was accepted. The corners are inclusive: one pixel gives a 1x1 box.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!accept(pixelAt(image, x, y)))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

QRect inkBox(const CorvelaneVideo::OverlayImage& image, int alphaFloor)
{
    return boxOf(image, [alphaFloor](std::uint32_t p) { return int(p >> 24) > alphaFloor; });
}

QRect opaqueBoxOf(const CorvelaneVideo::OverlayImage& image, std::uint32_t rgb)
{
    // The comparison is exact, so smoothed edge pixels with alpha below 255 stay outside the box.
    return boxOf(image, [rgb](std::uint32_t p) { return p == (0xFF000000u | rgb); });
}

QRect colourBoxOf(const CorvelaneVideo::OverlayImage& image, std::uint32_t rgb)
{
    return boxOf(image, [rgb](std::uint32_t p) {
        const std::uint32_t alpha = p >> 24;
        // Faint edge pixels are too coarse to tell one colour from another.
        if (alpha < 64)
            return false;
        for (const int shift : {16, 8, 0}) {
            // Premultiplied, a channel of 255 equals alpha and one of 0 stays 0, give or take 1
            // for rounding. Red at alpha 128 must read 127 to 129 in red and at most 1 in green
            // and blue.
            const std::uint32_t want = (rgb >> shift & 0xFF) ? alpha : 0;
            const std::uint32_t have = p >> shift & 0xFF;
            // Adding 1 to have avoids want - 1, which would wrap around in unsigned arithmetic
            // when want is 0.
            if (have + 1 < want || have > want + 1)
                return false;
        }
        return true;
    });
}

}  // namespace CorvelaneTest
