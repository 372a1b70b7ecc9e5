/*
 * Runs OutputConverter without a device: a test fills a PcmRing, calls render itself and compares
 * the output buffer and the returned counts exactly. configure has to succeed first, since it
 * settles whether samples are resampled, copied exactly or passed through as encoded bursts. The
 * ring holds interleaved doubles, except for passthrough, where it holds the burst bytes. The
 * second argument of render says whether the input has ended, which decides if an empty ring is an
 * underrun or the end. The bit-perfect rules, the error texts and the default channel masks are
 * checked as well.
 */
#include "sound/output/HresultMessage.h"
#include "sound/output/OutputConverter.h"
#include "tests/sound/output/Sources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Corvelane;
using CorvelaneTest::pcmSource;

namespace {

// The container width comes before the valid bits, so 24-bit in 32 is written 32, 24. Stereo gets
// mask 0x3, any other channel count 0.
DeviceFormat device(std::uint32_t rate, std::uint16_t channels, std::uint16_t container, std::uint16_t valid,
                    bool isFloat)
{
    return {rate, channels, container, valid, isFloat, channels == 2 ? 0x3u : 0u};
}

// Passes the doubles on as raw bytes, 8 per sample, which is the unit bytesConsumed counts in.
void writeDoubles(PcmRing& ring, const std::vector<double>& samples)
{
    ring.write({reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * sizeof(double)});
}

}  // namespace

