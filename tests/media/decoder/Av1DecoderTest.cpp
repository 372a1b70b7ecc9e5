// AV1 through dav1d: the same pictures as FFmpeg's libdav1d decoder, a correct first picture
// after a seek when only the configuration record holds the sequence header, and no second
// decoder opened beside dav1d.
#include "tests/media/decoder/DecoderTestSupport.h"
#include "tests/media/decoder/ScriptedCalls.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>

namespace CorvelaneTest {
namespace {

// The planes of FILE's pictures as FFmpeg's libdav1d decoder gives them (planar 4:2:0), made
// once per file and depth for the whole test program.
const std::string& referenceFrames(const std::string& file, bool tenBit)
{
    static std::map<std::pair<std::string, bool>, std::string> made;
    const auto key = std::make_pair(file, tenBit);
    if (auto found = made.find(key); found != made.end())
        return found->second;
    const std::string command = "ffmpeg -v error -nostdin -c:v libdav1d -i " +
                                shellQuote(decoderClip(file).string()) +
                                " -f rawvideo -pix_fmt " + (tenBit ? "yuv420p10le" : "yuv420p") + " -";
    CommandResult result = runCommand(command);
    EXPECT_EQ(result.exitCode, 0);
    return made[key] = result.output;
}

int sample(const std::string& bytes, std::size_t index, bool tenBit)
{
    if (!tenBit)
        return static_cast<std::uint8_t>(bytes[index]);
    std::uint16_t value;
    std::memcpy(&value, bytes.data() + 2 * index, 2);
    return value;
}

int pictureSample(const std::vector<std::uint8_t>& plane, std::size_t index, bool tenBit)
{
    if (!tenBit)
        return plane[index];
    std::uint16_t value;
    std::memcpy(&value, plane.data() + 2 * index, 2);
    return value >> 6;
}

// Compares PICTURE with the K-th reference frame, sample by sample.
void expectSamePicture(const CorvelaneVideo::VideoFrame& picture, const std::string& reference,
                       std::size_t k, bool tenBit)
{
    const std::size_t w = picture.width, h = picture.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    const std::size_t frameSamples = w * h + 2 * cw * ch;
    const std::size_t base = k * frameSamples;
    ASSERT_LE((base + frameSamples) * (tenBit ? 2 : 1), reference.size());
    for (std::size_t i = 0; i < w * h; ++i)
        ASSERT_EQ(pictureSample(picture.luma, i, tenBit), sample(reference, base + i, tenBit))
            << "picture " << k << " luma " << i;
    for (std::size_t i = 0; i < cw * ch; ++i) {
        ASSERT_EQ(pictureSample(picture.chroma, 2 * i, tenBit),
                  sample(reference, base + w * h + i, tenBit)) << "picture " << k << " Cb " << i;
        ASSERT_EQ(pictureSample(picture.chroma, 2 * i + 1, tenBit),
                  sample(reference, base + w * h + cw * ch + i, tenBit)) << "picture " << k << " Cr " << i;
    }
}

class Av1Output : public ::testing::TestWithParam<const char*> {};

TEST_P(Av1Output, SameAsFfmpegsLibdav1d)
{
    const bool tenBit = std::strstr(GetParam(), "-10") != nullptr;
    const std::string& reference = referenceFrames(GetParam(), tenBit);
    auto decoder = openDecoder(decoderClip(GetParam()));
    decoder->start();
    const std::vector<Picture> pictures = pullAll(*decoder);
    ASSERT_EQ(pictures.size(), 50u);
    EXPECT_EQ(decoder->description(), "dav1d (libdav1d)");
    for (std::size_t k = 0; k < pictures.size(); ++k)
        expectSamePicture(*pictures[k], reference, k, tenBit);
}

INSTANTIATE_TEST_SUITE_P(Clips, Av1Output, ::testing::Values("av1.mkv", "av1-10.mkv", "av1.ivf"));

TEST(Av1Decoder, SeekWithoutRepeatedSequenceHeadersDecodes)
{
    // av1-bare.mkv is av1.mkv with the sequence headers taken out of its packets.
    const std::string& reference = referenceFrames("av1.mkv", false);
    auto decoder = openDecoder(decoderClip("av1-bare.mkv"));
    decoder->start();
    ASSERT_TRUE(waitFront(*decoder));
    for (double target : {1.2, 0.4, 1.0}) {
        decoder->seek(target);
        Picture first = waitFront(*decoder);
        ASSERT_TRUE(first) << target << ": " << decoder->errorText();
        EXPECT_NEAR(first->time, target, 1e-3);
        expectSamePicture(*first, reference, static_cast<std::size_t>(std::lround(target * 25)), false);
    }
    EXPECT_EQ(decoder->errorText(), "");
}

struct Av1SeekCase {
    const char* clip;
    double target;
    bool keyFrame;
    int firstIndex;
};

void PrintTo(const Av1SeekCase& c, std::ostream* out)
{
    *out << c.clip << (c.keyFrame ? " key frame " : " exact ") << c.target;
}

class Av1Seek : public ::testing::TestWithParam<Av1SeekCase> {};

// dav1d holds pictures in its frame threads while packets come in: after a seek every picture
// from the first one on still comes out once, in order, up to the last one of the file; and
// again after the same seek from the end, once dav1d was drained there.
TEST_P(Av1Seek, EveryPictureAfterTheSeekUpToTheEnd)
{
    const Av1SeekCase& c = GetParam();
    const std::string& reference = referenceFrames("av1.mkv", false);
    auto decoder = openDecoder(decoderClip(c.clip));
    decoder->start();
    ASSERT_TRUE(waitFront(*decoder));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (c.keyFrame)
            decoder->seekToKeyFrame(c.target);
        else
            decoder->seek(c.target);
        const std::vector<Picture> pictures = pullAll(*decoder);
        EXPECT_EQ(decoder->errorText(), "");
        ASSERT_EQ(static_cast<int>(pictures.size()), 50 - c.firstIndex);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::size_t k = static_cast<std::size_t>(c.firstIndex) + i;
            EXPECT_NEAR(pictures[i]->time, k / 25.0, 1e-3) << "picture " << k;
            expectSamePicture(*pictures[i], reference, k, false);
        }
    }
}

