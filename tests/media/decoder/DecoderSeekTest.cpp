// Exact and key-frame seeks, their serial numbers, the key-frame index and atEnd around seeks.
#include "tests/media/decoder/DecoderTestSupport.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <random>
#include <regex>
#include <thread>

namespace CorvelaneTest {
namespace {

using namespace std::chrono_literals;

constexpr double frameStep = 1.0 / 25;

struct SeekCase {
    const char* name;
    double target;
    bool keyFrame;
    int firstIndex;  // -1: no picture, the decoder is at its end
};

void PrintTo(const SeekCase& c, std::ostream* out)
{
    *out << c.name;
}

class DecoderSeek : public ::testing::TestWithParam<SeekCase> {};

// h264.mp4: 100 pictures at 25 per second, key frames every second.
TEST_P(DecoderSeek, FirstPictureAfterTheSeek)
{
    const SeekCase& c = GetParam();
    auto decoder = openDecoder(decoderClip("h264.mp4"));
    decoder->start();
    ASSERT_TRUE(waitFront(*decoder));
    if (c.keyFrame)
        decoder->seekToKeyFrame(c.target);
    else
        decoder->seek(c.target);
    EXPECT_FALSE(decoder->atEnd());
    Picture first = waitFront(*decoder);
    if (c.firstIndex < 0) {
        EXPECT_FALSE(first);
        EXPECT_TRUE(decoder->atEnd());
        return;
    }
    ASSERT_TRUE(first);
    EXPECT_EQ(clipIndex(*first), c.firstIndex);
    EXPECT_NEAR(first->time, c.firstIndex * frameStep, 1e-6);
    const std::vector<Picture> rest = pullAll(*decoder);
    EXPECT_EQ(static_cast<int>(rest.size()), 100 - c.firstIndex);
    const std::regex timingLine("seek call [0-9]+ ms; first packet [0-9]+ ms; first frame [0-9]+ ms; "
                                "shown [0-9]+ ms; [0-9]+ packets, [0-9]+\\.[0-9] MB read, [0-9]+ "
                                "frames discarded");
    EXPECT_TRUE(std::regex_match(decoder->lastSeekTiming(), timingLine)) << decoder->lastSeekTiming();
}

INSTANTIATE_TEST_SUITE_P(
    Seeks, DecoderSeek,
    ::testing::Values(SeekCase{"exact_one_second", 1.0, false, 25},
                      SeekCase{"between_frames_gives_the_next", 1.01, false, 26},
                      SeekCase{"exact_inside_a_group", 2.6, false, 65},
                      SeekCase{"key_frame_before_target", 2.6, true, 50},
                      SeekCase{"negative_is_zero", -3.0, false, 0},
                      SeekCase{"past_the_end", 10.0, false, -1},
                      SeekCase{"not_a_number_is_zero", std::nan(""), false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// h264-nonref.mp4: three B-frames that nothing refers to after every P-frame, key frames every
// 2 s. Pictures well
// before the target that nothing refers to are skipped undecoded; the first picture shown and
// every one after it must still be exact.
TEST(DecoderSeek, ExactSeeksAmongBFramesShowEveryPictureFromTheTarget)
{
    auto decoder = openDecoder(decoderClip("h264-nonref.mp4"));
    decoder->start();
    ASSERT_TRUE(waitFront(*decoder));
    for (int k : {13, 26, 37, 48, 49, 62, 75, 87, 99}) {
        decoder->seek(k * frameStep);
        const std::vector<Picture> pictures = pullAll(*decoder);
        ASSERT_EQ(static_cast<int>(pictures.size()), 100 - k) << k;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            ASSERT_EQ(clipIndex(*pictures[i]), k + static_cast<int>(i)) << "seek to picture " << k;
    }
}

// The previews' decoder: each key-frame seek gives the key frame at or before its target and
// nothing after it, read from the first packets after the seek (frame threads would hold the
// picture back for one packet per thread, B-frames for their reordering).
struct SinglePictureCase {
    const char* clip;
    int keyInterval;  // pictures between key frames
};

class SinglePictureSeeks : public ::testing::TestWithParam<SinglePictureCase> {};

TEST_P(SinglePictureSeeks, GiveTheKeyFrameAloneAtOnce)
{
    const SinglePictureCase& c = GetParam();
    auto decoder = openDecoder(decoderClip(c.clip));
    decoder->setSinglePictureSeeks(true);
    decoder->start();
    for (double target : {2.7, 0.5, 1.0, 3.9, 2.7}) {
        decoder->seekToKeyFrame(target);
        const std::vector<Picture> pictures = pullAll(*decoder, 20);
        ASSERT_EQ(pictures.size(), 1u) << c.clip << " at " << target;
        const int key = static_cast<int>(std::floor(target * 25 + 1e-6)) / c.keyInterval * c.keyInterval;
        EXPECT_EQ(clipIndex(*pictures[0]), key) << c.clip << " at " << target;
        EXPECT_TRUE(decoder->atEnd());
        // The clips hold video alone: the timing line counts its packets.
        std::smatch packets;
        const std::string timing = decoder->lastSeekTiming();
        ASSERT_TRUE(std::regex_search(timing, packets, std::regex("([0-9]+) packets"))) << timing;
        EXPECT_LE(std::stoi(packets[1]), 2) << timing;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, SinglePictureSeeks,
                         ::testing::Values(SinglePictureCase{"h264.mp4", 25},
                                           SinglePictureCase{"keys-bframes.mp4", 25},
                                           SinglePictureCase{"keys-bframes.mkv", 25},
                                           SinglePictureCase{"keys3.mp4", 50}),
                         [](const auto& info) {
                             std::string name = info.param.clip;
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

// The MPEG-TS demuxer seeks to any packet, often past the key frame before the target: the first
// picture of a key-frame seek is still a key frame at or before it (keys every second).
TEST(DecoderSeek, KeyFrameSeeksOnMpegTsLandAtOrBeforeTheTarget)
{
    for (const bool single : {false, true}) {
        auto decoder = openDecoder(decoderClip("keys-bframes.ts"));
        decoder->setSinglePictureSeeks(single);
        decoder->start();
        for (double target : {2.7, 0.5, 1.0, 3.9, 2.7, 1.5}) {
            decoder->seekToKeyFrame(target);
            const Picture first = waitFront(*decoder);
            ASSERT_TRUE(first) << target;
            const int index = clipIndex(*first);
            EXPECT_EQ(index % 25, 0) << target << ": picture " << index;
            EXPECT_LE(index * frameStep, target + 1e-6) << target << ": picture " << index;
            EXPECT_NEAR(first->time, index * frameStep, 0.01);  // 5.3 ms after the stream start
        }
    }
}

TEST(DecoderSeek, SeekBeforeStartIsServedFirst)
{
    auto decoder = openDecoder(decoderClip("start.ts"));
    decoder->seek(1.0);
    decoder->start();
    Picture first = waitFront(*decoder);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->time, 1.0, 1e-6);
    EXPECT_EQ(clipIndex(*first), 25);
}

TEST(DecoderSeek, BackToBackSeeksServeOnlyTheLatest)
{
    auto decoder = openDecoder(decoderClip("h264.mp4"));
    decoder->start();
    ASSERT_TRUE(waitFront(*decoder));
    decoder->seek(3.0);
    decoder->seek(1.0);
    Picture first = waitFront(*decoder);
    ASSERT_TRUE(first);
    EXPECT_EQ(clipIndex(*first), 25);
    const std::vector<Picture> rest = pullAll(*decoder);
    ASSERT_EQ(rest.size(), 75u);
    for (std::size_t i = 0; i < rest.size(); ++i)
        ASSERT_EQ(clipIndex(*rest[i]), 25 + static_cast<int>(i));
}

// Many seeks, some answered and some overtaken at once: a picture seen after a seek always
// belongs to it (exact seeks give the picture at or just after their target).
TEST(DecoderSeek, RandomSeeksNeverShowAnOlderRequest)
{
    auto decoder = openDecoder(decoderClip("h264.mp4"));
    decoder->start();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> targets(0.0, 3.9);
    for (int i = 0; i < 200; ++i) {
        const double target = targets(random);
        decoder->seek(target);
        if (i % 2 == 0)
            continue;  // overtaken by the next request
        Picture first = waitFront(*decoder);
        ASSERT_TRUE(first) << "seek " << i << " to " << target;
        // Pictures up to 1 ms before the target count as at the target.
        const int expected = static_cast<int>(std::ceil((target - 0.001) / frameStep - 1e-9));
        ASSERT_EQ(clipIndex(*first), expected) << "seek " << i << " to " << target;
        decoder->popFrame();
        if (Picture next = decoder->frontFrame()) {
            ASSERT_EQ(clipIndex(*next), expected + 1) << "seek " << i;
        }
    }
}

TEST(DecoderSeek, AtEndOnlyWithNothingQueuedAndNoSeekPending)
{
    auto decoder = openDecoder(decoderClip("h264.mp4"));
    decoder->seek(3.9);  // the last two pictures
    decoder->start();
    ASSERT_TRUE(waitFront(*decoder));
    std::this_thread::sleep_for(100ms);  // the input has ended by now
    EXPECT_FALSE(decoder->atEnd());       // pictures are still queued
    EXPECT_EQ(pullAll(*decoder).size(), 2u);
    ASSERT_TRUE(decoder->atEnd());
    decoder->seek(0.0);
    EXPECT_FALSE(decoder->atEnd());
    ASSERT_TRUE(waitFront(*decoder));
}

TEST(DecoderSeek, KeyFrameBeforeFollowsTheIndex)
{
    // Key frames at 0, 2 and 4 s.
    auto decoder = openDecoder(decoderClip("keys3.mp4"));
    EXPECT_DOUBLE_EQ(decoder->keyFrameBefore(3.5), 2.0);
    EXPECT_DOUBLE_EQ(decoder->keyFrameBefore(4.0), 4.0);
    EXPECT_DOUBLE_EQ(decoder->keyFrameBefore(3.9995), 3.9995);
    EXPECT_DOUBLE_EQ(decoder->keyFrameBefore(-1.0), 0.0);
    EXPECT_DOUBLE_EQ(decoder->keyFrameBefore(1.5), 0.0);
    EXPECT_DOUBLE_EQ(decoder->keyFrameBefore(9.0), 4.0);
    // Two key frames are too few to snap to.
    auto two = openDecoder(decoderClip("keys2.mp4"));
    EXPECT_DOUBLE_EQ(two->keyFrameBefore(2.5), 2.5);
}

TEST(DecoderSeek, KeyFrameTimesAreWhenTheKeyFramesShow)
{
    // Key frames at 0, 1, 2 and 3 s, each shown some pictures after it is decoded.
    for (const char* file : {"keys-bframes.mp4", "keys-bframes.mkv"}) {
        SCOPED_TRACE(file);
        auto decoder = openDecoder(decoderClip(file));
        decoder->start();
        std::vector<Picture> all = pullAll(*decoder);
        ASSERT_EQ(all.size(), 100u);
        EXPECT_EQ(clipIndex(*all.front()), 0);
        EXPECT_NEAR(decoder->keyFrameBefore(1.95), 1.0, 1e-6);
        EXPECT_NEAR(decoder->keyFrameBefore(2.0), 2.0, 1e-6);
        EXPECT_NEAR(decoder->keyFrameBefore(3.5), 3.0, 1e-6);
        // A fast seek to the answer shows that key frame first.
        decoder->seekToKeyFrame(decoder->keyFrameBefore(2.5));
        Picture first = waitFront(*decoder);
        ASSERT_TRUE(first);
        EXPECT_EQ(clipIndex(*first), 50);
    }
}

TEST(DecoderSeek, KeyFrameTimesCountFromTheStart)
{
    // The Matroska clip starts at 10 s; its key frames lie at 0, 1 and 2 s of the film.
    auto decoder = openDecoder(decoderClip("offset.mkv"));
    EXPECT_NEAR(decoder->keyFrameBefore(1.5), 1.0, 1e-6);
    EXPECT_NEAR(decoder->keyFrameBefore(2.9), 2.0, 1e-6);
}

struct TransportCase {
    const char* name;
    const char* clip;
    bool playFirst;  // seek while playing, after pictures were shown, or before the thread starts
};

void PrintTo(const TransportCase& c, std::ostream* out)
{
    *out << c.name;
}

class TransportStreamSeek : public ::testing::TestWithParam<TransportCase> {};

// MPEG-TS clips of 100 pictures (the first at 5.3 ms past the file's start of 1.4 s) with key
// frames every second and AC-3 sound. Their demuxer seeks to any packet, often after the key
// frame; every exact seek must still show the picture at its target first.
TEST_P(TransportStreamSeek, ShowsTheTargetPictureFirstInEveryGroup)
{
    const TransportCase& c = GetParam();
    auto decoder = openDecoder(decoderClip(c.clip));
    decoder->start();
    const Picture zero = waitFront(*decoder);
    ASSERT_TRUE(zero);
    ASSERT_EQ(clipIndex(*zero), 0);
    const double offset = zero->time;
    decoder->stop();
    for (const double target : {0.5, 0.96, 1.2, 1.73, 2.2, 2.5, 3.1, 3.6, 3.96}) {
        auto seeker = openDecoder(decoderClip(c.clip));
        if (c.playFirst) {
            seeker->start();
            ASSERT_TRUE(waitFront(*seeker));
            seeker->seek(target);
        } else {
            seeker->seek(target);
            seeker->start();
        }
        const int expected = static_cast<int>(std::ceil((target - 0.001 - offset) / frameStep));
        const std::vector<Picture> pictures = pullAll(*seeker);
        EXPECT_EQ(seeker->errorText(), "") << target;
        ASSERT_EQ(static_cast<int>(pictures.size()), 100 - expected) << target;
        EXPECT_EQ(clipIndex(*pictures.front()), expected) << target;
        EXPECT_NEAR(pictures.front()->time, offset + expected * frameStep, 1e-3) << target;
        for (std::size_t i = 1; i < pictures.size(); ++i)
            ASSERT_EQ(clipIndex(*pictures[i]), expected + static_cast<int>(i)) << target;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, TransportStreamSeek,
    ::testing::Values(TransportCase{"before_start", "keys-ac3.ts", false},
                      TransportCase{"while_playing", "keys-ac3.ts", true},
                      TransportCase{"b_frames_before_start", "keys-bframes.ts", false},
                      TransportCase{"b_frames_while_playing", "keys-bframes.ts", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace CorvelaneTest
