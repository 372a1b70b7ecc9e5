// Outside bytes through the text layer: UTF-8 and code-page decoding and the CRT number parsers.
// Invariants: conversions always give well-formed text, valid UTF-8 round-trips exactly, the
// ANSI code page round-trips every byte, and parsers never read past the text.
#include "platform/text/CodePage.h"
#include "platform/text/CrtNumbers.h"
#include "platform/text/Unicode.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::u16string utf16 = platform::utf8ToUtf16(bytes);
    const std::string back = platform::utf16ToUtf8(utf16);
    if (!platform::isValidUtf16(utf16) || !platform::isValidUtf8(back))
        std::abort();
    if (platform::isValidUtf8(bytes) && back != bytes)
        std::abort();
    if (platform::wideToUtf8(platform::utf8ToWide(bytes)) != back)
        std::abort();

    if (platform::utf16ToAnsi(platform::ansiToUtf16(bytes)) != bytes)
        std::abort();

    const char* text = bytes.c_str();
    const char* end = nullptr;
    platform::crtStrtod(text, &end);
    if (end < text || end > text + bytes.size())
        std::abort();
    for (int base : {0, 10, 16}) {
        platform::crtStrtoul32(text, &end, base);
        if (end < text || end > text + bytes.size())
            std::abort();
    }
    platform::crtAtoi32(std::string_view(bytes));
    platform::crtAtof(std::string_view(bytes));
    return 0;
}
