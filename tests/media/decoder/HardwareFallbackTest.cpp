// Direct3D 11 decoding through the fake device: the same pictures as software, and each
// trouble that switches to software once, resuming without losing or repeating a picture.
#include "tests/media/decoder/DecoderTestSupport.h"
#include "tests/media/decoder/FakeD3d11va.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

namespace CorvelaneTest {
namespace {

using Script = FakeHardwareScript;

// What one decoder run leaves behind, copied out so that the tests can check it after the decoder
// itself is gone. The two descriptions bracket the run: a switch to software in the middle shows
// as a hardware name first and a software name last.
struct DecodeRun {
    std::vector<Picture> pictures;
    int fallbacks = 0;
    std::string firstDescription;  // while the first picture is shown
    std::string lastDescription;
    std::string error;
};

// Runs the whole clip once with the fake calls in force. CALLS is declared before the decoder, so
// it is destroyed after it and the replacement lasts as long as the decoder does. Pass a log to
// read the counters afterwards; otherwise the run gets a fresh one of its own.
DecodeRun decodeWithFake(const std::string& clip, const Script& script,
                   std::shared_ptr<FakeHardwareLog> log = std::make_shared<FakeHardwareLog>(),
                   int mode = 1)
{
    ScopedDecoderCalls calls(FakeD3d11va::factory(script, log));
    auto decoder = openDecoder(decoderClip(clip), mode);
    decoder->start();
    DecodeRun run;
    // The first description has to be read before pullAll() takes the pictures, because by the end
    // of the clip a scripted switch may have changed it.
    waitFront(*decoder);
    run.firstDescription = decoder->description();
    run.pictures = pullAll(*decoder);
    run.fallbacks = decoder->hardwareFallbackCount();
    run.lastDescription = decoder->description();
    run.error = decoder->errorText();
    return run;
}

// Checks order, loss and repetition together: picture K must carry index K and the time K / 25, so
// picture 30 belongs at 1.2 s. A failed ASSERT leaves only this helper, not the test that called
// it, and the size check comes first because the loop indexes up to COUNT.
void expectEveryPictureOnce(const DecodeRun& run, int count)
{
    ASSERT_EQ(static_cast<int>(run.pictures.size()), count);
    for (int k = 0; k < count; ++k) {
        ASSERT_EQ(clipIndex(*run.pictures[k]), k) << "picture " << k;
        ASSERT_NEAR(run.pictures[k]->time, k / 25.0, 1e-6) << "picture " << k;
    }
}

// Lets a table row spell its packet-to-error map inline. The list's element type is the map's own
// value type, and of two entries with the same packet number the map keeps the first.
std::map<int, int> errorsAt(std::initializer_list<std::pair<const int, int>> list)
{
    return std::map<int, int>(list);
}

class HardwareOutput : public ::testing::TestWithParam<const char*> {};

// Both runs write to one log, and mode 0 is the software run, so exactly one hardware open in
// total shows that the comparison is between two different paths. Without that check, two software
// runs would match and the test would prove nothing.
TEST_P(HardwareOutput, SameAsSoftwarePlanesTimesAndTags)
{
    auto log = std::make_shared<FakeHardwareLog>();
    const DecodeRun hardware = decodeWithFake(GetParam(), Script{}, log);
    const DecodeRun software = decodeWithFake(GetParam(), Script{}, log, 0);
    EXPECT_EQ(log->hardwareOpens.load(), 1);
    EXPECT_EQ(hardware.fallbacks, 0);
    ASSERT_EQ(hardware.pictures.size(), software.pictures.size());
    // Two empty runs have equal sizes and would skip the loop, so they are ruled out here.
    ASSERT_FALSE(hardware.pictures.empty());
    for (std::size_t i = 0; i < hardware.pictures.size(); ++i) {
        const auto& h = *hardware.pictures[i];
        const auto& s = *software.pictures[i];
        // Times are compared exactly, without the tolerance used elsewhere: both runs read the
        // same clip, so the decoding path must not change a timestamp at all.
        ASSERT_EQ(h.time, s.time) << i;
        ASSERT_EQ(h.sampleFormat, s.sampleFormat) << i;
        ASSERT_EQ(h.luma, s.luma) << i;
        ASSERT_EQ(h.chroma, s.chroma) << i;
        ASSERT_EQ(h.fullRange, s.fullRange) << i;
        ASSERT_EQ(h.matrix, s.matrix) << i;
        ASSERT_EQ(h.transfer, s.transfer) << i;
        ASSERT_EQ(h.sampleAspect, s.sampleAspect) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, HardwareOutput, ::testing::Values("h264.mp4", "hevc10.mkv"));

// Packets 30 to 34 fail, which is the shortest run that switches; the table below shows that four
// are not enough. By packet 30 the first picture has been shown from the hardware, hence the two
// different descriptions.
TEST(HardwareFallback, FiveSendErrorsInARowSwitchOnce)
{
    Script script;
    for (int packet = 30; packet < 35; ++packet)
        script.sendErrors[packet] = AVERROR(EIO);
    const DecodeRun run = decodeWithFake("h264.mp4", script);
    EXPECT_EQ(run.fallbacks, 1);
    EXPECT_EQ(run.firstDescription, "d3d11va (h264)");
    EXPECT_EQ(run.lastDescription, "h264");
    EXPECT_EQ(run.error, "");
    expectEveryPictureOnce(run, 100);
}

// One row of send errors by packet number, with the number of switches they must cause.
struct SendCase {
    const char* name;
    std::map<int, int> errors;
    int fallbacks;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const SendCase& c, std::ostream* out)
{
    *out << c.name;
}

class HardwareSendErrors : public ::testing::TestWithParam<SendCase> {};

// All 100 pictures are expected in each row, whether or not it switches: errors below the limit
// must not cost a picture either.
TEST_P(HardwareSendErrors, CountOnlyErrorsThatAreNotInvalidData)
{
    Script script;
    script.sendErrors = GetParam().errors;
    const DecodeRun run = decodeWithFake("h264.mp4", script);
    EXPECT_EQ(run.fallbacks, GetParam().fallbacks);
    expectEveryPictureOnce(run, 100);
}

const int eio = AVERROR(EIO);
const int invalid = AVERROR_INVALIDDATA;

// The limit is five errors in a row. In the second row, invalid data at packet 34 would be the
// fifth if it counted. In the third, the errors at 30, 31, 33, 34 and 35 make five although
// invalid data lies between them, so it does not reset the count. In the last, eight errors stay
// harmless because packets 14 to 19 succeed and start the count again.
INSTANTIATE_TEST_SUITE_P(
    Table, HardwareSendErrors,
    ::testing::Values(
        SendCase{"four_then_success", errorsAt({{30, eio}, {31, eio}, {32, eio}, {33, eio}}), 0},
        SendCase{"invalid_data_does_not_count",
                 errorsAt({{30, eio}, {31, eio}, {32, eio}, {33, eio}, {34, invalid}}), 0},
        SendCase{"invalid_data_does_not_reset",
                 errorsAt({{30, eio}, {31, eio}, {32, invalid}, {33, eio}, {34, eio}, {35, eio}}), 1},
        SendCase{"two_runs_of_four", errorsAt({{10, eio}, {11, eio}, {12, eio}, {13, eio},
                                               {20, eio}, {21, eio}, {22, eio}, {23, eio}}), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The fake hardware takes packets from the first one on and gives nothing back. After 120 of them
// the decoder has to give up, and software must then deliver the clip from picture 0, including
// everything the hardware swallowed. The clip's 125 pictures leave it just long enough to reach
// the limit before its end.
TEST(HardwareFallback, PacketsWithoutPictureSwitchAtPacket120)
{
    Script script;
    script.swallowFrom = 0;
    auto log = std::make_shared<FakeHardwareLog>();
    const DecodeRun run = decodeWithFake("keys3.mp4", script, log);
    EXPECT_EQ(run.fallbacks, 1);
    // An exact count pins the limit from both sides: neither an earlier switch nor a 121st packet
    // passes.
    EXPECT_EQ(log->hardwarePackets.load(), 120);
    EXPECT_EQ(run.error, "");
    expectEveryPictureOnce(run, 125);
}

// Each row sets one of the two troubles and leaves the other at -1, so that a failure points at a
// single cause.
struct TroubleCase {
    const char* name;
    const char* clip;
    int downloadFailsAt;
    int receiveErrorAfter;
    int pictures;
};

void PrintTo(const TroubleCase& c, std::ostream* out)
{
    *out << c.name;
}

class HardwareTrouble : public ::testing::TestWithParam<TroubleCase> {};

// Identity is judged by time alone here. Pictures lie 40 ms apart and the tolerance is 1 ms, so
// one lost or repeated picture moves all later times far out of range.
TEST_P(HardwareTrouble, SwitchesOnceAndLosesNoPicture)
{
    const TroubleCase& c = GetParam();
    Script script;
    script.downloadFailsAt = c.downloadFailsAt;
    script.receiveErrorAfter = c.receiveErrorAfter;
    const DecodeRun run = decodeWithFake(c.clip, script);
    EXPECT_EQ(run.fallbacks, 1);
    EXPECT_EQ(run.error, "");
    ASSERT_EQ(static_cast<int>(run.pictures.size()), c.pictures);
    for (int k = 0; k < c.pictures; ++k) {
        // Matroska keeps milliseconds.
        ASSERT_NEAR(run.pictures[k]->time, k / 25.0, 1e-3) << "picture " << k;
    }
}

// The 10-bit clip downloads as P010.
INSTANTIATE_TEST_SUITE_P(
    Table, HardwareTrouble,
    ::testing::Values(TroubleCase{"failed_download", "h264.mp4", 40, -1, 100},
                      TroubleCase{"receive_error", "h264.mp4", -1, 40, 100},
                      TroubleCase{"failed_p010_download", "hevc10.mkv", 20, -1, 50},
                      TroubleCase{"receive_error_in_p010", "hevc10.mkv", -1, 20, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// The hardware decoder does open in mode 2, but the switch comes before any picture is downloaded,
// which is why the script can stay empty. The picture that triggered the switch must still come
// out, from software.
TEST(HardwareFallback, ModeTwoFallsBackAtTheFirstHardwarePicture)
{
    auto log = std::make_shared<FakeHardwareLog>();
    const DecodeRun run = decodeWithFake("h264.mp4", Script{}, log, 2);
    EXPECT_EQ(log->hardwareOpens.load(), 1);
    EXPECT_EQ(log->downloads.load(), 0);
    EXPECT_EQ(run.fallbacks, 1);
    expectEveryPictureOnce(run, 100);
}

// Seeks served while the hardware fails: 0 = exact, 1 = key frame; the seek comes before
// start(), so the scripted packets are the first ones after it.
DecodeRun seekWithFake(double target, bool keyFrame, const Script& script)
{
    ScopedDecoderCalls calls(FakeD3d11va::factory(script, std::make_shared<FakeHardwareLog>()));
    auto decoder = openDecoder(decoderClip("h264.mp4"), 1);
    if (keyFrame)
        decoder->seekToKeyFrame(target);
    else
        decoder->seek(target);
    decoder->start();
    // Only the pictures and the fallback count are filled in; the descriptions and the error text
    // stay empty.
    DecodeRun run;
    run.pictures = pullAll(*decoder);
    run.fallbacks = decoder->hardwareFallbackCount();
    return run;
}

// At 25 pictures a second, 2.6 s is picture 65, so 65 to 99 remain, which is 35. Decoding has to
// begin at an earlier key frame, and the errors strike in that stretch. The software decoder that
// takes over must go on dropping what lies before the target.
TEST(HardwareFallback, ErrorsInAnExactSeeksPreRollQueueNothingBeforeTheTarget)
{
    Script script;
    for (int packet = 0; packet < 5; ++packet)
        script.sendErrors[packet] = AVERROR(EIO);
    const DecodeRun run = seekWithFake(2.6, false, script);
    EXPECT_EQ(run.fallbacks, 1);
    ASSERT_EQ(run.pictures.size(), 35u);
    for (std::size_t i = 0; i < run.pictures.size(); ++i)
        ASSERT_EQ(clipIndex(*run.pictures[i]), 65 + static_cast<int>(i));
}

// The key frame at or before 2.6 s is picture 50, at 2.0 s, which leaves 50 pictures. Swallowing
// from packet 0, alongside the five errors, makes the switch come before a first picture has been
// delivered; software must then begin at picture 50 and not at the requested time.
TEST(HardwareFallback, FallbackBeforeAKeyFrameSeeksFirstPictureKeepsTheKeyFrame)
{
    Script script;
    script.swallowFrom = 0;
    script.swallowUntil = 5;
    for (int packet = 0; packet < 5; ++packet)
        script.sendErrors[packet] = AVERROR(EIO);
    const DecodeRun run = seekWithFake(2.6, true, script);
    EXPECT_EQ(run.fallbacks, 1);
    ASSERT_EQ(run.pictures.size(), 50u);
    for (std::size_t i = 0; i < run.pictures.size(); ++i)
        ASSERT_EQ(clipIndex(*run.pictures[i]), 50 + static_cast<int>(i));
}

// A script that keeps the hardware decoder from opening at all.
struct SoftwareCase {
    const char* name;
    Script script;
};

void PrintTo(const SoftwareCase& c, std::ostream* out)
{
    *out << c.name;
}

class HardwareRefused : public ::testing::TestWithParam<SoftwareCase> {};

// Refusal before decoding begins is not a fallback: the count stays 0 and the first picture
// already carries the software name. The open count stays 0 even in the row where the open itself
// is tried and fails.
TEST_P(HardwareRefused, DecodesInSoftwareWithoutFallback)
{
    auto log = std::make_shared<FakeHardwareLog>();
    const DecodeRun run = decodeWithFake("h264.mp4", GetParam().script, log);
    EXPECT_EQ(log->hardwareOpens.load(), 0);
    EXPECT_EQ(log->downloads.load(), 0);
    EXPECT_EQ(run.fallbacks, 0);
    EXPECT_EQ(run.firstDescription, "h264");
    expectEveryPictureOnce(run, 100);
}

Script offering(Script::Offer offer)
{
    Script script;
    script.offer = offer;
    return script;
}

Script deviceFails()
{
    Script script;
    script.deviceFails = true;
    return script;
}

Script openFails()
{
    Script script;
    script.openFails = true;
    return script;
}

// The rows follow the order of setting up: no usable configuration offered, then no device, then a
// device whose decoder does not open.
INSTANTIATE_TEST_SUITE_P(Table, HardwareRefused,
                         ::testing::Values(SoftwareCase{"dxva2_only", offering(Script::Offer::Dxva2Only)},
                                           SoftwareCase{"no_configuration", offering(Script::Offer::Nothing)},
                                           SoftwareCase{"device_fails", deviceFails()},
                                           SoftwareCase{"open_fails_with_device", openFails()}),
                         [](const auto& info) { return std::string(info.param.name); });

// No ScopedDecoderCalls here, so the decoder makes its ordinary calls although mode 1 asks for
// hardware. The result depends on the machine: the expectations hold only where FFmpeg offers no
// D3D11 decoding.
TEST(HardwareFallback, ProductionCallsFindNoD3d11vaHere)
{
    auto decoder = openDecoder(decoderClip("h264.mp4"), 1);
    decoder->start();
    ASSERT_TRUE(waitFront(*decoder));
    EXPECT_EQ(decoder->description(), "h264");
    EXPECT_EQ(decoder->hardwareFallbackCount(), 0);
    auto av1 = openDecoder(decoderClip("av1.mkv"), 1);
    av1->start();
    ASSERT_TRUE(waitFront(*av1));
    EXPECT_EQ(av1->description(), "dav1d (libdav1d)");
}

}  // namespace
}  // namespace CorvelaneTest
