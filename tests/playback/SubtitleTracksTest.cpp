// The subtitle side of the controller: files beside the video, the default track by language,
// the file limits and errors, embedded tracks loaded in the background around the position, and
// the merge of their parts.
#include "playback/subtitles/Language.h"
#include "playback/subtitles/SubtitleFiles.h"
#include "playback/subtitles/SubtitleMerge.h"
#include "playback/subtitles/TestSeam.h"
#include "platform/text/Paths.h"
#include "tests/playback/ControllerRig.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace CorvelaneTest {
namespace {

using CorvelaneVideo::SubtitleCue;
using CorvelaneVideo::SubtitleTrackData;
using CorvelaneVideo::SubtitleTrackInfo;

// Both texts hold one cue from 0.5 to 1.5 s, so a test can tell that a file was parsed by counting
// a single cue.
const std::string srtText = "1\n00:00:00,500 --> 00:00:01,500\nHello\n";
const std::string assText =
    "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
    "Dialogue: 0,0:00:00.50,0:00:01.50,Default,Hello\n";

// Keeps the order of the tracks, so one comparison checks both which tracks exist and how they are
// sorted.
std::vector<std::string> titles(const std::vector<SubtitleTrackInfo>& tracks)
{
    std::vector<std::string> out;
    for (const SubtitleTrackInfo& t : tracks)
        out.push_back(t.title);
    return out;
}

// Returns a pointer into the given vector, or null if no title matches. The vector must outlive
// the pointer, so don't pass a temporary.
const SubtitleTrackInfo* trackTitled(const std::vector<SubtitleTrackInfo>& tracks, const std::string& title)
{
    const auto it = std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t.title == title; });
    return it == tracks.end() ? nullptr : &*it;
}

// A folder holding a copy of a short clip as Film.mkv.
struct FilmFolder {
    FilmFolder()
    {
        // The copy lets each test put files beside the video without touching the shared fixture
        // folder. The member dir is ready here although it is declared last, because members are
        // built before the constructor body runs.
        std::filesystem::copy_file(fixture("playback/avsync4.mkv"), dir / "Film.mkv");
    }
    std::wstring film() const { return platform::pathToWide(dir / "Film.mkv"); }
    TempDir dir;
};

// --- Languages ---

TEST(SubtitleLanguage, EveryFormNormalisesToTheThreeLetterCode)
{
    // Codes such as ger, fre and chi must meet their other forms deu, fra and zho, or a file tag
    // and a preference for the same language would not match. What the table does not know is only
    // lowered: pt stays pt and Klingon becomes klingon.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ger", "deu"}, {"GER", "deu"}, {"de", "deu"}, {"german", "deu"}, {"Deu", "deu"},
        {"en", "eng"}, {"English", "eng"}, {"fre", "fra"}, {"chi", "zho"}, {"ja", "jpn"},
        {"pt", "pt"}, {"", ""}, {"Klingon", "klingon"},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(CorvelaneVideo::normalizeLanguage(text), code) << text;
}

// The second argument must already be in lower case. In the last check the text becomes "forced",
// which does not contain "FORCED".
TEST(SubtitleLanguage, ContainsNoCaseLowersOnlyTheText)
{
    EXPECT_TRUE(CorvelaneVideo::containsNoCase("English (FULL)", "full"));
    EXPECT_TRUE(CorvelaneVideo::containsNoCase("anything", ""));
    EXPECT_FALSE(CorvelaneVideo::containsNoCase("Forced", "FORCED"));
}

// --- Files beside the video ---

