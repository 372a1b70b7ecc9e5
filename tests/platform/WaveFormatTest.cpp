/*
 * Checks the byte layout of the wave format records and their conversion to and from byte arrays.
 * One sample format feeds both the comparison with fixed bytes, which pins the layout, and the
 * round trip, which alone would miss an error made the same way in both directions.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/audio/WaveFormat.h"

namespace {

// The sizes must agree: 2 channels x 32 bits are 8 bytes a frame, and 48000 x 8 gives 384000 bytes
// a second. Only 24 of each 32 bits carry signal.
win::WAVEFORMATEXTENSIBLE stereo24in32()
{
    win::WAVEFORMATEXTENSIBLE format{};
    format.Format = {win::WAVE_FORMAT_EXTENSIBLE, 2, 48000, 384000, 8, 32, win::WAVEFORMATEXTENSIBLE_EXTRA};
    format.Samples.wValidBitsPerSample = 24;
    format.dwChannelMask = 3;
    format.SubFormat = win::KSDATAFORMAT_SUBTYPE_PCM;
    return format;
}

TEST(WaveFormat, RecordsArePackedAtTheirWindowsOffsets)
{
    EXPECT_EQ(offsetof(win::WAVEFORMATEX, nSamplesPerSec), 4u);
    EXPECT_EQ(offsetof(win::WAVEFORMATEX, cbSize), 16u);
    // Follows directly on the 18-byte base record; natural alignment would pad that record to 20
    // and shift the later fields.
    EXPECT_EQ(offsetof(win::WAVEFORMATEXTENSIBLE, Samples), 18u);
    EXPECT_EQ(offsetof(win::WAVEFORMATEXTENSIBLE, dwChannelMask), 20u);
    EXPECT_EQ(offsetof(win::WAVEFORMATEXTENSIBLE, SubFormat), 24u);
}

TEST(WaveFormat, ExtensibleBytesAreLittleEndianGolden)
{
    const std::array<std::uint8_t, 40> expected = {
        0xFE, 0xFF, 0x02, 0x00, 0x80, 0xBB, 0x00, 0x00, 0x00, 0xDC, 0x05, 0x00, 0x08, 0x00,
        0x20, 0x00, 0x16, 0x00, 0x18, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    EXPECT_EQ(win::waveFormatBytes(stereo24in32()), expected);
}

TEST(WaveFormat, BytesRoundTripAndShortInputIsRefused)
{
    const win::WAVEFORMATEXTENSIBLE format = stereo24in32();
    const auto bytes = win::waveFormatBytes(format);
    win::WAVEFORMATEXTENSIBLE back{};
    ASSERT_TRUE(win::waveFormatFromBytes(bytes, back));
    EXPECT_EQ(std::memcmp(&back, &format, sizeof format), 0);
    EXPECT_TRUE(back.SubFormat == win::KSDATAFORMAT_SUBTYPE_PCM);
    EXPECT_FALSE(back.SubFormat == win::KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);

    const auto plainBytes = win::waveFormatBytes(format.Format);
    win::WAVEFORMATEX plain{};
    ASSERT_TRUE(win::waveFormatFromBytes(plainBytes, plain));
    EXPECT_EQ(plain.nAvgBytesPerSec, 384000u);
    // One byte short of the full records, which take 40 and 18 bytes.
    EXPECT_FALSE(win::waveFormatFromBytes(std::span(bytes).first(39), back));
    EXPECT_FALSE(win::waveFormatFromBytes(std::span(plainBytes).first(17), plain));
}

}  // namespace
