// Playlist files: the reader's line rules in both path styles, damaged and oversized files,
// and the writer's text and its atomic replacement.
#include "library/playlists/M3uFiles.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::TempDir;
using Entries = std::vector<std::string>;

// The name becomes the test's suffix through the generator at the end of the list, so it must be
// unique and made of letters and digits. The text is a std::string because one case carries a NUL
// byte.
struct M3uCase {
    const char* name;
    PathStyle style;
    std::string text;
    Entries entries;
};

class M3uLines : public ::testing::TestWithParam<M3uCase> {};

TEST_P(M3uLines, ReadAsLibraryPaths)
{
    const M3uCase& c = GetParam();
    // Relative entries resolve against this folder: "b.mkv" becomes "C:\Lists\b.mkv", and
    // "../d.mkv" under "/lists" becomes "/d.mkv".
    const std::string base = c.style == PathStyle::windows ? "C:\\Lists" : "/lists";
    EXPECT_EQ(parseM3u(c.text, base, c.style), c.entries);
}

constexpr PathStyle W = PathStyle::windows;
constexpr PathStyle P = PathStyle::posix;

// Only a line feed ends a line; a carriage return is trimmed at the edges but kept inside, so a
// CR-only file is one line, and a comment if it starts with '#'. In file URLs "%2B" turns into
// '+', while the incomplete "%2." and a plain '+' stay as written. "file:" is matched in lower
// case only. The NUL case passes its length of 38 because a plain literal would stop at the NUL;
// both the raw byte and "%00" drop their line.
INSTANTIATE_TEST_SUITE_P(
    Playlists, M3uLines,
    ::testing::Values(
        M3uCase{"BomAndCrlf", W, "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:5,T\r\nC:\\a.mkv\r\n\r\nb.mkv\r\n",
                {"C:\\a.mkv", "C:\\Lists\\b.mkv"}},
        M3uCase{"FileUrl", W, "file:///C:/My%20Films/a%2Bb.mkv\nfile:///C:/x%2.mkv\nfile:///C:/%e2%82%ac+.mkv",
                {"C:\\My Films\\a+b.mkv", "C:\\x%2.mkv", "C:\\€+.mkv"}},
        M3uCase{"RelativeForms", W, "..\\Films\\a.mkv\n\\Films\\a.mkv\nD:\\a.mkv\n  \t./x//y.mkv \t\r",
                {"C:\\Films\\a.mkv", "C:\\Films\\a.mkv", "D:\\a.mkv", "C:\\Lists\\x\\y.mkv"}},
        M3uCase{"UncStays", W, "\\\\nas\\v\\a.mkv", {"\\\\nas\\v\\a.mkv"}},
        M3uCase{"OtherSchemesAreRelative", W, "FILE:///C:/a.mkv\nhttp://host/a.mkv",
                {"C:\\Lists\\FILE:\\C:\\a.mkv", "C:\\Lists\\http:\\host\\a.mkv"}},
        M3uCase{"CommentsAndBlanks", P, "#EXTM3U\n# c\n   \n\t#x\n/a.mkv", {"/a.mkv"}},
        M3uCase{"PosixFileUrl", P, "file:///home/x/a%20b.mkv\nrel/c.mkv\n../d.mkv", {"/home/x/a b.mkv", "/lists/rel/c.mkv", "/d.mkv"}},
        M3uCase{"CrOnlyIsOneCommentLine", P, "#EXTM3U\r/a.mkv\r/b.mkv\r", {}},
        M3uCase{"CrOnlyWithoutHeaderIsOneLine", P, "/a.mkv\r/b.mkv\r", {"/a.mkv\r/b.mkv"}},
        M3uCase{"BomAlone", P, "\xEF\xBB\xBF", {}},
        M3uCase{"ShortBomIsText", P, "\xEF\xBB", {"/lists/\xEF\xBF\xBD"}},
        M3uCase{"NulLinesAreSkipped", P, std::string("/a.mkv\n/b\0.mkv\nfile:///c%00.mkv\n/d.mkv", 38),
                {"/a.mkv", "/d.mkv"}},
        M3uCase{"InvalidUtf8IsReplaced", P, "/a\xFF.mkv", {"/a\xEF\xBF\xBD.mkv"}},
        M3uCase{"Duplicates", P, "/a.mkv\n/a.mkv", {"/a.mkv", "/a.mkv"}}),
    [](const ::testing::TestParamInfo<M3uCase>& info) { return std::string(info.param.name); });