TEST(SubtitleFiles, OnlyFilesOfTheVideosStemAreCandidatesInUtf16Order)
{
    FilmFolder folder;
    // Film2.srt and Filmé.srt start like the video but have no dot after its stem, and Film.txt
    // has the wrong extension. Where the file system ignores letter case, film.srt names the same
    // file as Film.srt; elsewhere it is a separate file that must not match. The expected list
    // holds in both cases.
    for (const char* name : {"Film.srt", "Film.en.srt", "Film.English.ass", "Film2.srt", "film.srt", "Film.txt",
                             "Film.IDX", "Filmé.srt"})
        writeText(folder.dir / name, srtText);
    // The name fits, but a folder is not a subtitle file and must be left out.
    std::filesystem::create_directory(folder.dir / "Film.folder.srt");

    std::vector<std::string> found;
    for (const auto& path : CorvelaneVideo::subtitleFilesBeside(folder.dir / "Film.mkv"))
        found.push_back(platform::pathToUtf8(path.filename()));
    // Code unit order puts capitals before small letters: after "Film." come E, I, e and s.
    EXPECT_EQ(found, (std::vector<std::string>{"Film.English.ass", "Film.IDX", "Film.en.srt", "Film.srt"}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(CorvelaneVideo::subtitleFilesBeside(folder.dir / "missing" / "Film.mkv").empty());
}

// The extension goes first, then the last dot of what remains decides. Film.srt leaves "Film",
// which has no dot and so no language. The part is returned as written; English is not turned into
// a code here.
TEST(SubtitleFiles, LanguageIsThePartOfTheStemAfterItsLastDot)
{
    EXPECT_EQ(CorvelaneVideo::subtitleFileLanguage("Film.en.srt"), "en");
    EXPECT_EQ(CorvelaneVideo::subtitleFileLanguage("My.Film.English.ass"), "English");
    EXPECT_EQ(CorvelaneVideo::subtitleFileLanguage("Film.srt"), "");
}

TEST(SubtitleFiles, SixtyFourMebibytesAreReadOneByteMoreIsRefused)
{
    TempDir dir;
    std::string error;
    std::vector<char> bytes;
    const auto limit = CorvelaneVideo::maxSubtitleFileBytes;
    { std::ofstream(dir / "limit.srt"); }
    // The stream above is closed by its own scope before the resize. Growing the empty file sets
    // its length without the test having to write 64 MiB itself.
    std::filesystem::resize_file(dir / "limit.srt", limit);
    ASSERT_TRUE(CorvelaneVideo::readSubtitleFile(dir / "limit.srt", bytes, error)) << error;
    EXPECT_EQ(bytes.size(), limit);

    // The limit itself is still allowed, so a single byte decides between success and refusal.
    std::filesystem::resize_file(dir / "limit.srt", limit + 1);
    EXPECT_FALSE(CorvelaneVideo::readSubtitleFile(dir / "limit.srt", bytes, error));
    EXPECT_EQ(error, "The file is too large for subtitles.");

    EXPECT_FALSE(CorvelaneVideo::readSubtitleFile(dir / "gone.srt", bytes, error));
    EXPECT_EQ(error, "The subtitle file cannot be opened.");
}

// --- Tracks in the controller ---

TEST(SubtitleTracks, FilesBesideTheVideoLoadInOrderAndTheFirstIsChosen)
{
    FilmFolder folder;
    writeText(folder.dir / "Film.srt", srtText);
    writeText(folder.dir / "Film.en.srt", srtText);
    writeText(folder.dir / "Film.English.ass", assText);
    writeText(folder.dir / "Film2.srt", srtText);
    writeText(folder.dir / "film.srt", srtText);

    ControllerRig rig;
    ASSERT_TRUE(rig.controller->open(folder.film(), rig.openError)) << rig.openError;
    const auto tracks = rig.controller->subtitleTracks();
    // The order is that of the files on disk, and without a preferred language the first one is
    // chosen.
    EXPECT_EQ(titles(tracks), (std::vector<std::string>{"Film.English.ass", "Film.en.srt", "Film.srt"}));
    ASSERT_EQ(tracks.size(), 3u);
    // Tracks from files are numbered from 1000 in list order, which keeps them apart from embedded
    // tracks such as id 1 in the tests below.
    EXPECT_EQ(tracks[0].id, 1000);
    EXPECT_EQ(tracks[1].id, 1001);
    EXPECT_EQ(tracks[2].id, 1002);
    EXPECT_EQ(rig.controller->selectedSubtitleTrack, 1000);
    EXPECT_EQ(tracks[0].codec, "ass");
    EXPECT_EQ(tracks[1].language, "en");
    EXPECT_EQ(tracks[2].language, "");
    EXPECT_TRUE(tracks[0].external && tracks[0].usable && !tracks[0].forced);
    EXPECT_EQ(platform::pathFromUtf16(tracks[1].path), folder.dir / "Film.en.srt");
    // Choosing a track while opening must also hand its cues to the sink, not only set the
    // selected id.
    ASSERT_TRUE(rig.sink.track);
    EXPECT_EQ(rig.sink.track->cues.size(), 1u);
    EXPECT_GE(rig.subtitlesChanged, 1);
}

TEST(SubtitleTracks, UpperCaseIdxIsReadAsTextNotAsVobSub)
{
    FilmFolder folder;
    // Only a small-letter idx extension leads to the VobSub reader, as broken.idx shows further
    // down. In capitals the file is parsed by its text, and the codec repeats the extension as it
    // is written.
    writeText(folder.dir / "Film.IDX", srtText);
    ControllerRig rig;
    ASSERT_TRUE(rig.controller->open(folder.film(), rig.openError));
    const auto tracks = rig.controller->subtitleTracks();
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].codec, "IDX");
    EXPECT_EQ(rig.controller->selectedSubtitleTrack, 1000);
}

