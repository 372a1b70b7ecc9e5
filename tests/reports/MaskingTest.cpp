// The user-name and file-name masks: the cases of their rules as one table, agreement with the
// regular expression the file-name scanner replaces, and long lines that must stay fast.
#include "reports/Masking.h"

#include "tests/reports/RegexOracle.h"
#include "tests/reports/UserNameOracle.h"

#include "platform/sysinfo/TestSeam.h"
#include "platform/text/Unicode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

namespace CorvelaneVideo {
namespace {

std::string hashed(const std::string& namePart)
{
    char text[16];
    std::snprintf(text, sizeof text, "file-%08x", fnv1a(namePart));
    return text;
}

struct MaskCase {
    std::string user;
    std::string text;
    bool includeFileNames;
    std::string expected;
};

class Masks : public ::testing::TestWithParam<MaskCase> {
protected:
    void TearDown() override { platform::seam::resetSystemFacts(); }
};

TEST_P(Masks, Table)
{
    const MaskCase& c = GetParam();
    platform::seam::SystemFacts facts;
    facts.userName = platform::utf8ToUtf16(c.user);
    platform::seam::setSystemFacts(facts);
    EXPECT_EQ(maskReportText(c.text, c.includeFileNames), c.expected) << c.text;
}

const std::string bigTrip = hashed("Big Trip");

INSTANTIATE_TEST_SUITE_P(
    Rules, Masks,
    ::testing::Values(
        MaskCase{"bob", "C:\\Users\\bob\\Videos", true, "C:\\Users\\<user>\\Videos"},
        MaskCase{"bob", "bobby xbob Bob", true, "bobby xbob Bob"},
        MaskCase{"bob", "bob_1 bob.", true, "<user>_1 <user>."},
        MaskCase{"al", "C:\\Users\\al\\x", true, "C:\\Users\\al\\x"},
        MaskCase{"ann", "C:\\Users\\ann\\x", true, "C:\\Users\\<user>\\x"},
        MaskCase{"bob", "bob\xC3\xA9", true, "<user>\xC3\xA9"},
        MaskCase{"bob", "bob bob", true, "<user> <user>"},
        MaskCase{"bob", "bobbob", true, "bobbob"},
        MaskCase{"", "C:\\Users\\bob", true, "C:\\Users\\bob"},
        MaskCase{"J\xC3\xB6rg", "C:\\Users\\J\xC3\xB6rg\\a", true, "C:\\Users\\<user>\\a"},
        MaskCase{"bob", "D:\\Films\\Big Trip.mkv", false, "D:\\Films\\" + bigTrip + ".mkv"},
        MaskCase{"bob", "x\tD:\\Videos\\abc.MKV", false, "x\tD:\\Videos\\file-1a47e90b.MKV"},
        MaskCase{"bob", "a\\Big Trip.mkv\tb\\Big Trip.mkv", false,
                 "a\\" + bigTrip + ".mkv\tb\\" + bigTrip + ".mkv"},
        MaskCase{"bob", "notes.txt movie.mkv5 setup.exe", false, "notes.txt movie.mkv5 setup.exe"},
        MaskCase{"bob", "movie.mkv.", false, "movie.mkv."},
        MaskCase{"bob", "movie.mkv:", false, "movie.mkv:"},
        MaskCase{"bob", "movie.mkv?", false, "movie.mkv?"},
        MaskCase{"bob", "movie.MKV)", false, hashed("movie") + ".MKV)"},
        MaskCase{"bob", "(movie.mkv)", false, hashed("(movie") + ".mkv)"},
        MaskCase{"bob", "a.mp4 b.mkv", false, hashed("a.mp4 b") + ".mkv"},
        MaskCase{"bob", "x\ta.mp4\tb.mkv", false, "x\t" + hashed("a") + ".mp4\t" + hashed("b") + ".mkv"},
        MaskCase{"bob", "my.holiday.clip.mp4", false, hashed("my.holiday.clip") + ".mp4"},
        MaskCase{"bob", "C:\\Users\\bob\\bob.mkv", false, "C:\\Users\\<user>\\<user>.mkv"},
        MaskCase{"bob", "C:\\Users\\bob\\Big Trip.mkv", true, "C:\\Users\\<user>\\Big Trip.mkv"},
        MaskCase{"bob", "Time: 10:00\nfilm.mkv\n", false, hashed("Time: 10:00\nfilm") + ".mkv\n"},
        MaskCase{"bob", "a.mkv,b.srt;c.ass\"", false,
                 hashed("a.mkv,b.srt;c") + ".ass\""},
        MaskCase{"bob", ".mkv x", false, ".mkv x"},
        MaskCase{"bob", "clip.mkv movie.txt", false, "clip.mkv movie.txt"},
        MaskCase{"bob", "", false, ""}));

TEST(FileNameMask, AgreesWithTheRegularExpression)
{
    std::mt19937 random(4242);
    static const std::vector<std::string> pieces = {
        ".", "mkv", "MKV", "mp4", "txt", "ab", "abcdef", "a", " ", "\t", "\n", "\\", "/", "\"", ",", ";", ")", "(",
        ":", "?", "<", ">", "|", "*", "\xC3\xA9", "m2ts", "3g2", "\r", "\v", "\f", "x.y", "0"};
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        while (text.size() < 200) {
            const std::string& piece = pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
            if (text.size() + piece.size() > 200 || std::uniform_int_distribution<int>(0, 40)(random) == 0)
                break;
            text += piece;
        }
        ASSERT_EQ(maskFileNames(text), CorvelaneTest::oracleMaskFileNames(text)) << text;
    }
}

void useUserName(const std::string& name)
{
    platform::seam::SystemFacts facts;
    facts.userName = platform::utf8ToUtf16(name);
    platform::seam::setSystemFacts(facts);
}

// Texts made of the name, pieces of it and the bytes that may stand beside it; names whose first
// or last byte is neither a letter nor a digit, and names that overlap themselves, are where a
// one-pass search and the search of a text reworked in place could part.
TEST(UserNameMask, AgreesWithTheMaskThatReplacedInPlace)
{
    std::mt19937 random(3131);
    const std::vector<std::string> names = {"bob", "aaa", "aba", "-ab", "ab-", "a-a", "_b_", "..x", "x..",
                                            "abab", "J\xC3\xB6rg", "ab"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        useUserName(name);
        std::vector<std::string> pieces = {name, name, name.substr(0, 1), name.substr(1), name.substr(0, 2),
                                           "a", "b", "0", "_", "-", ".", ">", " ", "\\", "\xC3\xA9"};
        for (int i = 0; i < 5000; ++i) {
            std::string text;
            const int count = std::uniform_int_distribution<int>(0, 24)(random);
            for (int k = 0; k < count; ++k)
                text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
            ASSERT_EQ(maskUserName(text), CorvelaneTest::oracleMaskUserName(text, name)) << text;
        }
    }
    platform::seam::resetSystemFacts();
}

// 64 KiB of one occurrence after another, each standing alone: the case that was quadratic.
TEST(UserNameMask, ManyOccurrencesGiveTheSameTextAsBefore)
{
    useUserName("bob");
    std::string text;
    for (int i = 0; i < 16384; ++i)
        text += "bob_";
    const std::string masked = maskUserName(text);
    EXPECT_EQ(masked, CorvelaneTest::oracleMaskUserName(text, "bob"));
    EXPECT_EQ(masked.size(), 16384u * 7u);
    platform::seam::resetSystemFacts();
}

TEST(FileNameMask, LongNamesAndDotlessLinesFinishInMilliseconds)
{
    const std::string longName = std::string(30000, 'n') + ".mkv";
    const std::string dotless(20000, 'x');
    std::string manyDots;
    for (int i = 0; i < 10000; ++i)
        manyDots += ".a";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(maskFileNames(longName), hashed(std::string(30000, 'n')) + ".mkv");
    EXPECT_EQ(maskFileNames(dotless), dotless);
    EXPECT_EQ(maskFileNames(manyDots), manyDots);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST(Fnv1a, KnownValues)
{
    EXPECT_EQ(fnv1a(""), 0x811C9DC5u);
    EXPECT_EQ(fnv1a("abc"), 0x1A47E90Bu);
}

}  // namespace
}  // namespace CorvelaneVideo