// Key frames of the clips lie at 0 and 1 s.
INSTANTIATE_TEST_SUITE_P(Targets, Av1Seek,
                         ::testing::Values(Av1SeekCase{"av1.mkv", 1.8, false, 45},
                                           Av1SeekCase{"av1.mkv", 1.96, false, 49},
                                           Av1SeekCase{"av1.mkv", 1.6, true, 25},
                                           Av1SeekCase{"av1-bare.mkv", 0.5, false, 13},
                                           Av1SeekCase{"av1-bare.mkv", 0.9, true, 0},
                                           Av1SeekCase{"av1.ivf", 1.5, false, 38}));

TEST(Av1Decoder, OnlyDav1dDecodesAndHardwareAsksFfmpegsAv1Decoder)
{
    auto log = std::make_shared<ScriptedLog>();
    ScopedDecoderCalls calls(ScriptedCalls::factory(ScriptedFaults{}, log));
    auto software = openDecoder(decoderClip("av1.mkv"), 0);
    EXPECT_EQ(log->codecOpens.load(), 0);  // no FFmpeg decoder with its own threads beside dav1d
    auto hardware = openDecoder(decoderClip("av1.mkv"), 1);
    EXPECT_EQ(log->codecOpens.load(), 0);
    std::lock_guard lock(log->mutex);
    ASSERT_FALSE(log->configurationsAsked.empty());
    for (const std::string& name : log->configurationsAsked)
        EXPECT_EQ(name, "av1");
    hardware->start();
    EXPECT_EQ(hardware->description(), "dav1d (libdav1d)");
}

}  // namespace
}  // namespace CorvelaneTest
