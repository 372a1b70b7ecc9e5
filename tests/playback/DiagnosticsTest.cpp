// The seek log and the watch over a playing file: open and first-picture lines, slow jumps,
// sound dropouts and late pictures, decoder trouble, the stall recovery and the once-per-file
// problem reasons. The diagnostics read a scripted clock, so seconds of watching pass at once;
// the playback itself runs in real time on the paced output.
#include "tests/playback/ControllerRig.h"

#include "media/decoder/DecoderCalls.h"
#include "platform/files/TestSeam.h"
#include "platform/text/Paths.h"
#include "tests/render/GermanNumbers.h"
#include "tests/support/Fifos.h"
#include "tests/support/Fixtures.h"

#include <QDateTime>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <thread>

namespace CorvelaneTest {
namespace {

using namespace std::chrono_literals;
using CorvelaneVideo::PlaybackController;
using TimePoint = PlaybackController::TimePoint;

using ::testing::ElementsAre;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

constexpr std::size_t timePrefix = 20;  // "YYYY-MM-DD HH:MM:SS" and the tab
// The late pictures beside them depend on the machine's load.
const std::string threeDropouts = "the playback stuttered: 3 sound dropouts, ";

// The event texts of a log file; each line's local time, tab and CR LF are checked here.
std::vector<std::string> readEvents(const std::filesystem::path& log)
{
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\t)");
    std::vector<std::string> events;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "the last line has no line feed";
        if (end == std::string::npos)
            end = text.size();
        const bool crLf = end > start && text[end - 1] == '\r';
        EXPECT_TRUE(crLf) << "a line ends in a bare line feed: " << text.substr(start, end - start);
        const std::string line = text.substr(start, end - start - (crLf ? 1 : 0));
        EXPECT_TRUE(line.size() >= timePrefix && std::regex_match(line.substr(0, timePrefix), stamp)) << line;
        events.push_back(line.size() >= timePrefix ? line.substr(timePrefix) : line);
        start = end + 1;
    }
    return events;
}

