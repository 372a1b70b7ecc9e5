// The library path and the text helpers: the lexical normal form, appending and parents in both
// path styles (the Windows examples as tables), titles, case folding and the video extensions.
#include "library/database/LibraryPath.h"
#include "library/database/LibraryText.h"
#include "library/scan/VideoFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace CorvelaneVideo;

// The style is an argument of its own, so the Windows rules are tried on any host; expected is
// compared as an exact string, trailing separators included.
struct PathCase {
    PathStyle style;
    const char* input;
    const char* expected;
};

class LexicalNormalForm : public ::testing::TestWithParam<PathCase> {};

TEST_P(LexicalNormalForm, MatchesTheStandardRules)
{
    // The input goes into the failure message because the two compared strings alone don't tell
    // which table row they came from.
    EXPECT_EQ(lexicallyNormal(GetParam().input, GetParam().style), GetParam().expected) << GetParam().input;
}

constexpr PathStyle W = PathStyle::windows;
constexpr PathStyle P = PathStyle::posix;

// In "C:/Films/./a/../b.mkv" slashes become backslashes, "." drops out and "a\.." cancels, leaving
// "C:\Films\b.mkv". A ".." at a root vanishes, but leading ones of a relative path stay. "a\.."
// leaves nothing and so becomes ".", while "a\b\.." keeps the separator as "a\". In the posix
// style a backslash is an ordinary byte, and empty stays empty.
INSTANTIATE_TEST_SUITE_P(Paths, LexicalNormalForm,
                         ::testing::Values(PathCase{W, "C:/Films/./a/../b.mkv", "C:\\Films\\b.mkv"},
                                           PathCase{W, "C:\\\\Films//x\\\\y.mkv", "C:\\Films\\x\\y.mkv"},
                                           PathCase{W, "D:\\", "D:\\"}, PathCase{W, "D:\\..\\a", "D:\\a"},
                                           PathCase{W, "\\\\server\\share\\.\\a", "\\\\server\\share\\a"},
                                           PathCase{W, "C:x.mkv", "C:x.mkv"}, PathCase{W, "a\\..", "."},
                                           PathCase{W, "a\\b\\..", "a\\"}, PathCase{W, "..\\..\\a", "..\\..\\a"},
                                           PathCase{W, "a/./", "a\\"}, PathCase{W, "../", ".."},
                                           PathCase{P, "/films/./a/../b.mkv", "/films/b.mkv"},
                                           PathCase{P, "//x///y", "/x/y"}, PathCase{P, "/..", "/"},
                                           PathCase{P, "a\\b", "a\\b"}, PathCase{P, "", ""},
                                           PathCase{P, "/a/b/", "/a/b/"}));

struct AppendCase {
    PathStyle style;
    const char* base;
    const char* relative;
    const char* expected;
};

class PathAppending : public ::testing::TestWithParam<AppendCase> {};

TEST_P(PathAppending, FollowsTheStandardRules)
{
    const AppendCase& c = GetParam();
    // The join is normalised before the comparison, so the table fixes where a path leads and not
    // how appendPath spells it: "C:\Lists\..\Films\a.mkv" counts as "C:\Films\a.mkv".
    EXPECT_EQ(lexicallyNormal(appendPath(c.base, c.relative, c.style), c.style), c.expected);
}

// The root of the relative part decides. "\Films\a.mkv" keeps the base's drive but drops its
// folders, "D:a.mkv" names another drive and replaces the base, and "C:x.mkv" names the same drive
// and is appended without its "C:".
INSTANTIATE_TEST_SUITE_P(Paths, PathAppending,
                         ::testing::Values(AppendCase{W, "C:\\Lists", "..\\Films\\a.mkv", "C:\\Films\\a.mkv"},
                                           AppendCase{W, "C:\\Lists", "\\Films\\a.mkv", "C:\\Films\\a.mkv"},
                                           AppendCase{W, "C:\\Lists", "D:\\a.mkv", "D:\\a.mkv"},
                                           AppendCase{W, "C:\\Lists", "D:a.mkv", "D:a.mkv"},
                                           AppendCase{W, "C:\\Lists", "C:x.mkv", "C:\\Lists\\x.mkv"},
                                           AppendCase{W, "C:\\", "x.mkv", "C:\\x.mkv"},
                                           AppendCase{W, "\\\\nas\\v", "a\\b.mkv", "\\\\nas\\v\\a\\b.mkv"},
                                           AppendCase{P, "/lists", "../films/a.mkv", "/films/a.mkv"},
                                           AppendCase{P, "/lists", "/films/a.mkv", "/films/a.mkv"},
                                           AppendCase{P, "/", "a.mkv", "/a.mkv"}));

