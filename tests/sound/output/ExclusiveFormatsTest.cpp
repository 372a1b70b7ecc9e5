/*
 * Checks which device formats an exclusive stream would try for a source, in what order, and how
 * one of them turns into the bytes of a wave format header. Sources go through exclusiveCandidates
 * and the results are mostly compared as describe() text, so a lost, extra or moved candidate
 * shows as a readable difference. The two things that vary from candidate to candidate, sample
 * layout and channel mask, are also checked on their own. No sound device is opened and the tests
 * share no state.
 */
#include "sound/output/ExclusiveFormats.h"
#include "tests/sound/output/Sources.h"

#include <gtest/gtest.h>

#include <array>

using namespace Corvelane;

namespace {

// Takes the mask before the float flag, the reverse of pcmSource, so integer cases can leave the
// flag out. Mixing up the two in the call would still compile, because bool and integers convert
// to each other.
SourceFormat source(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, std::uint32_t mask,
                    bool isFloat = false)
{
    return CorvelaneTest::pcmSource(rate, channels, bits, isFloat, mask);
}

std::vector<std::string> descriptions(const std::vector<ExclusiveCandidate>& list)
{
    std::vector<std::string> texts;
    for (const ExclusiveCandidate& candidate : list)
        texts.push_back(candidate.describe());
    return texts;
}

}  // namespace

TEST(ExclusiveFormats, SixteenBitStereoCandidateOrder)
{
    // Five sample layouts, each tried with mask 0x3, then as a plain header, then as an extensible
    // header with mask 0. 24-bit in a 32-bit container has no plain form, since that header has no
    // field for valid bits: 5 * 3 - 1 = 14 entries.
    std::vector<std::string> expected = {
        "48000 Hz, 2 ch, 16-bit, mask 0x3",
        "48000 Hz, 2 ch, 16-bit, plain header",
        "48000 Hz, 2 ch, 16-bit",
        "48000 Hz, 2 ch, 24-bit, mask 0x3",
        "48000 Hz, 2 ch, 24-bit, plain header",
        "48000 Hz, 2 ch, 24-bit",
        "48000 Hz, 2 ch, 24-bit in 32-bit container, mask 0x3",
        "48000 Hz, 2 ch, 24-bit in 32-bit container",
        "48000 Hz, 2 ch, 32-bit, mask 0x3",
        "48000 Hz, 2 ch, 32-bit, plain header",
        "48000 Hz, 2 ch, 32-bit",
        "48000 Hz, 2 ch, 32-bit float, mask 0x3",
        "48000 Hz, 2 ch, 32-bit float, plain header",
        "48000 Hz, 2 ch, 32-bit float",
    };
    EXPECT_EQ(descriptions(exclusiveCandidates(source(48000, 2, 16, 0x3))), expected);
}

TEST(ExclusiveFormats, FivePointOneTriesItsOwnChannelsThenMixedStereo)
{
    std::vector<ExclusiveCandidate> list = exclusiveCandidates(source(48000, 6, 24, 0x60F));
    // 24-bit integer source: layouts 24/24, 32/24, 32/32 and float 32/32, each with 0x60F, 0x3F, 0.
    ASSERT_GE(list.size(), 12u);
    const std::uint32_t sixMasks[] = {0x60F, 0x3F, 0};
    // The mask changes fastest and the layout every three entries: i = 7 is the third layout (7 /
    // 3 = 2) with mask 0x3F (7 % 3 = 1). Six channels never get a plain header here.
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(list[i].channels, 6);
        EXPECT_EQ(list[i].channelMask, sixMasks[i % 3]) << i;
        EXPECT_FALSE(list[i].channelsMixed);
        EXPECT_TRUE(list[i].extensible);
    }
    EXPECT_EQ(list[0].describe(), "48000 Hz, 6 ch, 24-bit, mask 0x60F");
    std::vector<std::string> stereo;
    // Everything after the twelve native entries must be the stereo mix, in the order of the
    // stereo test above but starting at 24 bits: 3 + 2 + 3 + 3 = 11 entries.
    for (std::size_t i = 12; i < list.size(); ++i) {
        EXPECT_EQ(list[i].channels, 2);
        EXPECT_TRUE(list[i].channelsMixed);
        stereo.push_back(list[i].describe());
    }
    std::vector<std::string> expected = {
        "48000 Hz, 2 ch, 24-bit, mask 0x3, channels mixed",
        "48000 Hz, 2 ch, 24-bit, plain header, channels mixed",
        "48000 Hz, 2 ch, 24-bit, channels mixed",
        "48000 Hz, 2 ch, 24-bit in 32-bit container, mask 0x3, channels mixed",
        "48000 Hz, 2 ch, 24-bit in 32-bit container, channels mixed",
        "48000 Hz, 2 ch, 32-bit, mask 0x3, channels mixed",
        "48000 Hz, 2 ch, 32-bit, plain header, channels mixed",
        "48000 Hz, 2 ch, 32-bit, channels mixed",
        "48000 Hz, 2 ch, 32-bit float, mask 0x3, channels mixed",
        "48000 Hz, 2 ch, 32-bit float, plain header, channels mixed",
        "48000 Hz, 2 ch, 32-bit float, channels mixed",
    };
    EXPECT_EQ(stereo, expected);
}