struct LanguageCase {
    const char* clip;
    const char* preferred;
    const char* chosenTitle;  // null: none
};

// Found by gtest when a case fails, so the message names the clip and the preference instead of
// raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.clip << " preferring \"" << c.preferred << "\"";
}

class SubtitleLanguageRule : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(SubtitleLanguageRule, ChoosesTheTrackByPreferenceAndSound)
{
    const LanguageCase c = GetParam();
    ControllerRig rig;
    // Has to be set before the clip is opened, because the default track is chosen during opening.
    rig.controller->preferredSubtitleLanguage = c.preferred;
    ASSERT_TRUE(rig.open(c.clip)) << rig.openError;
    const auto tracks = rig.controller->subtitleTracks();
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_TRUE(tracks[2].forced);  // by its title
    if (!c.chosenTitle) {
        EXPECT_EQ(rig.controller->selectedSubtitleTrack, -1);
        return;
    }
    const SubtitleTrackInfo* chosen = trackTitled(tracks, c.chosenTitle);
    // Stops here if the title is missing, since the next line reads through the pointer.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(rig.controller->selectedSubtitleTrack, chosen->id);
}

// The pair eng and en must act alike, and so must a written name like german, which shows that the
// preference is normalised before it is compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleLanguageRule,
    ::testing::Values(
        // English sound with English preferred: only the forced track, for the foreign parts.
        LanguageCase{"playback/languages-eng.mkv", "eng", "Signs (Forced)"},
        LanguageCase{"playback/languages-eng.mkv", "en", "Signs (Forced)"},
        // German sound: the full English track beats the earlier plain one.
        LanguageCase{"playback/languages-ger.mkv", "eng", "English (Full)"},
        LanguageCase{"playback/languages-eng.mkv", "german", "Deutsch"},
        // No preference, or nothing in it: the stream marked default.
        LanguageCase{"playback/languages-ger.mkv", "", "Deutsch"},
        LanguageCase{"playback/languages-ger.mkv", "fra", "Deutsch"}));