struct SameFileCase {
    PathStyle style;
    const char* a;
    const char* b;
    bool same;
};

class SameFiles : public ::testing::TestWithParam<SameFileCase> {};

// Windows' file systems take letter case for the same file, as the library folds it; this
// system's take every byte.
TEST_P(SameFiles, FollowTheStylesRulesOfLetterCase)
{
    const SameFileCase& c = GetParam();
    EXPECT_EQ(sameFilePath(c.a, c.b, c.style), c.same) << c.a << " / " << c.b;
}

// The Greek pair differs only in case and still counts as two files, because foldCase leaves Greek
// alone; É and é are one file in the Windows style only.
INSTANTIATE_TEST_SUITE_P(Paths, SameFiles,
                         ::testing::Values(SameFileCase{W, "C:\\v\\A.mkv", "C:\\v\\a.mkv", true},
                                           SameFileCase{W, "C:\\v\\ÉTÉ.mkv", "c:\\V\\été.mkv", true},
                                           SameFileCase{W, "C:\\v\\ΑΒ.mkv", "C:\\v\\αβ.mkv", false},
                                           SameFileCase{W, "C:\\v\\a.mkv", "C:\\v\\b.mkv", false},
                                           SameFileCase{P, "/v/A.mkv", "/v/a.mkv", false},
                                           SameFileCase{P, "/v/ÉTÉ.mkv", "/v/été.mkv", false},
                                           SameFileCase{P, "/v/a.mkv", "/v/a.mkv", true}));

TEST(PathParts, ParentsStemsAndExtensions)
{
    EXPECT_EQ(parentPath("C:\\Lists\\a.m3u", W), "C:\\Lists");
    // The parent of a file at the root keeps the root's separator: "C:" alone would mean the
    // drive's current folder.
    EXPECT_EQ(parentPath("C:\\a.m3u", W), "C:\\");
    EXPECT_EQ(parentPath("/lists//a.m3u", P), "/lists");
    EXPECT_EQ(parentPath("/a.m3u", P), "/");
    EXPECT_EQ(stemOf("C:\\x\\a.b.mkv", W), "a.b");
    // In the Windows style a colon in the file name starts a stream name and is cut off with all
    // that follows, so "a:b.mkv" below has the stem "a"; in the posix style it belongs to the
    // name.
    EXPECT_EQ(extensionOf("C:\\x\\a.mkv:stream", W), ".mkv");
    EXPECT_EQ(stemOf("C:\\x\\a:b.mkv", W), "a");
    EXPECT_EQ(stemOf("/x/a:b.mkv", P), "a:b");
    // A dot that opens the name starts no extension, so the whole name is the stem.
    EXPECT_EQ(extensionOf("/x/.mkv", P), "");
    EXPECT_EQ(extensionOf("/x/..", P), "");
    EXPECT_EQ(stemOf("/x/.hidden", P), ".hidden");
}

TEST(LibraryKey, IsTheNativeNormalFormInUtf8)
{
    EXPECT_EQ(libraryPath("/films/./a/../b.mkv"), "/films/b.mkv");
    // Only the form of the path changes: the doubled slash goes, while letter case and the
    // accented bytes stay.
    EXPECT_EQ(libraryPath("/films//Été/ü.mkv"), "/films/Été/ü.mkv");
    EXPECT_EQ(pathFromLibraryPath("/films/b.mkv"), std::filesystem::path("/films/b.mkv"));
}

TEST(Titles, ComeFromTheStemWithSeparatorsAsSpaces)
{
    EXPECT_EQ(titleFromFileName("/films/The_Matrix.1999.1080p.mkv"), "The Matrix 1999 1080p");
    // With each underscore turned into a space nothing is left after trimming, so the whole file
    // name, extension included, serves as the title.
    EXPECT_EQ(titleFromFileName("/x/___.mkv"), "___.mkv");
    EXPECT_EQ(titleFromFileName("/x/__.mkv"), "__.mkv");
    EXPECT_EQ(titleFromFileName("/x/.hidden"), "hidden");
    // A run of separators becomes one space, whereas white space already in the name, as in the
    // next case, is trimmed only at the ends.
    EXPECT_EQ(titleFromFileName("/x/a..b.mkv"), "a b");
    EXPECT_EQ(titleFromFileName("/x/  a \tb  .mkv"), "a \tb");
}