TEST(ExclusiveFormats, SampleLayoutsAndMasks)
{
    // The last flag of a layout is set on the first entry alone, the one equal to the source's own
    // format. A float source goes on to narrower float before integers, while an integer source
    // keeps float for the end.
    auto layouts = sampleLayoutsFor(source(96000, 2, 64, 0, true));
    std::vector<SampleLayout> expected = {
        {64, 64, true, true}, {32, 32, true, false}, {32, 32, false, false}, {32, 24, false, false}, {24, 24, false, false}};
    EXPECT_EQ(layouts, expected);
    layouts = sampleLayoutsFor(source(96000, 2, 32, 0));
    expected = {{32, 32, false, true}, {32, 24, false, false}, {24, 24, false, false}, {32, 32, true, false}};
    EXPECT_EQ(layouts, expected);
    // A source that reports 0 bits is treated as 16-bit.
    SourceFormat unknownWidth = source(44100, 2, 0, 0);
    EXPECT_EQ(sampleLayoutsFor(unknownWidth).front(), (SampleLayout{16, 16, false, true}));

    // The source's own mask leads if its bit count equals the channel count, then come the usual
    // masks for that count, then 0. Nine channels have no usual mask, so 0 is all that remains.
    EXPECT_EQ(channelMasksFor(4, 0), (std::vector<std::uint32_t>{0x33, 0x603, 0}));
    EXPECT_EQ(channelMasksFor(8, 0x63F), (std::vector<std::uint32_t>{0x63F, 0xFF, 0}));
    EXPECT_EQ(channelMasksFor(2, 0x7), (std::vector<std::uint32_t>{0x3, 0}));  // wrong bit count
    EXPECT_EQ(channelMasksFor(9, 0), (std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(exclusiveCandidates(source(0, 2, 16, 0)).empty());
    EXPECT_TRUE(exclusiveCandidates(source(44100, 0, 16, 0)).empty());
}

TEST(ExclusiveFormats, WaveFormatBytes)
{
    ExclusiveCandidate extensible{48000, 2, 32, 24, false, 0x3, true, true, false};
    // Little-endian fields: 0xBB80 is 48000, 0x05DC00 is 384000 bytes per second (48000 * 8), 0x16
    // is the 22 extra bytes after the basic header and 0x18 the 24 valid bits. The last 16 bytes
    // are the PCM subtype GUID.
    std::array<std::uint8_t, 40> expected = {
        0xFE, 0xFF, 0x02, 0x00, 0x80, 0xBB, 0x00, 0x00, 0x00, 0xDC, 0x05, 0x00, 0x08, 0x00,
        0x20, 0x00, 0x16, 0x00, 0x18, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    EXPECT_EQ(win::waveFormatBytes(toWaveFormat(extensible)), expected);

    ExclusiveCandidate plainFloat{44100, 2, 32, 32, true, 0, false, true, false};
    // A plain header fills 18 bytes, with an extra size of 0. The other 22 start as zero here and
    // must come out as zero too.
    std::array<std::uint8_t, 40> plain{};
    const std::uint8_t head[18] = {0x03, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x20, 0x62,
                                   0x05, 0x00, 0x08, 0x00, 0x20, 0x00, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), plain.begin());
    EXPECT_EQ(win::waveFormatBytes(toWaveFormat(plainFloat)), plain);

    ExclusiveCandidate floatSurround{96000, 6, 32, 32, true, 0x60F, true, false, false};
    win::WAVEFORMATEXTENSIBLE format = toWaveFormat(floatSurround);
    EXPECT_TRUE(format.SubFormat == win::KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    // 6 channels * 4 bytes = 24 bytes per frame.
    EXPECT_EQ(format.Format.nBlockAlign, 24);
    EXPECT_EQ(format.Format.nAvgBytesPerSec, 96000u * 24);
    EXPECT_EQ(floatSurround.describe(), "96000 Hz, 6 ch, 32-bit float, mask 0x60F, values requantised");
}