TEST(SubtitleTracks, AddingFilesAndTheirErrors)
{
    FilmFolder folder;
    TempDir other;
    writeText(other / "extra.srt", srtText);
    writeText(other / "empty.srt", "no cues in here\n");
    writeText(other / "broken.idx", "not an index\n");
    { std::ofstream(other / "huge.srt"); }
    std::filesystem::resize_file(other / "huge.srt", CorvelaneVideo::maxSubtitleFileBytes + 1);

    ControllerRig rig;
    std::string error;
    // Without an open video there is nothing to attach a track to, so adding fails with its own
    // message and the id 1000 does not exist yet.
    EXPECT_FALSE(rig.controller->addSubtitleFile(platform::pathToWide(other / "extra.srt"), error));
    EXPECT_EQ(error, "Open a video first.");
    EXPECT_FALSE(rig.controller->selectSubtitleTrack(1000));

    ASSERT_TRUE(rig.controller->open(folder.film(), rig.openError));
    // Each file fails at a different step: no cues after parsing, a bad VobSub index, the size
    // limit, and a file that is not there. The messages must stay distinct, as they are the only
    // way to tell these apart.
    const std::vector<std::pair<std::string, std::string>> failures{
        {"empty.srt", "This file has no subtitles."},
        {"broken.idx", "The VobSub index could not be opened."},
        {"huge.srt", "The file is too large for subtitles."},
        {"gone.srt", "The subtitle file cannot be opened."},
    };
    for (const auto& [name, text] : failures) {
        EXPECT_FALSE(rig.controller->addSubtitleFile(platform::pathToWide(other / name), error)) << name;
        EXPECT_EQ(error, text) << name;
    }
    // A failed file must leave no half-made track in the list.
    EXPECT_TRUE(rig.controller->subtitleTracks().empty());

    ASSERT_TRUE(rig.controller->addSubtitleFile(platform::pathToWide(other / "extra.srt"), error)) << error;
    // The string still held the last failure from the loop, so success has to clear it.
    EXPECT_TRUE(error.empty());
    // The new track is selected at once and gets id 1000, so the failed attempts used up no
    // numbers.
    EXPECT_EQ(rig.controller->selectedSubtitleTrack, 1000);
    // Subtitles are turned off so that the selection below can only come from adding the file
    // again.
    ASSERT_TRUE(rig.controller->selectSubtitleTrack(-1));
    // The same file through another form of its path is the same track.
    const std::filesystem::path roundabout = other.path() / "." / "sub" / ".." / "extra.srt";
    // Some systems walk a path step by step on disk, and there sub/.. works only if sub exists.
    std::filesystem::create_directory(other / "sub");
    ASSERT_TRUE(rig.controller->addSubtitleFile(platform::pathToWide(roundabout), error)) << error;
    // A known file is not added twice, but it is selected again.
    EXPECT_EQ(rig.controller->subtitleTracks().size(), 1u);
    EXPECT_EQ(rig.controller->selectedSubtitleTrack, 1000);

    const int changes = rig.subtitlesChanged;
    // An unknown id is refused without a change notice, so listeners are not woken for nothing.
    EXPECT_FALSE(rig.controller->selectSubtitleTrack(1234));
    EXPECT_EQ(rig.subtitlesChanged, changes);
}

TEST(SubtitleTracks, DelayIsClampedToAnHour)
{
    FilmFolder folder;
    ControllerRig rig;
    ASSERT_TRUE(rig.controller->open(folder.film(), rig.openError));
    rig.controller->setSubtitleDelay(5000.0);
    EXPECT_EQ(rig.controller->subtitleDelay, 3600.0);
    rig.controller->setSubtitleDelay(-5000.0);
    EXPECT_EQ(rig.controller->subtitleDelay, -3600.0);
    // NaN is ignored and the last delay stays. A plain clamp would let it through, because every
    // comparison with NaN is false.
    rig.controller->setSubtitleDelay(std::nan(""));
    EXPECT_EQ(rig.controller->subtitleDelay, -3600.0);
}

// A paused exact seek holds the clock at the target and shows the first picture at or after it
// (25 pictures/s here: 2.04 for 2.01). The cues drawn are those of that picture.
struct PausedSeekCue {
    const char* name;
    // In seconds. Taken together with the cue times, it decides whether the clock and the shown
    // picture would disagree about the cue.
    double target;
    const char* times;  // the cue's SRT time line
    bool drawn;
};

void PrintTo(const PausedSeekCue& c, std::ostream* out)
{
    *out << c.name;
}

class PausedSeekCues : public ::testing::TestWithParam<PausedSeekCue> {};