std::vector<std::string> fields(const std::string& event)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = event.find('\t', start);
        parts.push_back(event.substr(start, tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

// Packets whose time lies in [FROM, TO) milliseconds (the clips are Matroska, which counts in
// milliseconds) come back as damaged after the decoder took them: the pictures still come, only
// the decoder's error count grows, by one per packet.
class DamagedPackets : public CorvelaneVideo::DecoderCalls {
public:
    DamagedPackets(std::int64_t from, std::int64_t to) : from(from), to(to) {}

    int sendPacket(AVCodecContext* context, const AVPacket* packet) override
    {
        const int sent = DecoderCalls::sendPacket(context, packet);
        if (sent == 0 && packet && packet->pts >= from && packet->pts < to)
            return AVERROR_INVALIDDATA;
        return sent;
    }

private:
    std::int64_t from;
    std::int64_t to;
};

class DiagnosticsTest : public GermanNumbers {
protected:
    void SetUp() override
    {
        GermanNumbers::SetUp();
        platform::seam::resetFileSeam();
        rig.controller->diagnosticsClock = [this] { return now += step; };
    }

    void TearDown() override
    {
        CorvelaneVideo::setDecoderCallsFactory({});
        platform::seam::resetFileSeam();
    }

    void useLog() { rig.controller->seekLogPath = platform::pathToWide(log); }

    void damagePackets(std::int64_t fromMs, std::int64_t toMs)
    {
        CorvelaneVideo::setDecoderCallsFactory(
            [=] { return std::make_unique<DamagedPackets>(fromMs, toMs); });
    }

    std::vector<std::string> events(const std::string& prefix = std::string()) const
    {
        std::vector<std::string> found;
        for (std::string& e : readEvents(log))
            if (e.rfind(prefix, 0) == 0)
                found.push_back(std::move(e));
        return found;
    }

    // Then settles: a playing clock has been seen moving at the scripted time, so the next
    // advance is not taken for a stall.
    bool waitForEvents(const std::string& prefix, std::size_t count)
    {
        const bool found = rig.runUntil([&] { return events(prefix).size() >= count; }, 3000);
        settle();
        return found;
    }

    void advance(std::chrono::nanoseconds d) { now += d; }

    // Lets the tick run a few times at the current scripted time, for longer than one period of
    // the paced output (the playing clock moves once a period).
    void settle() { rig.run(int(40 * timingScale())); }

    std::uint64_t opens() const { return platform::seam::fileCallCounts().regularFileOpens; }

    TempDir dir;
    std::filesystem::path log = dir / "seek.log";
    TimePoint now = std::chrono::steady_clock::now();
    std::chrono::nanoseconds step{0};  // how far each reading of the clock moves it on
    ControllerRig rig;
};

class SeekLog : public DiagnosticsTest {};
class SlowJump : public DiagnosticsTest {};
class Stutter : public DiagnosticsTest {};
class DecoderTrouble : public DiagnosticsTest {};
class Stall : public DiagnosticsTest {};
class NoSeekLog : public DiagnosticsTest {};

TEST_F(SeekLog, OpenLinesInANonAsciiDataFolderCarryTheLocalTimeCallTimeAndPath)
{
    const std::filesystem::path folder = dir.path() / platform::pathFromUtf8("Données ü ß");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ASSERT_FALSE(ec);
    log = folder / "seek.log";
    useLog();
    step = 7ms;  // the scope reads the clock when open begins and when it returns
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_TRUE(rig.open("playback/vidéo ü.mkv")) << rig.openError;
    const std::filesystem::path missing = fixtureDir() / platform::pathFromUtf8("playback/fehlt ü.mkv");
    std::string error;
    EXPECT_FALSE(rig.controller->open(platform::pathToWide(missing), error));
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(events(), std::vector<std::string>({
                            "open file\tcall 7 ms\t" + platform::pathToUtf8(fixture("playback/vidéo ü.mkv")),
                            "open file\tcall 7 ms\t" + platform::pathToUtf8(missing),
                        }));
    std::ifstream in(log, std::ios::binary);
    std::string first;
    std::getline(in, first);
    const QDateTime stamped =
        QDateTime::fromString(QString::fromStdString(first.substr(0, timePrefix - 1)), "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(stamped.isValid()) << first;
    EXPECT_GE(stamped.secsTo(before), -1);
    EXPECT_LE(stamped.secsTo(before), 0);
    EXPECT_LE(stamped, after);
}

TEST_F(SeekLog, APathThatCannotBeUsedLosesItsLineQuietly)
{
    std::error_code ec;
    std::filesystem::create_directories(dir / "folder", ec);
    ASSERT_FALSE(ec);
    const std::wstring base = platform::pathToWide(dir.path());
    struct Case {
        std::wstring path;
        std::uint64_t opens;
    };
    const Case cases[] = {
        {base + L"/folder", 1},                                          // a folder, not a file
        {base + L"/missing/seek.log", 1},                                // its folder is gone
        {base + L"/bad" + std::wstring(1, wchar_t(0xD800)) + L".log", 0},  // no such name can be written
    };
    for (const Case& c : cases) {
        rig.controller->seekLogPath = c.path;
        const std::uint64_t before = opens();
        EXPECT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
        EXPECT_EQ(opens() - before, c.opens);
    }
    std::vector<std::string> names;
    for (auto it = std::filesystem::directory_iterator(dir.path(), ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        names.push_back(platform::pathToUtf8(it->path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"folder"});
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder", ec));
}

// The data folder is outside the program's control: a link at the log's name is not written
// through, and a FIFO there neither holds the GUI thread nor gets the lines.
TEST_F(SeekLog, ALinkOrAFifoInItsPlaceIsLeftAsItWas)
{
    const std::filesystem::path target = dir / "private.txt";
    writeText(target, "keep");
    std::filesystem::create_symlink(target, log);
    useLog();
    EXPECT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    EXPECT_TRUE(std::filesystem::is_symlink(log));
    const std::vector<std::uint8_t> kept = readBytes(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");

    std::filesystem::remove(log);
    FifoDrain fifo(log);
    EXPECT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    EXPECT_EQ(fifo.bytesWritten(), 0);
    EXPECT_EQ(std::filesystem::symlink_status(log).type(), std::filesystem::file_type::fifo);
}

TEST_F(SlowJump, OverFourSecondsTwiceOrOverEightOnceIsReportedOncePerFile)
{
    useLog();
    ASSERT_TRUE(rig.open("playback/avsync.mkv")) << rig.openError;
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sink.shown.empty(); }, 3000));
    auto jump = [&](double target, std::chrono::milliseconds late) {
        const std::size_t lines = events("seek to ").size();
        rig.controller->seek(target);
        advance(late);
        return waitForEvents("seek to ", lines + 1);
    };

    ASSERT_TRUE(jump(2.7, 5000ms));
    EXPECT_TRUE(rig.problems.empty());
    const std::vector<std::string> line = fields(events("seek to ").back());
    ASSERT_EQ(line.size(), 6u) << events("seek to ").back();
    EXPECT_EQ(line[0], "seek to 2 s");
    EXPECT_EQ(line[1], "call 0 ms");
    EXPECT_EQ(line[2], "first picture 5000 ms");
    EXPECT_EQ(line[3], rig.controller->decoderDescription());
    EXPECT_EQ(line[3], "h264");
    EXPECT_EQ(line[4], platform::pathToUtf8(fixture("playback/avsync.mkv")));
    EXPECT_NE(line[5].find("frames discarded"), std::string::npos) << line[5];

    ASSERT_TRUE(jump(5.2, 5000ms));
    EXPECT_EQ(rig.problems, std::vector<std::string>{"slow jump: the picture came 5000 ms after a jump"});
    ASSERT_TRUE(jump(1.0, 9000ms));
    EXPECT_EQ(rig.problems.size(), 1u);

    // A new file starts counting afresh: 8000 ms is the first slow one, 9000 ms is reported at once.
    ASSERT_TRUE(rig.open("playback/avsync.mkv")) << rig.openError;
    ASSERT_TRUE(jump(3.0, 8000ms));
    EXPECT_EQ(rig.problems.size(), 1u);
    ASSERT_TRUE(jump(4.0, 9000ms));
    ASSERT_EQ(rig.problems.size(), 2u);
    EXPECT_EQ(rig.problems[1], "slow jump: the picture came 9000 ms after a jump");
    EXPECT_EQ(events("seek to ").size(), 5u);
}

TEST_F(Stutter, DropoutsAreCountedOnceASecondButNotRightAfterASeek)
{
    useLog();
    platform::seam::setRemoteRoot(fixtureDir() / "playback");
    ASSERT_TRUE(rig.open("playback/keys60.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.3));

    rig.output->addUnderruns(2);
    settle();
    EXPECT_TRUE(events("sound underruns").empty());  // less than a second since the last check
    advance(1s);
    ASSERT_TRUE(waitForEvents("sound underruns", 1));
    const std::vector<std::string> first = fields(events("sound underruns").front());
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[1], "+2");
    EXPECT_TRUE(std::regex_match(first[2], std::regex(R"(at \d+ s)"))) << first[2];
    EXPECT_EQ(first[3], "network drive");

    // Seconds of checks open the file only for the lines they write (none, unless a loaded
    // machine made late pictures).
    const std::uint64_t opened = opens();
    const std::size_t written = events().size();
    for (int i = 0; i < 9; ++i) {
        advance(1s);
        settle();
    }
    EXPECT_EQ(opens() - opened, events().size() - written);
    EXPECT_EQ(events("sound underruns").size(), 1u);
    rig.output->addUnderruns(1);
    advance(1s);
    ASSERT_TRUE(waitForEvents("sound underruns", 2));
    EXPECT_EQ(fields(events("sound underruns")[1])[1], "+1");
    EXPECT_THAT(rig.problems, ElementsAre(StartsWith(threeDropouts)));

    // Within 4 s after a jump nothing is counted, not even later.
    rig.controller->seek(5.0);
    ASSERT_TRUE(rig.playUntil(5.1));
    rig.output->addUnderruns(4);
    for (int second = 1; second <= 4; ++second) {
        if (second == 3)
            rig.output->addUnderruns(1);
        advance(1s);
        settle();
    }
    EXPECT_EQ(events("sound underruns").size(), 2u);
    rig.output->addUnderruns(1);
    advance(1s);
    ASSERT_TRUE(waitForEvents("sound underruns", 3));
    EXPECT_EQ(fields(events("sound underruns")[2])[1], "+1");
    EXPECT_EQ(rig.problems.size(), 1u);
    EXPECT_EQ(opens(), events().size());  // one open per line
}

TEST_F(Stutter, CountsStartAfreshWithEachOutputStartAndEachFile)
{
    useLog();
    ASSERT_TRUE(rig.open("playback/twoaudio.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.2));
    rig.output->addUnderruns(2);
    advance(1s);
    ASSERT_TRUE(waitForEvents("sound underruns", 1));

    // A new audio track starts the output again, and its count from 0.
    ASSERT_TRUE(rig.controller->selectAudioStream(2));
    ASSERT_TRUE(rig.runUntil([&] { return !rig.audioStreams.empty(); }, 3000));
    rig.output->addUnderruns(1);
    advance(1s);
    ASSERT_TRUE(waitForEvents("sound underruns", 2));
    EXPECT_EQ(fields(events("sound underruns")[1])[1], "+1");
    EXPECT_THAT(rig.problems, ElementsAre(StartsWith(threeDropouts)));

    // The next file's dropouts are its own, and so is its report.
    ASSERT_TRUE(rig.open("playback/twoaudio.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.2));
    rig.output->addUnderruns(2);
    advance(1s);
    ASSERT_TRUE(waitForEvents("sound underruns", 3));
    EXPECT_EQ(fields(events("sound underruns")[2])[1], "+2");
    EXPECT_EQ(rig.problems.size(), 1u);
    rig.output->addUnderruns(1);
    advance(1s);
    ASSERT_TRUE(waitForEvents("sound underruns", 4));
    ASSERT_EQ(rig.problems.size(), 2u);
    EXPECT_THAT(rig.problems[1], StartsWith(threeDropouts));
}

TEST_F(Stutter, GuiStallsOf120MsLogNothingAnd400MsOneLatePicturesLine)
{
    useLog();
    ASSERT_TRUE(rig.open("playback/keys60.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.3));
    // Pictures that a slow start (a sanitizer build) left late are taken out as a jump's are.
    rig.controller->seek(0.5);
    ASSERT_TRUE(rig.playUntil(1.5));
    for (int i = 0; i < 4; ++i) {
        advance(1s);
        settle();
    }

    // The GUI thread stands; the sound plays on, so the pictures due meanwhile are late.
    const std::int64_t beforeShortStall = rig.controller->picturesDropped;
    std::this_thread::sleep_for(120ms);
    settle();
    const std::int64_t afterShortStall = rig.controller->picturesDropped;
    advance(1s);
    settle();
    EXPECT_TRUE(events("pictures late").empty()) << afterShortStall - beforeShortStall << " late";
    EXPECT_GT(afterShortStall, beforeShortStall);

    std::this_thread::sleep_for(400ms);
    settle();
    const std::int64_t afterLongStall = rig.controller->picturesDropped;
    advance(1s);
    ASSERT_TRUE(waitForEvents("pictures late", 1));
    advance(1s);
    settle();
    const std::vector<std::string> lines = events("pictures late");
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string> line = fields(lines[0]);
    ASSERT_EQ(line.size(), 5u);
    // The short stall's pictures come with the long one's.
    const std::int64_t counted = std::stoll(line[1].substr(1));
    EXPECT_EQ(line[1], "+" + std::to_string(counted));
    EXPECT_GE(counted, afterLongStall - beforeShortStall);
    EXPECT_LE(counted, rig.controller->picturesDropped);
    EXPECT_TRUE(std::regex_match(line[2], std::regex(R"(at \d+ s)"))) << line[2];
    EXPECT_EQ(line[3], "local drive");
    EXPECT_EQ(line[4], "h264");

    // Four more stay pending; with a fifth they make the next line.
    rig.controller->picturesDropped += 4;
    advance(1s);
    settle();
    EXPECT_EQ(events("pictures late").size(), 1u);
    rig.controller->picturesDropped += 1;
    advance(1s);
    ASSERT_TRUE(waitForEvents("pictures late", 2));
    EXPECT_EQ(fields(events("pictures late")[1])[1], "+5");
}

TEST_F(DecoderTrouble, CountsAreLoggedWhenTheyChangeAndReportedOnce)
{
    useLog();
    damagePackets(4000, 5000);
    ASSERT_TRUE(rig.open("playback/avsync.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.2));
    rig.controller->seek(4.0);
    ASSERT_TRUE(rig.playUntil(5.1));
    EXPECT_TRUE(events("decoder").empty());
    advance(1s);
    ASSERT_TRUE(waitForEvents("decoder", 1));
    advance(1s);
    settle();
    const std::vector<std::string> lines = events("decoder");
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string> line = fields(lines[0]);
    ASSERT_EQ(line.size(), 6u) << lines[0];
    EXPECT_EQ(line[0], "decoder");
    EXPECT_EQ(line[1], "at 5 s");
    EXPECT_EQ(line[2], "h264");
    EXPECT_EQ(line[3], "hardware fallbacks 0");
    EXPECT_EQ(line[4], "damaged packets/frames 25");
    EXPECT_TRUE(std::regex_match(line[5], std::regex(R"(pictures dropped \d+)"))) << line[5];
    EXPECT_EQ(rig.problems, std::vector<std::string>{"decoder trouble: 25 damaged pictures, 0 hardware fallbacks"});
}

TEST_F(Stall, ThreeActionsAtLeastOneAndAHalfSecondsApartThenNothingUntilTheClockMoves)
{
    useLog();
    ASSERT_TRUE(rig.open("playback/keys60.mkv")) << rig.openError;
    rig.controller->seek(12.5);
    rig.output->setStalled(true);  // the output plays but takes nothing: the clock stands
    rig.controller->play();
    ASSERT_TRUE(rig.runUntil([&] { return events("seek to ").size() == 1; }, 3000));
    settle();
    advance(1499ms);
    settle();
    EXPECT_TRUE(events("clock stands at ").empty());
    advance(1ms);
    ASSERT_TRUE(waitForEvents("clock stands at ", 1));
    EXPECT_EQ(events("clock stands at ").front(),
              "clock stands at 12.500000 s\tsound state 2\tengine frame 600000\tanchor frame 600000\taction 1");
    EXPECT_EQ(rig.problems, std::vector<std::string>{"the playback stood still"});

    // While it still stands, the rebuilt output takes nothing either.
    std::vector<TimePoint> actions{now};
    for (int i = 0; i < 2000 && actions.size() < 3; ++i) {
        advance(50ms);
        rig.run(5);
        if (events("clock stands at ").size() > actions.size())
            actions.push_back(now);
    }
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_GE(actions[1] - actions[0], 1500ms);
    EXPECT_GE(actions[2] - actions[1], 1500ms);
    for (int i = 0; i < 5; ++i) {
        advance(1600ms);
        settle();
    }
    std::vector<std::string> stands = events("clock stands at ");
    ASSERT_EQ(stands.size(), 3u);
    EXPECT_EQ(fields(stands[1]).back(), "action 2");
    EXPECT_EQ(fields(stands[2]).back(), "action 3");
    EXPECT_EQ(fields(stands[2]).front(), "clock stands at 12.500000 s");
    // Each action rebuilt the output with a seek to the same place.
    EXPECT_EQ(events("seek to 12 s\t").size(), 4u);

    // Once the clock has moved, a new stall starts again at action 1; the reason stays offered once.
    rig.output->setStalled(false);
    ASSERT_TRUE(rig.playUntil(12.7));
    rig.output->setStalled(true);
    for (int i = 0; i < 2000 && events("clock stands at ").size() < 4; ++i) {
        advance(50ms);
        rig.run(5);
    }
    stands = events("clock stands at ");
    ASSERT_EQ(stands.size(), 4u);
    EXPECT_EQ(fields(stands[3]).back(), "action 1");
    EXPECT_EQ(rig.problems.size(), 1u);
    EXPECT_TRUE(rig.errors.empty());
}

// The moments the watch must read right: a resume after a pause, a change of speed, a jump of
// the A-B repeat and the reopening in place of a decoder switch. The device stands from before
// each (it takes nothing, the stream stays Playing), and each moment takes two seconds of the
// watch's time; after it the clock stands where the watch last saw it (but after the jump).
// Only a standstill of one and a half seconds of playback since the moment is one.
struct StallMoment {
    const char* name;
    std::function<void(PlaybackController&)> act;
};

void PrintTo(const StallMoment& m, std::ostream* out)
{
    *out << m.name;
}

class StallMoments : public DiagnosticsTest, public ::testing::WithParamInterface<StallMoment> {};

TEST_P(StallMoments, CountOnlyThePlaybackSinceTheMoment)
{
    useLog();
    ASSERT_TRUE(rig.open("playback/avsync.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.5));
    rig.output->setStalled(true);
    settle();
    EXPECT_TRUE(events("clock stands at ").empty());

    GetParam().act(*rig.controller);
    advance(2s);
    ASSERT_TRUE(rig.runUntil([&] { return rig.controller->state == PlaybackController::Playing; }, 3000));
    // Long enough for the sound to be back after a seek; the watch's time stands meanwhile.
    rig.run(int(400 * timingScale()));
    EXPECT_TRUE(events("clock stands at ").empty()) << events("clock stands at ").front();
    EXPECT_TRUE(rig.problems.empty());

    advance(1500ms);
    ASSERT_TRUE(waitForEvents("clock stands at ", 1));
    EXPECT_EQ(fields(events("clock stands at ").front()).back(), "action 1");
    EXPECT_EQ(rig.problems, std::vector<std::string>{"the playback stood still"});
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StallMoments,
    ::testing::Values(StallMoment{"ResumeAfterAPause",
                                  [](PlaybackController& c) {
                                      c.pause();
                                      QTimer::singleShot(100, &c, [&c] { c.play(); });
                                  }},
                      StallMoment{"SpeedChange", [](PlaybackController& c) { c.setSpeed(4.0); }},
                      StallMoment{"LoopJump",
                                  [](PlaybackController& c) {
                                      c.repeatStart = 0.2;
                                      c.repeatEnd = c.position();
                                  }},
                      StallMoment{"DecoderSwitch", [](PlaybackController& c) { c.setHardwareDecoding(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stall, APausedEngineUnderAPlayingControllerIsResumedWithoutALine)
{
    useLog();
    ASSERT_TRUE(rig.open("playback/avsync.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.3));
    rig.output->pause();
    ASSERT_TRUE(rig.playUntil(1.0));  // the scripted clock stands: no stall action did this
    EXPECT_EQ(rig.output->startCalls(), 1);
    EXPECT_EQ(events().size(), 1u);  // the open line only
    EXPECT_TRUE(rig.problems.empty());
    EXPECT_TRUE(rig.errors.empty());
}

TEST_F(NoSeekLog, NoFileAndNoSlowJumpButTheOtherReasonsAreOffered)
{
    damagePackets(12000, 13000);
    ASSERT_TRUE(rig.open("playback/keys60.mkv")) << rig.openError;
    rig.controller->seek(12.5);
    advance(9000ms);
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sink.shown.empty(); }, 3000));
    rig.run(100);
    EXPECT_TRUE(rig.problems.empty());

    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(13.1));
    rig.output->addUnderruns(3);
    advance(1s);
    ASSERT_TRUE(rig.runUntil([&] { return rig.problems.size() >= 2; }, 3000));
    rig.output->setStalled(true);
    for (int i = 0; i < 200 && rig.problems.size() < 3; ++i) {
        advance(500ms);
        rig.run(10);
    }
    EXPECT_THAT(rig.problems, UnorderedElementsAre("decoder trouble: 25 damaged pictures, 0 hardware fallbacks",
                                                   "the playback stood still", StartsWith(threeDropouts)));
    EXPECT_EQ(opens(), 0u);
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path(), ec));
}

}  // namespace
}  // namespace CorvelaneTest