TEST(M3uFiles, AreReadRelativeToTheirFolderAndCapped)
{
    TempDir dir;
    CorvelaneTest::writeText(dir / "list.m3u8", "#EXTM3U\nsub/a.mkv\n" + (dir / "b.mkv").string() + "\n");
    EXPECT_EQ(readM3u(dir / "list.m3u8"), (Entries{(dir / "sub/a.mkv").string(), (dir / "b.mkv").string()}));
    // A missing file and a folder both read as an empty list rather than an error.
    EXPECT_TRUE(readM3u(dir / "missing.m3u").empty());
    EXPECT_TRUE(readM3u(dir.path()).empty());

    // The cap is on bytes, not entries: all 100000 short lines come back.
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "/v/" + std::to_string(i) + ".mkv\n";
    CorvelaneTest::writeText(dir / "many.m3u", many);
    const Entries entries = readM3u(dir / "many.m3u");
    ASSERT_EQ(entries.size(), 100000u);
    EXPECT_EQ(entries.back(), "/v/99999.mkv");

    // One byte over the limit. The first 8 bytes become a valid entry and the start of one long
    // comment, so an empty result shows that the whole file is refused, not cut short.
    std::string huge(maxPlaylistFileBytes + 1, '#');
    huge.replace(0, 8, "/a.mkv\n#");
    CorvelaneTest::writeText(dir / "huge.m3u", huge);
    EXPECT_TRUE(readM3u(dir / "huge.m3u").empty());
    // Exactly at the limit the file is still read, so the bound is inclusive.
    huge.resize(maxPlaylistFileBytes);
    CorvelaneTest::writeText(dir / "limit.m3u", huge);
    EXPECT_EQ(readM3u(dir / "limit.m3u"), (Entries{"/a.mkv"}));
}

TEST(M3u8Writing, WritesOneLinePairPerEntryAndCleansLineBreaks)
{
    const std::vector<PlaylistFileEntry> entries = {
        {"/v/a.mkv", "A", 61.5}, {"/v/b.mkv", "B\r\nline", 0.0}, {"/v/bad\n.mkv", "bad", 3.0}, {"/v/c.mkv", "", 2.49},
        {"/v/d.mkv", "D", -4.0}};
    // Durations are rounded (61.5 to 62, 2.49 to 2), and zero or negative ones become -1. Each
    // line break character in a title turns into a space, hence two for "\r\n". An entry whose
    // path holds a line break is left out, as it would read back as two lines.
    EXPECT_EQ(m3u8Text(entries), "#EXTM3U\n#EXTINF:62,A\n/v/a.mkv\n#EXTINF:-1,B  line\n/v/b.mkv\n"
                                 "#EXTINF:2,\n/v/c.mkv\n#EXTINF:-1,D\n/v/d.mkv\n");
    TempDir dir;
    ASSERT_TRUE(writeM3u8(dir / "out.m3u8", entries));
    EXPECT_EQ(readM3u(dir / "out.m3u8"), (Entries{"/v/a.mkv", "/v/b.mkv", "/v/c.mkv", "/v/d.mkv"}));
    EXPECT_FALSE(writeM3u8(dir / "missing" / "out.m3u8", entries));
}

// The file-size limit makes the write fail part-way: the old file must stay as it was.
TEST(M3u8Writing, AFailedWriteKeepsTheOldFile)
{
    TempDir dir;
    CorvelaneTest::writeText(dir / "out.m3u8", "#EXTM3U\n/old.mkv\n");
    std::vector<PlaylistFileEntry> entries;
    // Comes to more than 50000 bytes, far beyond the 4096 allowed below.
    for (int i = 0; i < 2000; ++i)
        entries.push_back({"/v/" + std::to_string(i) + ".mkv", "title", 10.0});
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
    // write return an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit drops, so the process can raise it again without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept until the process-wide limit and handler are restored, so the checks run
    // under normal conditions.
    const bool written = writeM3u8(dir / "out.m3u8", entries);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readM3u(dir / "out.m3u8"), (Entries{"/old.mkv"}));
}

}  // namespace