TEST(CaseFolding, FoldsAsciiCyrillicAndLatin1CapitalsOnly)
{
    EXPECT_EQ(foldCase("ABC xyz"), "abc xyz");
    EXPECT_EQ(foldCase("ÉTÉ"), "été");
    // Two offsets are at work here: П (U+041F) moves by 0x20 to U+043F, but Ѐ (U+0400) and Џ
    // (U+040F) move by 0x50 to U+0450 and U+045F.
    EXPECT_EQ(foldCase("ПРИВЕТ Ѐ Џ"), "привет ѐ џ");
    // The multiplication sign U+00D7 lies amid the Latin-1 capitals and has no small form, so it
    // must be left out of their range.
    EXPECT_EQ(foldCase("×Þ"), "×þ");
    EXPECT_EQ(foldCase("ΑΒ"), "ΑΒ");
    EXPECT_EQ(foldCase("Ā"), "Ā");
    EXPECT_EQ(foldCase("😀A"), "😀a");
    // A lead byte at the very end has no second byte to read and is copied as it is.
    EXPECT_EQ(foldCase("a\xC3"), "a\xC3");
    EXPECT_NE(foldCase("L'été indien").find(foldCase("ÉTÉ")), std::string::npos);
    EXPECT_EQ(foldCase("αβ").find(foldCase("ΑΒ")), std::string::npos);
}

// The folding walked byte by byte as its rule reads, against foldCase, which folds runs of eight
// ASCII bytes at once: every ASCII byte at every place of a run, and two-byte letters across the
// runs' edges.
std::string foldedByteByByte(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 'A' && byte <= 'Z') {
            out += static_cast<char>(byte + 0x20);
        } else if (byte >= 0xC0 && byte <= 0xDF && i + 1 < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[++i]);
            // Five bits of the lead byte and six of the next make the code point. É is C3 89, so 3
            // << 6 | 9 = 0xC9, which folds to 0xE9 and is written as C3 A9.
            const char32_t c = (char32_t(byte & 0x1F) << 6) | (next & 0x3F);
            const char32_t folded = (c >= 0x410 && c <= 0x42F)                 ? c + 0x20
                                    : (c >= 0x400 && c <= 0x40F)               ? c + 0x50
                                    : (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20
                                                                               : c;
            // The lead byte can change as well: Р (U+0420, D0 A0) folds to U+0440, which is D1 80.
            // An unfolded letter is written from its own two bytes.
            out += static_cast<char>(folded == c ? byte : 0xC0 | (folded >> 6));
            out += static_cast<char>(folded == c ? next : 0x80 | (folded & 0x3F));
        } else {
            // Longer sequences pass through here byte by byte; their lead bytes are above 0xDF and
            // the rest lie in 0x80 to 0xBF, so none is taken for a letter.
            out += static_cast<char>(byte);
        }
    }
    return out;
}

TEST(CaseFolding, RunsOfAsciiFoldAsSingleBytes)
{
    // Twenty bytes cover texts shorter than a run, two whole runs of eight and a rest of up to
    // four.
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (int byte = 0; byte < 0x80; ++byte) {
                // The filler q is small already, so a difference can come only from the byte under
                // test.
                std::string text(length, 'q');
                text[at] = static_cast<char>(byte);
                ASSERT_EQ(foldCase(text), foldedByteByByte(text)) << length << " " << at << " " << byte;
            }
            for (const char* letter : {"É", "Ж", "×", "\xC3", "😀"}) {
                // Capitals all around the letter show whether the ASCII before and after it is
                // still folded when the letter breaks a run.
                std::string text(length, 'Q');
                // One Q gives way to up to four bytes. At place 7, É takes bytes 7 and 8 and so
                // straddles the edge of the first run.
                text.replace(at, 1, letter);
                ASSERT_EQ(foldCase(text), foldedByteByByte(text)) << length << " " << at << " " << letter;
            }
        }
    }
}

TEST(VideoFiles, KnowTheirExtensionsInAnyAsciiCase)
{
    for (const char* video : {"/v/A.MKV", "/v/a.Mp4", "/v/b.mk3d", "/v/c.dvr-ms", "/v/d.y4m", "/v/e.264"})
        EXPECT_TRUE(isVideoFile(video)) << video;
    // Only the last extension counts, so "a.mkv.part" is no video, and "/v/.mkv" has no extension
    // at all.
    for (const char* other : {"/v/a.mka", "/v/a.txt", "/v/.mkv", "/v/a.mkv.part", "/v/a", "/v/..", "/v/a.ogg"})
        EXPECT_FALSE(isVideoFile(other)) << other;
}

}  // namespace
