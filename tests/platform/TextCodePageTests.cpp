/*
 * Checks conversion between byte strings and UTF-16, both through the Win32-style calls with their
 * rules on sizes, flags and errors and through the string helpers for the ANSI code page. That
 * code page is process-wide state which the seam can switch between 1252 and 1251. The fixture
 * puts 1252 back after each test, because the test of the default relies on finding it.
 */
#include "platform/text/CodePage.h"
#include "platform/text/TestSeam.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace win;

class TextCodePage : public ::testing::Test {
protected:
    void TearDown() override { platform::seam::setAnsiCodePage(1252); }
};

TEST_F(TextCodePage, MultiByteToWideCharFollowsTheWindowsBufferContract)
{
    const char* text = "h\xC3\xA9!";
    // An output size of 0 asks for the length needed: 4 bytes make 3 units, since the accented
    // letter takes two bytes.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 4, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 4);  // with its NUL

    WCHAR small[2] = {};
    // A buffer that is too small gives 0, not the length needed.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 4, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    WCHAR out[8] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, out, 8), 4);
    EXPECT_EQ(std::u16string(out), u"h\u00E9!");

    // An input length of 0 is an error, not an empty result.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 0, out, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(437, 0, text, 4, out, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(TextCodePage, InvalidUtf8IsReplacedUnlessTheCallerAsksForStrictness)
{
    // The literal is split because b is a hex digit and would otherwise become part of the \xFF
    // escape.
    const char bad[] = "a\xFF" "b";
    WCHAR out[8] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, bad, 3, out, 8), 3);
    EXPECT_EQ(std::u16string(out, 3), u"a\uFFFDb");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, 3, out, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(TextCodePage, WideCharToMultiByteUtf8RefusesADefaultCharacter)
{
    const std::u16string text = u"\u20AC";
    char out[8] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), 1, out, 8, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(out, 3), "\xE2\x82\xAC");
    BOOL used = FALSE;
    // Asking whether a default character was used is itself an error for UTF-8, although the text
    // converts without trouble.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), 1, out, 8, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const std::u16string lone = {char16_t(0xD800)};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.c_str(), 1, out, 8, nullptr,
                                  nullptr),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(TextCodePage, AnsiIsWindows1252ByDefault)
{
    EXPECT_EQ(GetACP(), 1252u);
    // 0x81 has no character in Windows-1252 and passes through as U+0081.
    const char bytes[] = "\x80\x81\x9F\xE9";
    WCHAR out[4] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, 4, out, 4), 4);
    EXPECT_EQ(std::u16string(out, 4), u"\u20AC\u0081\u0178\u00E9");

    const std::u16string text = u"\u00E9\u0416\u20AC";
    char back[4] = {};
    BOOL used = FALSE;
    // The Cyrillic letter does not exist in 1252, so it becomes ? and sets the flag; the call
    // below puts the caller's own character there instead.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text.c_str(), 3, back, 4, nullptr, &used), 3);
    EXPECT_EQ(std::string(back, 3), "\xE9?\x80");
    EXPECT_EQ(used, TRUE);
    const char star = '*';
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text.c_str(), 3, back, 4, &star, &used), 3);
    EXPECT_EQ(std::string(back, 3), "\xE9*\x80");
}

TEST_F(TextCodePage, TheSeamSelectsWindows1251)
{
    platform::seam::setAnsiCodePage(1251);
    EXPECT_EQ(GetACP(), 1251u);
    EXPECT_EQ(platform::ansiToUtf16("\xC6\xE8\xB9\x88\x98"), u"\u0416\u0438\u2116\u20AC\u0098");
    EXPECT_EQ(platform::utf16ToAnsi(u"\u0416\u00E9"), "\xC6?");
    platform::seam::setAnsiCodePage(850);  // not a code page we carry: ignored
    EXPECT_EQ(GetACP(), 1251u);
}

TEST_F(TextCodePage, EveryByteRoundTripsInBothCodePages)
{
    for (UINT codePage : {1252u, 1251u}) {
        platform::seam::setAnsiCodePage(codePage);
        std::string all;
        // Starts at 1, leaving out NUL, so 255 bytes must give 255 units, including those without
        // an assigned character.
        for (int b = 1; b < 256; ++b)
            all += static_cast<char>(b);
        const std::u16string text = platform::ansiToUtf16(all);
        ASSERT_EQ(text.size(), all.size());
        EXPECT_EQ(platform::utf16ToAnsi(text), all) << codePage;
        // Starts as TRUE so that the call has to clear it.
        BOOL used = TRUE;
        std::vector<char> back(all.size());
        ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), back.data(),
                                      int(back.size()), nullptr, &used),
                  int(all.size()));
        EXPECT_EQ(used, FALSE);
    }
}

}  // namespace
