// The crash filter's fixed limits, in a forked child of this test that installs the handler and
// crashes: the version is cut to 31 bytes, and a crash file whose full path would not fit in 259
// UTF-16 units is not written at all.
#include "CrashRuns.h"

#include "platform/text/Unicode.h"
#include "reports/CrashHandler.h"
#include "reports/CrashTest.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace crashtest;
namespace fs = std::filesystem;

void crashWith(const fs::path& folder, const std::string& version)
{
    CorvelaneVideo::installCrashHandler(platform::utf8ToWide(folder.string()), version);
    CorvelaneVideo::raiseCrashTest();
}

// FOLDER extended with components of 'd' to exactly UNITS UTF-16 units.
fs::path folderOfLength(const fs::path& folder, std::size_t units)
{
    fs::path path = folder;
    std::size_t left = units - platform::utf8ToUtf16(path.string()).size();
    while (left > 0) {
        // Each component costs its slash too, and none may be left with room for the slash alone.
        std::size_t take = std::min<std::size_t>(left, 201);
        if (left - take == 1)
            --take;
        path /= std::string(take - 1, 'd');
        left -= take;
    }
    return path;
}

TEST(CrashLimits, AVersionLongerThan31BytesIsCut)
{
    TempFolder folder;
    const std::string version(40, '7');
    EXPECT_EXIT(crashWith(folder.path(), version), ::testing::KilledBySignal(SIGSEGV), "");
    const CrashFiles files = findCrashFiles(folder.path());
    ASSERT_EQ(files.texts.size(), 1u);
    const auto lines = crashTextLines(readBytes(files.texts.front()));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Corvelane Video " + std::string(31, '7') + " closed unexpectedly.");
}

struct FolderCase {
    const char* name;
    std::size_t units;  // the folder's length; 0 for the non-ASCII folder
    bool written;
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class CrashFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(CrashFolder, CrashFilesAreWrittenOnlyWhenTheirPathsFit)
{
    TempFolder temp;
    const FolderCase& c = GetParam();
    const fs::path folder = c.units ? folderOfLength(temp.path(), c.units)
                                    : temp.path() / "d\xC3\xA4ten \xF0\x9F\x8E\xAC";
    fs::create_directories(folder);
    if (c.units) {
        ASSERT_EQ(platform::utf8ToUtf16(folder.string()).size(), c.units);
    }
    EXPECT_EXIT(crashWith(folder, "2.2.0"), ::testing::KilledBySignal(SIGSEGV), "");
    const CrashFiles files = findCrashFiles(folder);
    EXPECT_EQ(files.dumps.size(), c.written ? 1u : 0u);
    EXPECT_EQ(files.texts.size(), c.written ? 1u : 0u);
    EXPECT_EQ(files.marker.has_value(), c.written);
    if (c.written && files.marker && !files.texts.empty()) {
        EXPECT_EQ(*files.marker, "\xEF\xBB\xBF" + files.texts.front().string());
        const auto lines = crashTextLines(readBytes(files.texts.front()));
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[4], "Dump: " + files.dumps.front().string());
    }
}

// "/crash-YYYY-MM-DD_hh-mm-ss.dmp" is 30 units: a folder of 229 units gives paths of 259.
INSTANTIATE_TEST_SUITE_P(Lengths, CrashFolder,
                         ::testing::Values(FolderCase{"non_ascii", 0, true}, FolderCase{"longest_that_fits", 229, true},
                                           FolderCase{"one_unit_too_long", 230, false},
                                           FolderCase{"marker_would_fit_but_names_no_text", 241, false},
                                           FolderCase{"folder_itself_cut", 300, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
