/*
 * Builds a PGS stream in memory, segment by segment. For each picture writePgs has composition,
 * window, palette and object make the bodies, and segment puts a header with time and length
 * before each body. The pixels come from pgsPixelIndex, which depends on its arguments alone, so a
 * test can ask it what a decoded picture should hold. Composition numbers run on through the whole
 * stream, clearing sets included.
 */
#include "tests/support/PgsWriter.h"

#include <algorithm>
#include <cmath>

namespace CorvelaneTest {

namespace {

enum Segment : std::uint8_t { Palette = 0x14, Object = 0x15, Composition = 0x16, Window = 0x17, End = 0x80 };

// Big-endian, keeping the low 16 bits: 1920 is written as 07 80.
void put16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put24(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    put16(out, value & 0xFFFF);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, static_cast<int>(value >> 16));
    put16(out, static_cast<int>(value & 0xFFFF));
}

void segment(std::vector<std::uint8_t>& out, double time, Segment type, const std::vector<std::uint8_t>& body)
{
    // Seconds become ticks of a 90 kHz clock, rounded to the nearest: 1.5 s gives 135000, written
    // as 00 02 0F 58. The second 32-bit field, the decoding time, stays 0.
    const auto pts = static_cast<std::uint32_t>(std::llround(time * 90000.0));
    out.push_back('P');
    out.push_back('G');
    put32(out, pts);
    put32(out, 0);
    out.push_back(type);
    // The length field has 16 bits, so a body must stay within 65535 bytes. For an object that is
    // 11 bytes of fields and at most 65524 of run-length data.
    put16(out, static_cast<int>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// Without a picture the body ends after an object count of 0 (11 bytes), which takes the previous
// picture off the screen; with one, 8 bytes place object 0 in window 0.
std::vector<std::uint8_t> composition(int videoWidth, int videoHeight, int number, const PgsPicture* picture)
{
    std::vector<std::uint8_t> body;
    put16(body, videoWidth);
    put16(body, videoHeight);
    body.push_back(0x10);  // frame rate code
    put16(body, number);
    body.push_back(picture ? 0x80 : 0x00);  // epoch start, or a normal (clearing) set
    body.push_back(0);                      // no palette-only update
    body.push_back(0);                      // palette 0
    body.push_back(picture ? 1 : 0);
    if (picture) {
        put16(body, 0);  // object 0
        body.push_back(0);  // window 0
        body.push_back(0);  // not cropped
        put16(body, picture->x);
        put16(body, picture->y);
    }
    return body;
}

std::vector<std::uint8_t> window(const PgsPicture& picture)
{
    // One window with id 0, the id that composition() refers to. It covers exactly the picture's
    // rectangle.
    std::vector<std::uint8_t> body{1, 0};
    put16(body, picture.x);
    put16(body, picture.y);
    put16(body, picture.width);
    put16(body, picture.height);
    return body;
}

// Palette id 0 and version 0 come first, then three entries of five bytes, whose ids are the
// values pgsPixelIndex returns.
std::vector<std::uint8_t> palette()
{
    // id, Y, Cr, Cb, alpha
    return {0, 0, 0, 16, 128, 128, 0, 1, 235, 128, 128, 255, 2, 128, 128, 128, 128};
}

// Appends LENGTH pixels of one colour. A zero byte opens a coded run; the top two bits of the next
// byte tell whether a colour byte follows (0x80) and whether the length takes 14 bits instead of 6
// (0x40). So 300 pixels of colour 0 give 00 41 2C, and 100 of colour 1 give 00 C0 64 01.
void run(std::vector<std::uint8_t>& out, int colour, int length)
{
    while (length > 0) {
        // 14 bits hold at most 16383, so a longer run is split: 20000 becomes 16383 and 3617.
        const int n = length > 16383 ? 16383 : length;
        length -= n;
        if (colour == 0) {
            out.push_back(0);
            if (n < 64) {
                out.push_back(static_cast<std::uint8_t>(n));
            } else {
                out.push_back(static_cast<std::uint8_t>(0x40 | (n >> 8)));
                out.push_back(static_cast<std::uint8_t>(n & 0xFF));
            }
        } else if (n < 3) {
            // One or two bare colour bytes are shorter than the three bytes of a coded run. Colour
            // 0 can't be written so, as its byte would open a run.
            for (int i = 0; i < n; ++i)
                out.push_back(static_cast<std::uint8_t>(colour));
        } else {
            out.push_back(0);
            if (n < 64) {
                out.push_back(static_cast<std::uint8_t>(0x80 | n));
            } else {
                out.push_back(static_cast<std::uint8_t>(0xC0 | (n >> 8)));
                out.push_back(static_cast<std::uint8_t>(n & 0xFF));
            }
            out.push_back(static_cast<std::uint8_t>(colour));
        }
    }
}

std::vector<std::uint8_t> object(const PgsPicture& picture)
{
    std::vector<std::uint8_t> rle;
    for (int row = 0; row < picture.height; ++row) {
        int col = 0;
        while (col < picture.width) {
            const int colour = pgsPixelIndex(picture.pattern, col, row, picture.width, picture.height);
            int end = col + 1;
            // Runs stop at the row's edge, because each row gets an end mark of its own.
            while (end < picture.width
                   && pgsPixelIndex(picture.pattern, end, row, picture.width, picture.height) == colour)
                ++end;
            run(rle, colour, end - col);
            col = end;
        }
        // Two zeros end the row. run() never writes them for colour 0, since its lengths are at
        // least 1.
        rle.push_back(0);
        rle.push_back(0);
    }
    std::vector<std::uint8_t> body;
    put16(body, 0);      // object 0
    body.push_back(0);   // version
    body.push_back(0xC0);  // first and last in sequence
    // The length counts the four bytes of width and height as well: 100 bytes of runs give 104.
    put24(body, static_cast<int>(rle.size()) + 4);
    put16(body, picture.width);
    put16(body, picture.height);
    body.insert(body.end(), rle.begin(), rle.end());
    return body;
}

}  // namespace

int pgsPixelIndex(int pattern, int col, int row, int width, int height)
{
    // The border is tested first, so it wins where the bar would reach into it.
    if (row == 0 || col == 0 || row == height - 1 || col == width - 1)
        return 1;
    // A bar whose place depends on the pattern, on a transparent ground.
    const int bar = 1 + (pattern * 7) % std::max(1, width - 2);
    // The bar is four columns wide: width 100 and pattern 3 give bar = 1 + 21 % 98 = 22, so
    // columns 22 to 25. Places repeat when pattern * 7 wraps: pattern 14 lands on column 1 again,
    // like pattern 0.
    if (col >= bar && col < bar + 4)
        return 2;
    return 0;
}

std::vector<std::uint8_t> writePgs(int videoWidth, int videoHeight, const std::vector<PgsPicture>& pictures)
{
    std::vector<std::uint8_t> out;
    int number = 0;
    for (const PgsPicture& picture : pictures) {
        segment(out, picture.start, Composition, composition(videoWidth, videoHeight, number++, &picture));
        segment(out, picture.start, Window, window(picture));
        segment(out, picture.start, Palette, palette());
        segment(out, picture.start, Object, object(picture));
        segment(out, picture.start, End, {});
        // The clearing set names the same window but needs no palette or object. Sets are written
        // in the order of PICTURES, not sorted by time.
        if (picture.end >= 0) {
            segment(out, picture.end, Composition, composition(videoWidth, videoHeight, number++, nullptr));
            segment(out, picture.end, Window, window(picture));
            segment(out, picture.end, End, {});
        }
    }
    return out;
}

}  // namespace CorvelaneTest
