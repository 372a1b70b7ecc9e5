// Pruning at installation and taking the marker, in this process: the data folder is a fresh
// temporary folder per test.
#include "CrashRuns.h"

#include "platform/crash/TestSeam.h"
#include "platform/text/Unicode.h"
#include "reports/CrashHandler.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <sys/stat.h>

namespace {

using namespace crashtest;
namespace fs = std::filesystem;

using CorvelaneTest::writeText;

// Lists one level only and includes every kind of entry, so a leftover link or subfolder shows up
// too. The set makes comparisons independent of the order in which the directory is read.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::wstring wide(const fs::path& path)
{
    return platform::utf8ToWide(path.string());
}

// The day follows a literal 0, so only 1 to 9 give a well-formed stamp: day 3 with ".dmp" gives
// "crash-2024-01-03_00-00-00.dmp". Within that range, order by name is also order by age.
std::string stampName(int day, const char* extension)
{
    return "crash-2024-01-0" + std::to_string(day) + "_00-00-00" + extension;
}

// A set of crash dumps with their texts for days 1..COUNT.
std::set<std::string> writeCrashSets(const fs::path& folder, int count)
{
    // The names are returned as well as written, so that a test can use them as its expected
    // folder content.
    std::set<std::string> names;
    for (int day = 1; day <= count; ++day) {
        for (const char* extension : {".dmp", ".txt"}) {
            writeText(folder / stampName(day, extension), "x");
            names.insert(stampName(day, extension));
        }
    }
    return names;
}

TEST(CrashPruning, FiveDumpsLeaveTheThreeNewestWithTheirTexts)
{
    TempFolder folder;
    writeCrashSets(folder.path(), 5);
    // The marker shares the texts' extension but has no dump beside it, and pruning must not take
    // it for a leftover text.
    writeText(folder.path() / "crash_pending.txt", "marker");
    CorvelaneVideo::installCrashHandler(wide(folder.path()), "2.2.0");
    // Ten files become six: days 1 and 2 lose both dump and text, days 3 to 5 keep both, and the
    // marker makes the seventh name.
    EXPECT_EQ(namesIn(folder.path()),
              (std::set<std::string>{stampName(3, ".dmp"), stampName(3, ".txt"), stampName(4, ".dmp"),
                                     stampName(4, ".txt"), stampName(5, ".dmp"), stampName(5, ".txt"),
                                     "crash_pending.txt"}));
}

TEST(CrashPruning, ThreeDumpsAndLookalikesAreLeftAlone)
{
    TempFolder folder;
    // Three dumps are exactly the number kept. If one lookalike were counted as a dump there would
    // be four, and the 2023 name, being the oldest, would be the one deleted.
    std::set<std::string> names = writeCrashSets(folder.path(), 3);
    // Not dumps by the rule (case-sensitive prefix and extension), or a text without its dump:
    // older by name than every dump, yet neither counted nor deleted.
    for (const char* other : {"crash-2023-01-01_00-00-00.DMP", "Crash-2023-01-01_00-00-00.dmp",
                              "crash-2023-01-01_00-00-00.txt", "crash-2023.dmp.bak"}) {
        writeText(folder.path() / other, "x");
        names.insert(other);
    }
    CorvelaneVideo::installCrashHandler(wide(folder.path()), "2.2.0");
    EXPECT_EQ(namesIn(folder.path()), names);
}

TEST(CrashPruning, AMissingFolderIsCreatedAndTheErrorModeSet)
{
    TempFolder folder;
    // The seam's record lasts across tests in this process, so it is reset before installation for
    // the count of one to mean this call alone.
    platform::seam::resetCrashSeam();
    // Two levels are missing, so creating just the last folder would not be enough.
    const fs::path data = folder.path() / "deeper" / "data";
    CorvelaneVideo::installCrashHandler(wide(data), "2.2.0");
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(platform::seam::errorModeRecord().calls, 1u);
    EXPECT_EQ(platform::seam::errorModeRecord().lastMode, 3u);
}

TEST(CrashMarker, NoMarkerGivesAnEmptyText)
{
    TempFolder folder;
    writeText(folder.path() / "other.txt", "x");
    // An empty result means there was no marker. A marker that is present but gives no usable line
    // yields "?" instead, so a caller can tell the two apart.
    EXPECT_EQ(CorvelaneVideo::takePendingCrashReport(wide(folder.path())), L"");
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"other.txt"});
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores. The bytes go into the marker unchanged, byte order mark included.
struct MarkerCase {
    const char* name;
    std::string bytes;
    std::wstring expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it, failures would print the parameter in GoogleTest's generic form.
void PrintTo(const MarkerCase& c, std::ostream* out)
{
    *out << c.name;
}

class MarkerContent : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerContent, GivesTheFirstLineAndIsDeleted)
{
    TempFolder folder;
    writeText(folder.path() / "crash_pending.txt", GetParam().bytes);
    EXPECT_EQ(CorvelaneVideo::takePendingCrashReport(wide(folder.path())), GetParam().expected);
    // symlink_status looks at the name itself, so even a dangling link left behind would count as
    // still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.path() / "crash_pending.txt")));
}