TEST(OutputConverter, VolumeRampReachesTargetOnLastFrame)
{
    OutputConverter converter;
    std::string error;
    ASSERT_TRUE(converter.configure(pcmSource(48000, 1, 32, true), device(48000, 1, 32, 32, true), true, error));
    converter.reserve(4);
    PcmRing ring(1024);
    // Eight samples for two calls of four frames: the first carries the ramp, the second shows
    // that the volume then stays put.
    writeDoubles(ring, {1, 1, 1, 1, 1, 1, 1, 1});
    converter.setTargetVolume(0.5f);
    float out[4];
    RenderResult result = converter.render(ring, false, out, 4);
    EXPECT_EQ(result.framesWritten, 4u);
    EXPECT_EQ(result.bytesConsumed, 32u);
    // From 1.0 to 0.5 over four frames is a step of 0.125, taken before each frame is scaled. The
    // first frame is thus already at 0.875 and the last lands on the target.
    EXPECT_FLOAT_EQ(out[0], 0.875f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);
    EXPECT_FLOAT_EQ(out[2], 0.625f);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
    result = converter.render(ring, false, out, 4);
    for (float value : out)
        EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST(OutputConverter, UnityVolumeLeavesSamplesUntouched)
{
    OutputConverter converter;
    std::string error;
    ASSERT_TRUE(converter.configure(pcmSource(48000, 1, 32, true), device(48000, 1, 32, 32, true), true, error));
    PcmRing ring(1024);
    // This value has no exact float form, so the one change allowed is the rounding to the nearest
    // float. Any scaling or dither would show.
    const double odd = 0.1234567890123;
    writeDoubles(ring, {odd});
    float out[1];
    converter.render(ring, false, out, 1);
    EXPECT_EQ(out[0], static_cast<float>(odd));
}

TEST(OutputConverter, EmptyRingBeforeEndIsSilentUnderrunAndAfterEndFlushes)
{
    OutputConverter converter;
    std::string error;
    ASSERT_TRUE(converter.configure(pcmSource(44100, 2, 16), device(48000, 2, 32, 32, true), false, error));
    EXPECT_TRUE(converter.hasResampler());
    converter.reserve(480);
    PcmRing ring(1 << 20);
    // Filled with 1.0 so that the zeros checked below must have been written by render; a caller
    // can hand over a buffer with old contents.
    std::vector<float> out(480 * 2, 1.0f);
    RenderResult result = converter.render(ring, false, out.data(), 480);
    EXPECT_EQ(result.framesWritten, 0u);
    EXPECT_TRUE(result.underrun);
    EXPECT_FALSE(result.ended);
    for (float value : out)
        ASSERT_EQ(value, 0.0f);

    // 441 frames at 44100 Hz are the 10 ms that 480 frames cover at 48000 Hz. All of it is taken:
    // 441 frames * 2 channels * 8 bytes.
    writeDoubles(ring, std::vector<double>(441 * 2, 0.25));
    result = converter.render(ring, false, out.data(), 480);
    EXPECT_EQ(result.bytesConsumed, 441u * 16);
    // After the end the resampler's tail comes out, then the end is reported.
    std::uint64_t flushed = 0;
    // The limit of four calls turns a flush that never ends into a failed check and not a hang.
    // Once the input has ended, coming up short is no underrun.
    for (int i = 0; i < 4 && !result.ended; ++i) {
        result = converter.render(ring, true, out.data(), 480);
        EXPECT_FALSE(result.underrun);
        flushed += result.framesWritten;
    }
    EXPECT_TRUE(result.ended);
    EXPECT_GT(flushed, 0u);
}

TEST(OutputConverter, PassthroughChecksTheDeviceNotTheEncodedSource)
{
    // An AC-3 5.1 source: the request describes six channels, the bursts are 16-bit stereo.
    SourceFormat ac3 = pcmSource(48000, 6, 16);
    ac3.passthrough = true;
    ac3.iecFormatTag = 0x0092;
    ac3.channelMask = 3;
    OutputConverter converter;
    std::string error;
    EXPECT_TRUE(converter.configure(ac3, device(48000, 2, 16, 16, false), false, error)) << error;

    PcmRing ring(4096);
    // 400 bytes are 100 frames of 4 bytes, 28 short of the 128 asked for, hence the underrun. The
    // step of 7 runs through all 256 byte values before repeating, so shifted or swapped bytes are
    // noticed.
    std::vector<std::uint8_t> bursts(400);
    for (std::size_t i = 0; i < bursts.size(); ++i)
        bursts[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ring.write(bursts);
    std::vector<std::uint8_t> out(128 * 4);
    RenderResult result = converter.render(ring, false, out.data(), 128);
    EXPECT_EQ(result.bytesConsumed, 400u);
    EXPECT_EQ(result.framesWritten, 100u);
    EXPECT_TRUE(result.underrun);
    EXPECT_TRUE(std::equal(bursts.begin(), bursts.end(), out.begin()));
    result = converter.render(ring, true, out.data(), 128);
    EXPECT_TRUE(result.ended);

    const char* text = "The encoded IEC 61937 stream needs a matching stereo 16-bit Exclusive output.";
    // One format for each thing that must fit: 32-bit float, 24-bit samples, another rate and six
    // channels. The bursts cannot be converted, so configure refuses each one.
    for (DeviceFormat wrong : {device(48000, 2, 32, 32, true), device(48000, 2, 24, 24, false),
                               device(44100, 2, 16, 16, false), device(48000, 6, 16, 16, false)}) {
        EXPECT_FALSE(converter.configure(ac3, wrong, false, error));
        EXPECT_EQ(error, text);
    }
}

TEST(OutputConverter, ConfigurationErrors)
{
    OutputConverter converter;
    std::string error;
    EXPECT_FALSE(converter.configure(pcmSource(0, 2, 16), device(48000, 2, 16, 16, false), false, error));
    EXPECT_EQ(error, "The audio format is incomplete.");
    EXPECT_FALSE(converter.configure(pcmSource(44100, 2, 16), device(48000, 0, 16, 16, false), false, error));
    EXPECT_EQ(error, "The audio format is incomplete.");
    float out[4];
    PcmRing ring(64);
    // Neither configure call succeeded, so render reports failure through its result.
    EXPECT_TRUE(converter.render(ring, false, out, 1).failed);
}

TEST(OutputConverter, TwentyFourBitContainersGetTheTopBytes)
{
    OutputConverter converter;
    std::string error;
    ASSERT_TRUE(converter.configure(pcmSource(48000, 1, 16), device(48000, 1, 24, 24, false), false, error));
    PcmRing ring(4096);
    // Equal rates and one channel: the resampler passes the value through; 0.5 is exact in 24 bits.
    writeDoubles(ring, std::vector<double>(64, 0.5));
    std::vector<std::uint8_t> out(64 * 3);
    std::uint64_t written = 0;
    RenderResult result = converter.render(ring, false, out.data(), 64);
    written = result.framesWritten;
    ASSERT_GT(written, 0u);
    // The number of frames written is not fixed here, so the last one is located from it; with all
    // 64 written it starts at byte 189. 0.5 * 2^23 is 0x400000, stored low byte first as 00 00 40.
    std::size_t last = (written - 1) * 3;
    EXPECT_EQ(out[last] | out[last + 1] << 8 | out[last + 2] << 16, 0x400000);
}

TEST(OutputConverter, BitPerfectSixteenBitIsExact)
{
    OutputConverter converter;
    std::string error;
    SourceFormat source = pcmSource(44100, 2, 16);
    DeviceFormat target = device(44100, 2, 16, 16, false);
    EXPECT_TRUE(matchesBitPerfect(source, target));
    ASSERT_TRUE(converter.configure(source, target, true, error));
    EXPECT_FALSE(converter.hasResampler());
    PcmRing ring(4096);
    std::vector<double> samples;
    // Steps of 163 from -16300 to 16137 stay inside 16 bits, and dividing by 32768 is exact in a
    // double, so the integers must come back unchanged.
    for (int i = -100; i < 100; ++i)
        samples.push_back(i * 163 / 32768.0);
    writeDoubles(ring, samples);
    std::vector<std::int16_t> out(samples.size());
    RenderResult result = converter.render(ring, false, out.data(), samples.size() / 2);
    EXPECT_EQ(result.framesWritten, samples.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(out[i], static_cast<std::int16_t>((static_cast<int>(i) - 100) * 163));
    // An untouched dither state shows that no noise was drawn at all, which equal samples alone
    // would not prove.
    EXPECT_EQ(converter.ditherState(), OutputConverter::initialDitherState);
}

TEST(OutputConverter, BitPerfectMatchRules)
{
    SourceFormat source = pcmSource(96000, 2, 24);
    // The valid bits have to match, not the container: 24 in 32 is accepted, a full 32 is not. A
    // different rate or a lossy source also rules a match out.
    EXPECT_TRUE(matchesBitPerfect(source, device(96000, 2, 32, 24, false)));
    EXPECT_FALSE(matchesBitPerfect(source, device(96000, 2, 32, 32, false)));
    EXPECT_FALSE(matchesBitPerfect(source, device(48000, 2, 32, 24, false)));
    source.lossless = false;
    EXPECT_FALSE(matchesBitPerfect(source, device(96000, 2, 32, 24, false)));
    SourceFormat floats = pcmSource(48000, 2, 32, true);
    EXPECT_TRUE(matchesBitPerfect(floats, device(48000, 2, 32, 32, true)));
    // 64-bit float is refused even when the device format is identical.
    EXPECT_FALSE(matchesBitPerfect(pcmSource(48000, 2, 64, true), device(48000, 2, 64, 64, true)));
}

TEST(HresultMessage, TableAndContext)
{
    // The context is used just for codes without a text of their own: 0x80004005 gives the
    // context, a general sentence and the code in hex. For a known code it is left out, so null or
    // empty will do.
    const char* context = "The Windows audio mix format could not be read.";
    EXPECT_EQ(hresultMessage(context, static_cast<std::int32_t>(0x8889000Au)),
              "The audio device is in use by another program in exclusive mode.");
    EXPECT_EQ(hresultMessage(context, static_cast<std::int32_t>(0x80004005u)),
              "The Windows audio mix format could not be read. The audio device could not be started (error "
              "0x80004005).");
    EXPECT_EQ(hresultMessage(nullptr, static_cast<std::int32_t>(0x80070490u)),
              "The audio device is no longer available (it was unplugged, disabled or reset).");
    EXPECT_EQ(hresultMessage("", static_cast<std::int32_t>(0x88890008u)),
              "The audio device does not accept this audio format in WASAPI Shared mode.");
    EXPECT_EQ(hresultMessage("", static_cast<std::int32_t>(0x80070005u)), "Windows denied access to the audio device.");
    // Each default mask has as many bits as channels: 0x70F has 3 + 4 = 7. Nine channels have no
    // default and give 0.
    EXPECT_EQ(defaultChannelMask(8), 0xFFu);
    EXPECT_EQ(defaultChannelMask(7), 0x70Fu);
    EXPECT_EQ(defaultChannelMask(9), 0u);
}
