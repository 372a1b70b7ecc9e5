#include "media/export/PngWriter.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>

using namespace CorvelaneVideo;

namespace {

std::uint32_t bigEndian(const std::uint8_t* p)
{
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
    while (at + 12 <= file.size()) {
        const std::uint32_t length = bigEndian(&file[at]);
        Chunk c{std::string(reinterpret_cast<const char*>(&file[at + 4]), 4),
                std::vector<std::uint8_t>(&file[at + 8], &file[at + 8] + length)};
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
    EXPECT_EQ(chunks[0].data, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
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