TEST_P(PausedSeekCues, AreThoseOfTheShownPicture)
{
    const PausedSeekCue& c = GetParam();
    FilmFolder folder;
    writeText(folder.dir / "cue.srt", std::string("1\n") + c.times + "\nAt the picture\n");
    ControllerRig rig;
    ASSERT_TRUE(rig.controller->open(folder.film(), rig.openError)) << rig.openError;
    // The first picture must be there before the seek, or it could be taken for the result of the
    // seek.
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sink.shown.empty(); }, 3000));
    std::string error;
    ASSERT_TRUE(rig.controller->addSubtitleFile(platform::pathToWide(folder.dir / "cue.srt"), error)) << error;
    rig.controller->seekMode = 1;
    // The new picture is recognised by a growing count, not by its time.
    const std::size_t before = rig.sink.shown.size();
    rig.controller->seek(c.target);
    ASSERT_TRUE(rig.runUntil([&] { return rig.sink.shown.size() > before; }, 3000));
    // Gives the controller time to ask for subtitles again after the new picture has arrived.
    rig.run(60);
    // The clock stays at the target even though the picture is later, which is what makes the two
    // times differ.
    ASSERT_NEAR(rig.controller->position(), c.target, 1e-6);
    const double picture = rig.sink.shown.back().time;
    EXPECT_GE(picture, c.target);
    // At 25 pictures a second they lie 0.04 s apart, so the first one at or after the target is
    // less than that away: for 2.01 it is 2.04, below 2.05.
    EXPECT_LT(picture, c.target + 0.04);
    ASSERT_TRUE(rig.sink.track);
    ASSERT_EQ(rig.sink.track->cues.size(), 1u);
    const SubtitleCue& cue = rig.sink.track->cues.front();
    ASSERT_FALSE(rig.sink.subtitleTimes.empty());
    const double t = rig.sink.subtitleTimes.back();
    // A cue counts from its start up to but not including its end. With the target 2.01 and a cue
    // starting at 2.02, the picture time 2.04 draws it, while the clock time 2.01 would not.
    EXPECT_EQ(cue.start <= t && t < cue.end, c.drawn) << "subtitle time " << t << ", picture " << picture;
}

// The second and fourth cases tell the picture from the clock, as each time gives the opposite
// answer there. The lambda turns the names into test names, so they may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PausedSeekCues,
    ::testing::Values(PausedSeekCue{"StartsAtTheTarget", 2.0, "00:00:02,000 --> 00:00:03,000", true},
                      PausedSeekCue{"StartsBetweenTheTargetAndThePicture", 2.01, "00:00:02,020 --> 00:00:03,000", true},
                      PausedSeekCue{"StartsAfterThePicture", 2.01, "00:00:02,060 --> 00:00:03,000", false},
                      PausedSeekCue{"EndsBeforeThePicture", 2.01, "00:00:01,000 --> 00:00:02,020", false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Embedded tracks ---

// Loads paced so that a load of the 120 s clip takes about SECONDS, and every load started noted.
struct PacedLoads {
    // Sets hooks shared by the whole program, so only one of these should live at a time. The rate
    // is the file size divided by the wanted seconds: with 6.0, a sixth of the file is read per
    // second. Declare it before the rig, so that the rig is destroyed first and no load can report
    // to a dead object.
    explicit PacedLoads(double seconds)
    {
        const double bytes = static_cast<double>(std::filesystem::file_size(fixture("subtitles/long.mkv")));
        CorvelaneVideo::setSubtitleLoadBudgetForTests(CorvelaneVideo::ExtractBudget{0, 0.0, bytes / seconds, 30.0});
        CorvelaneVideo::setSubtitleLoadObserverForTests(
            [this](std::int32_t, double position) { started.push_back(position); });
    }
    ~PacedLoads()
    {
        // Both hooks must be taken back, or later tests would load slowly and call into a
        // destroyed vector.
        CorvelaneVideo::setSubtitleLoadBudgetForTests(std::nullopt);
        CorvelaneVideo::setSubtitleLoadObserverForTests(nullptr);
    }
    // Start positions in seconds, in the order the loads began.
    std::vector<double> started;
};

// Matches parts of the text, so "Cue 3" is also found in "Cue 31". A null track simply has no cue,
// which lets callers poll before the first part arrives.
bool hasCue(const SubtitleTrackData* track, const std::string& text)
{
    return track && std::any_of(track->cues.begin(), track->cues.end(), [&](const SubtitleCue& c) {
               return c.text.find(text) != std::string::npos;
           });
}

TEST(EmbeddedSubtitles, TrackIsShownAtClockMinusDelay)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("subtitles/long.mkv")) << rig.openError;
    ASSERT_EQ(rig.controller->subtitleTracks().size(), 1u);
    ASSERT_TRUE(rig.controller->selectSubtitleTrack(1));
    // Waits for a cue near the end of the clip, so that loading no longer interferes with the
    // times measured below.
    ASSERT_TRUE(rig.runUntil([&] { return hasCue(rig.sink.track.get(), "Cue 119"); }, 5000));
    rig.controller->setSubtitleDelay(2.0);
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.5));
    // Times noted before the delay took effect would blur the result, so only those of the next
    // 100 ms count.
    rig.sink.subtitleTimes.clear();
    rig.run(100);
    ASSERT_FALSE(rig.sink.subtitleTimes.empty());
    // A positive delay shows cues later: at position 0.6 the cues of -1.4 are asked for, so
    // negative times are normal here.
    EXPECT_NEAR(rig.sink.subtitleTimes.back(), rig.controller->position() - 2.0, 0.05 * timingScale());
}

