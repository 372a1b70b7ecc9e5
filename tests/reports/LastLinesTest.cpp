// readLastLines: the tail of a file by the Part's line rules, from the end of big files, and the
// files it must not read (pipes, devices) or cannot read to the end.
#include "reports/LastLines.h"

#include "platform/files/TestSeam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace CorvelaneVideo {
namespace {

namespace fs = std::filesystem;

class LastLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvelane-lastlines-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override
    {
        platform::seam::resetFileSeam();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::wstring write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return std::wstring(path.begin(), path.end());
    }
    std::wstring path(const std::string& name) const
    {
        const std::string p = dir_ + "/" + name;
        return std::wstring(p.begin(), p.end());
    }
    std::string dir_;
};

using Lines = std::vector<std::string>;

TEST_F(LastLines, LineRulesOfTheTail)
{
    struct Case {
        std::string bytes;
        int maxLines;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"a\r\nb\r\nc", 2, {"b", "c"}},
        {"a\n\nb\n", 60, {"a", "", "b"}},
        {"x\r\r\n", 60, {"x\r"}},
        {"\n", 60, {""}},
        {"only", 60, {"only"}},
        {"a\nb\n", 0, {}},
        {"a\nb\n", -3, {}},
        {"", 60, {}},
        {"\xEF\xBB\xBFstart\r\nnext\r\n", 60, {"\xEF\xBB\xBFstart", "next"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(readLastLines(write("case" + std::to_string(i), cases[i].bytes), cases[i].maxLines), cases[i].expected)
            << i;
}

TEST_F(LastLines, HundredLinesWithLimitSixtyGiveTheLastSixty)
{
    std::string bytes;
    Lines expected;
    for (int i = 1; i <= 100; ++i) {
        bytes += "line " + std::to_string(i) + "\r\n";
        if (i > 40)
            expected.push_back("line " + std::to_string(i));
    }
    EXPECT_EQ(readLastLines(write("log", bytes), 60), expected);
}

TEST_F(LastLines, BigFileIsReadFromItsEnd)
{
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "2026-12-27 01:00:00\tseek\t" + std::to_string(i) + "\n";
    const std::wstring file = write("big", bytes);
    platform::seam::resetFileSeam();
    const Lines lines = readLastLines(file, 60);
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines.front(), "2026-12-27 01:00:00\tseek\t199940");
    EXPECT_EQ(lines.back(), "2026-12-27 01:00:00\tseek\t199999");
    EXPECT_LE(platform::seam::fileCallCounts().readFile, 2u);
}

TEST_F(LastLines, ChunkBoundariesDoNotSplitLines)
{
    // Lines of every length around the 64 KiB chunk size.
    for (std::size_t first : {65535u, 65536u, 65537u}) {
        const std::string bytes = std::string(first, 'a') + "\n" + std::string(70000, 'b') + "\nc";
        EXPECT_EQ(readLastLines(write("edge", bytes), 2), (Lines{std::string(70000, 'b'), "c"})) << first;
        EXPECT_EQ(readLastLines(write("edge", bytes), 5), (Lines{std::string(first, 'a'), std::string(70000, 'b'), "c"}))
            << first;
    }
}

TEST_F(LastLines, MissingFileDirectoryAndPipeGiveNothing)
{
    EXPECT_TRUE(readLastLines(path("missing"), 60).empty());
    EXPECT_TRUE(readLastLines(std::wstring(dir_.begin(), dir_.end()), 60).empty());
    ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(readLastLines(path("fifo"), 60).empty());
    EXPECT_TRUE(readLastLines(L"/dev/zero", 60).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(LastLines, ReadErrorInTheMiddleGivesTheLinesBeforeIt)
{
    std::string bytes;
    for (int i = 0; i < 10; ++i)
        bytes += "line " + std::to_string(i) + "\n";
    const std::wstring file = write("broken", bytes);
    platform::seam::failReadsFrom(24);  // inside "line 3"
    EXPECT_EQ(readLastLines(file, 2), (Lines{"line 2", "lin"}));
}

TEST_F(LastLines, NonAsciiPathIsRead)
{
    const std::string name = dir_ + "/s\xC3\xA9" "ek.log";
    std::ofstream(name, std::ios::binary) << "x\n";
    EXPECT_EQ(readLastLines(std::wstring(L"") + std::wstring(dir_.begin(), dir_.end()) + L"/s\u00e9ek.log", 60), Lines{"x"});
}

}  // namespace
}  // namespace CorvelaneVideo