// The first line keeps its line feed, with CR LF turned into a single one, but a line with nothing
// before the feed gives "?". The byte order mark is dropped and does not count as content. The
// last case goes in as 400 letters and comes back as 263.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerContent,
    ::testing::Values(
        MarkerCase{"as_written", "\xEF\xBB\xBF/data/crash-2024-03-07_21-04-59.txt",
                   L"/data/crash-2024-03-07_21-04-59.txt"},
        MarkerCase{"no_byte_order_mark", "/data/crash-1.txt", L"/data/crash-1.txt"},
        MarkerCase{"line_feed_kept", "\xEF\xBB\xBF/data/crash-1.txt\nsecond line", L"/data/crash-1.txt\n"},
        MarkerCase{"cr_lf_read_as_line_feed", "/data/crash-1.txt\r\n", L"/data/crash-1.txt\n"},
        MarkerCase{"empty", "", L"?"},
        MarkerCase{"byte_order_mark_only", "\xEF\xBB\xBF", L"?"},
        MarkerCase{"empty_first_line", "\xEF\xBB\xBF\n/data/crash-1.txt", L"?"},
        MarkerCase{"non_ascii", "\xEF\xBB\xBF/d\xC3\xA4ta/\xF0\x9F\x8E\xAC.txt", L"/d\u00E4ta/\U0001F3AC.txt"},
        MarkerCase{"cut_to_263_units", std::string(400, 'a'), std::wstring(263, L'a')}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO or a link in the marker's place must neither block the start nor lead elsewhere.
TEST(CrashMarker, AFifoOrALinkInItsPlaceGivesAQuestionMarkAtOnceAndIsRemoved)
{
    TempFolder folder;
    const fs::path marker = folder.path() / "crash_pending.txt";
    const fs::path target = folder.path() / "target.txt";
    // The target holds a plausible path, so a reader that followed the link would return that path
    // and not "?".
    writeText(target, "/elsewhere/crash-1.txt");
    // Both rounds use the same marker name in one folder. The link can be created only because the
    // FIFO was removed in the round before, as create_symlink throws when the name is taken.
    for (const char* kind : {"fifo", "link"}) {
        SCOPED_TRACE(kind);
        if (std::string(kind) == "fifo")
            ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
        else
            fs::create_symlink(target, marker);
        // An ordinary open of a FIFO for reading waits until a writer appears, so the call runs on
        // its own thread and the test can time it.
        auto taken = std::async(std::launch::async,
                                [&] { return CorvelaneVideo::takePendingCrashReport(wide(folder.path())); });
        ASSERT_EQ(taken.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "blocked";
        EXPECT_EQ(taken.get(), L"?");
        EXPECT_FALSE(fs::exists(fs::symlink_status(marker)));
        // Unchanged content shows that the removal took the link and not the file it points to.
        EXPECT_EQ(readBytes(target), "/elsewhere/crash-1.txt");
    }
}

struct CrashTextPathCase {
    const char* name;
    std::string path;  // under the test's folder, which holds the data folder "data"
    bool accepted;
};

void PrintTo(const CrashTextPathCase& c, std::ostream* out)
{
    *out << c.name;
}

class CrashTextPath : public ::testing::TestWithParam<CrashTextPathCase> {};

// The marker could name any file, and what it names goes into a report: only a crash text the
// handler wrote may be read.
TEST_P(CrashTextPath, OnlyTheHandlersOwnTextsInTheDataFolderQualify)
{
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    const std::string stamped = "crash-2024-03-07_21-04-59.txt";
    // The subfolder must exist for the case that goes down into it and back up with "..".
    fs::create_directories(data / "sub");
    // A folder with a perfectly valid crash text name, so that only its type can rule it out.
    fs::create_directories(data / "crash-2024-03-07_21-05-00.txt");
    // These files really exist, so their cases are decided by place or name and not by absence.
    // The exceptions are "missing" and "with_a_line_feed", whose exact names are never created.
    for (const fs::path& file : {data / stamped, data / "sub" / stamped, folder.path() / stamped,
                                 data / "crash-1.txt", data / "crash-2024-03-07_21-04-59.txt.bak",
                                 data / "crash-2024-3-07_21-04-59.txt", folder.path() / "id_rsa"})
        writeText(file, "text\n");
    // The link's own name is valid and its target exists, so it is refused for being a link and
    // not for a bad name or a missing file.
    fs::create_symlink(folder.path() / "id_rsa", data / "crash-2024-03-07_21-04-58.txt");
    ASSERT_EQ(::mkfifo((data / "crash-2024-03-07_21-04-57.txt").c_str(), 0600), 0);

    EXPECT_EQ(CorvelaneVideo::isCrashTextPath(wide(data), wide(folder.path() / GetParam().path)), GetParam().accepted);
    // Appending an empty path adds a trailing separator, and the verdict must be the same for both
    // spellings of the folder.
    EXPECT_EQ(CorvelaneVideo::isCrashTextPath(wide(data / ""), wide(folder.path() / GetParam().path)),
              GetParam().accepted)
        << "with a trailing separator on the folder";
}

// Paths are judged after "." and ".." are resolved: "data/sub/../" leads back to the data folder
// and is accepted, while "data/../" leads out of it and is refused although a file of that name is
// there. The line feed case matters because takePendingCrashReport keeps the feed at the end of
// the line it returns.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrashTextPath,
    ::testing::Values(CrashTextPathCase{"as_written", "data/crash-2024-03-07_21-04-59.txt", true},
                      CrashTextPathCase{"doubled_separator", "data//crash-2024-03-07_21-04-59.txt", true},
                      CrashTextPathCase{"normal_parent_is_the_folder", "data/sub/../crash-2024-03-07_21-04-59.txt", true},
                      CrashTextPathCase{"in_a_subfolder", "data/sub/crash-2024-03-07_21-04-59.txt", false},
                      CrashTextPathCase{"out_of_the_folder", "data/../crash-2024-03-07_21-04-59.txt", false},
                      CrashTextPathCase{"beside_the_folder", "crash-2024-03-07_21-04-59.txt", false},
                      CrashTextPathCase{"another_file", "id_rsa", false},
                      CrashTextPathCase{"another_name", "data/crash-1.txt", false},
                      CrashTextPathCase{"longer_name", "data/crash-2024-03-07_21-04-59.txt.bak", false},
                      CrashTextPathCase{"short_stamp", "data/crash-2024-3-07_21-04-59.txt", false},
                      CrashTextPathCase{"missing", "data/crash-2024-03-07_21-05-01.txt", false},
                      CrashTextPathCase{"a_link", "data/crash-2024-03-07_21-04-58.txt", false},
                      CrashTextPathCase{"a_fifo", "data/crash-2024-03-07_21-04-57.txt", false},
                      CrashTextPathCase{"a_folder", "data/crash-2024-03-07_21-05-00.txt", false},
                      CrashTextPathCase{"with_a_line_feed", "data/crash-2024-03-07_21-04-59.txt\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// These are the two answers takePendingCrashReport gives when it has no path, "?" for an unusable
// marker and empty for none. Both are refused here, so its result can be passed on without a check
// for them first.
TEST(CrashTextPath, AQuestionMarkOrNothingNamesNoCrashText)
{
    TempFolder folder;
    EXPECT_FALSE(CorvelaneVideo::isCrashTextPath(wide(folder.path()), L"?"));
    EXPECT_FALSE(CorvelaneVideo::isCrashTextPath(wide(folder.path()), L""));
}

}  // namespace