TEST(EmbeddedSubtitles, FarSeekStartsANewLoadNearOneDoesNot)
{
    PacedLoads loads(6.0);
    ControllerRig rig;
    ASSERT_TRUE(rig.open("subtitles/long.mkv")) << rig.openError;
    ASSERT_TRUE(rig.controller->selectSubtitleTrack(1));
    // Read straight after the call, so a load has to be reported while it is being started and not
    // later from the background.
    ASSERT_EQ(loads.started, (std::vector<double>{0.0}));
    // The first part of the load covers the first seconds.
    ASSERT_TRUE(rig.runUntil([&] { return hasCue(rig.sink.track.get(), "Cue 3"); }, 3000));
    // Makes sure the load is still unfinished. Had it read everything, the far seek below would
    // need no new one.
    ASSERT_FALSE(hasCue(rig.sink.track.get(), "Cue 119"));
    rig.controller->seek(2.0);
    // The position 2.0 lies within what was already read, so the running load goes on.
    EXPECT_EQ(loads.started.size(), 1u);
    rig.controller->seek(30.0);
    ASSERT_EQ(loads.started.size(), 2u);
    // The new load begins at the position sought, not where the old one had got to.
    EXPECT_EQ(loads.started.back(), 30.0);
    // The new load reaches 30 s; the cues read before stay.
    ASSERT_TRUE(rig.runUntil([&] { return hasCue(rig.sink.track.get(), "Cue 31"); }, 4000));
    EXPECT_TRUE(hasCue(rig.sink.track.get(), "Cue 0"));
}

TEST(EmbeddedSubtitles, OpeningAnotherFileCancelsTheLoadAtOnce)
{
    // At 20 s the load is surely still running when the file is closed after its first part.
    PacedLoads loads(20.0);
    ControllerRig rig;
    ASSERT_TRUE(rig.open("subtitles/long.mkv")) << rig.openError;
    ASSERT_TRUE(rig.controller->selectSubtitleTrack(1));
    ASSERT_TRUE(rig.runUntil([&] { return rig.sink.track != nullptr; }, 3000));

    const auto began = std::chrono::steady_clock::now();
    rig.controller->close();
    const double closeMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    // Far below the load time, so the limit is broken if closing waits for the load to finish.
    EXPECT_LT(closeMs, 50.0 * timingScale() + schedulingAllowanceMs());

    // With no video open even -1 is refused, although it is a valid choice while one is open.
    ASSERT_TRUE(rig.controller->selectSubtitleTrack(-1) == false);
    ASSERT_TRUE(rig.open("subtitles/long.mkv"));
    ASSERT_TRUE(rig.controller->selectSubtitleTrack(1));
    // This time the next file is opened without closing first, so opening has to cancel the load
    // by itself.
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    EXPECT_EQ(rig.sink.track, nullptr);
    // The count also catches a late part that sets a track and is then cleared again, which the
    // pointer alone would miss.
    const int calls = rig.sink.trackCalls;
    rig.run(600);  // anything still queued from the old loads must be dropped
    EXPECT_EQ(rig.sink.trackCalls, calls);
    EXPECT_EQ(rig.sink.track, nullptr);
    EXPECT_TRUE(rig.controller->subtitleTracks().empty());
    // Cancelling a load is normal and must not be reported as an error.
    EXPECT_TRUE(rig.errors.empty());
}

// --- The merge of parts ---

