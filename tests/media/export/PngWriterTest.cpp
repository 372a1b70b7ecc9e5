/*
 * Checks the PNG encoder in memory and on disk. The output of encodePng is cut into chunks with
 * their CRCs checked, and the image data is inflated and compared with filtered rows worked out by
 * hand. writePng is then tested through the file system: ffmpeg, which must be installed, reads a
 * picture back, a longer old file is replaced, and failures to open or write must come back as
 * false. The failure test needs a system with /dev/full, such as Linux.
 */
#include "media/export/PngWriter.h"

#include "platform/text/Paths.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace CorvelaneVideo;

namespace {

std::uint32_t bigEndian(const std::uint8_t* p)
{
    // Each byte is widened to 32 bits first, because it would otherwise promote to signed int,
    // where 128 or more shifted by 24 reaches the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits a PNG file into its chunks, checking every CRC on the way.
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& file)
{
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    // Length, type and CRC take 12 bytes, the full size of a chunk without data such as IEND.
    while (at + 12 <= file.size()) {
        const std::uint32_t length = bigEndian(&file[at]);
        Chunk c{std::string(reinterpret_cast<const char*>(&file[at + 4]), 4),
                std::vector<std::uint8_t>(&file[at + 8], &file[at + 8] + length)};
        // The CRC covers type and data but not the length field, so it starts 4 bytes into the
        // chunk and runs over 4 + length bytes.
        const uLong crc = crc32(0, &file[at + 4], 4 + length);
        EXPECT_EQ(bigEndian(&file[at + 8 + length]), crc) << c.type;
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size());
    return chunks;
}

std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& data, std::size_t size)
{
    std::vector<std::uint8_t> out(size);
    // Goes in as the room available and comes back as the bytes produced. Data that inflates to
    // more than size fails the Z_OK check.
    uLongf outSize = size;
    EXPECT_EQ(uncompress(out.data(), &outSize, data.data(), data.size()), Z_OK);
    out.resize(outSize);
    return out;
}

TEST(PngWriter, OnePixelFileLayout)
{
    const std::uint8_t pixel[4] = {3, 2, 1, 77};
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(encodePng(1, 1, pixel, file));
    const std::uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(std::memcmp(file.data(), signature, 8), 0);

    const std::vector<Chunk> chunks = chunksOf(file);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 1, height 1, 8 bits per channel, colour type 2 for RGB, then compression, filter and
    // interlace methods 0. Type 2 has no alpha, so the input's 77 must vanish.
    EXPECT_EQ(chunks[0].data, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    // The leading 1 selects the Sub filter. The first pixel has no left neighbour and is stored as
    // it is, reordered from blue, green, red.
    EXPECT_EQ(inflated(chunks[1].data, 64), (std::vector<std::uint8_t>{1, 1, 2, 3}));
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
}

TEST(PngWriter, SubFilterSubtractsTheLeftPixelModulo256)
{
    const std::uint8_t pixels[2 * 2 * 4] = {10, 20, 30, 0, 5, 25, 255, 0,   // row 0
                                            0, 0, 0, 0, 200, 100, 1, 0};    // row 1
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(encodePng(2, 2, pixels, file));
    const std::vector<Chunk> chunks = chunksOf(file);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(bigEndian(&chunks[0].data[0]), 2u);
    EXPECT_EQ(bigEndian(&chunks[0].data[4]), 2u);
    // 5 - 10 = -5 wraps to 251. Row 1 starts again without a left neighbour, so nothing carries
    // over from the end of row 0.
    EXPECT_EQ(inflated(chunks[1].data, 64),
              (std::vector<std::uint8_t>{1, 30, 20, 10, 225, 5, 251,  // 255-30, 25-20, 5-10
                                         1, 0, 0, 0, 1, 100, 200}));
}

TEST(PngWriter, EmptyInputIsRefused)
{
    const std::uint8_t pixel[4] = {};
    std::vector<std::uint8_t> file = {9};
    EXPECT_FALSE(encodePng(0, 1, pixel, file));
    EXPECT_FALSE(encodePng(1, -1, pixel, file));
    EXPECT_FALSE(encodePng(1, 1, nullptr, file));
    EXPECT_EQ(file, std::vector<std::uint8_t>{9});
}

}  // namespace

namespace {

std::u16string u16(const std::filesystem::path& path)
{
    return platform::pathToUtf16(path);
}

// A 5 x 3 picture whose every byte differs, so a misplaced byte shows.
std::vector<std::uint8_t> testPixels()
{
    std::vector<std::uint8_t> pixels(5 * 3 * 4);
    // 37 is odd, so i * 37 modulo 256 does not repeat within 256 steps and the 60 bytes are all
    // distinct.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return pixels;
}

// The same picture as ffmpeg's rgb24: R, G, B per pixel.
std::string asRgb24(const std::vector<std::uint8_t>& pixels)
{
    std::string rgb;
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        rgb += {static_cast<char>(pixels[i + 2]), static_cast<char>(pixels[i + 1]), static_cast<char>(pixels[i])};
    return rgb;
}

TEST(PngWriter, FileReadsBackByteExactThroughFfmpeg)
{
    CorvelaneTest::TempDir dir;
    const auto path = dir / "picture.png";
    const std::vector<std::uint8_t> pixels = testPixels();
    ASSERT_TRUE(writePng(u16(path), 5, 3, pixels.data()));
    const CorvelaneTest::CommandResult decoded = CorvelaneTest::runCommand(
        "ffmpeg -v error -i " + CorvelaneTest::shellQuote(path.string()) + " -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(decoded.exitCode, 0);
    EXPECT_EQ(decoded.output, asRgb24(pixels));
}

TEST(PngWriter, NonAsciiNameAndOverwrite)
{
    CorvelaneTest::TempDir dir;
    const std::u16string name = u"Schnappschuss \u00e4\u00f6\u00fc \u65e5\u672c.png";
    const std::u16string path = u16(dir.path()) + u"/" + name;
    const std::vector<std::uint8_t> pixels = testPixels();
    // The old file is far longer than the new one, whose unpacked rows take only 48 bytes. Without
    // truncation its tail would remain and the byte comparison would fail.
    CorvelaneTest::writeText(platform::pathFromUtf16(path), std::string(100000, 'x'));
    ASSERT_TRUE(writePng(path, 5, 3, pixels.data()));
    const std::vector<std::uint8_t> written = CorvelaneTest::readBytes(platform::pathFromUtf16(path));
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(encodePng(5, 3, pixels.data(), expected));
    EXPECT_EQ(written, expected);
}

TEST(PngWriter, ReportsEveryFailureAsFalse)
{
    CorvelaneTest::TempDir dir;
    const std::vector<std::uint8_t> pixels = testPixels();
    EXPECT_FALSE(writePng(u16(dir / "missing" / "folder.png"), 5, 3, pixels.data()));
    // /dev/full opens normally and fails writes for lack of space. A picture this small can sit in
    // a buffer until the flush or close, so that result counts too.
    EXPECT_FALSE(writePng(u"/dev/full", 5, 3, pixels.data()));
    EXPECT_FALSE(writePng(u16(dir.path()), 5, 3, pixels.data()));  // a folder
    const auto empty = dir / "empty.png";
    EXPECT_FALSE(writePng(u16(empty), 0, 3, pixels.data()));
    // A refused size must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(empty));
    // A large picture fails in the write itself, not only at the close.
    std::vector<std::uint8_t> noise(1024 * 1024 * 4);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    EXPECT_FALSE(writePng(u"/dev/full", 1024, 1024, noise.data()));
}

}  // namespace