SubtitleCue textCue(double start, const std::string& text)
{
    SubtitleCue cue;
    cue.start = start;
    cue.end = start + 1.0;
    cue.text = text;
    return cue;
}

// Has no text, so two of these with the same start differ only in their pixels. The pixel count
// must equal width times height, here 2.
SubtitleCue bitmapCue(double start, std::uint32_t colour)
{
    SubtitleCue cue;
    cue.start = start;
    cue.end = start + 1.0;
    cue.width = 2;
    cue.height = 1;
    cue.pixels = {colour, colour};
    return cue;
}

// Returned as a shared pointer because a complete part can become the track itself, as the end of
// the merge test checks.
std::shared_ptr<SubtitleTrackData> part(std::vector<SubtitleCue> cues)
{
    auto data = std::make_shared<SubtitleTrackData>();
    data->cues = std::move(cues);
    data->sortCues();
    return data;
}

// Follows one track through two loads. The first flag says whether the part belongs to the newest
// load, the second whether that load read the whole stream. Parts of one load grow and repeat
// their beginning, so each replaces the one before, while cues from older loads are held in
// carried and merged in again each time.
TEST(SubtitleMerge, PartsReplaceTheirLoadsEarlierPartsAndKeepOlderLoads)
{
    std::shared_ptr<SubtitleTrackData> data;
    std::shared_ptr<const SubtitleTrackData> carried;
    const SubtitleCue a = textCue(1.0, "A"), b = textCue(1.0, "B");
    const SubtitleCue red = bitmapCue(2.0, 0xffff0000), blue = bitmapCue(2.0, 0xff0000ff);

    // Cues sharing a start, and two bitmaps with equal times, all stay.
    CorvelaneVideo::mergeSubtitlePart(data, carried, part({a, b, red, blue}), true, false);
    // A and B share their times and so do the two bitmaps, so comparing times alone would wrongly
    // drop two cues.
    ASSERT_EQ(data->cues.size(), 4u);
    // The next part of the same load holds the first again: nothing doubles.
    CorvelaneVideo::mergeSubtitlePart(data, carried, part({a, b, red, blue, textCue(3.0, "C")}), true, false);
    // Replacing gives 5 cues; appending the part would give 9.
    EXPECT_EQ(data->cues.size(), 5u);
    // Keeps the first load's result alive, to check at the end that later merges built new data
    // instead of changing it.
    const auto firstLoad = data;

    // A far seek starts a newer load; what was read stays under its parts.
    carried = data;
    CorvelaneVideo::mergeSubtitlePart(data, carried, part({textCue(50.0, "D")}), true, false);
    // Five carried cues and D.
    EXPECT_EQ(data->cues.size(), 6u);
    CorvelaneVideo::mergeSubtitlePart(data, carried, part({textCue(50.0, "D"), textCue(51.0, "E")}), true, false);
    // Five carried cues with D and E.
    EXPECT_EQ(data->cues.size(), 7u);
    // A late part of the older load merges its cues and keeps them for the newer parts.
    CorvelaneVideo::mergeSubtitlePart(data, carried, part({a, textCue(4.0, "F")}), false, false);
    // A is already known and F is new, so 7 becomes 8, and carried grows to 6.
    EXPECT_EQ(data->cues.size(), 8u);
    CorvelaneVideo::mergeSubtitlePart(data, carried, part({textCue(50.0, "D"), textCue(52.0, "G")}), true, false);
    // Six carried cues with D and G. F is still there because the late part also went into
    // carried.
    EXPECT_EQ(data->cues.size(), 8u);  // E was this load's own earlier part, replaced by D and G
    EXPECT_TRUE(hasCue(data.get(), "F"));
    EXPECT_TRUE(hasCue(data.get(), "G"));
    EXPECT_EQ(firstLoad->cues.size(), 5u);  // handed-over data never changes

    // A load that read the whole stream is the track.
    const auto whole = part({a, textCue(9.0, "Z")});
    CorvelaneVideo::mergeSubtitlePart(data, carried, whole, true, true);
    // Compares the pointers, not the contents: the complete part is taken over as it is, and
    // everything merged before, such as D and G, is gone.
    EXPECT_EQ(data, whole);
}

}  // namespace
}  // namespace CorvelaneTest
