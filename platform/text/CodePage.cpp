/*
 * Converts text between UTF-16 and either UTF-8 or a single-byte code page, behind calls shaped
 * like the Windows ones. Both calls take the same path: check the arguments, resolve the code
 * page, check the flags, convert the whole input into a temporary string, then let deliver report
 * its size or copy it out. The ANSI page is one atomic shared by the process, read through GetACP.
 * ansiToUtf16 and utf16ToAnsi skip the checks and use that page's table directly.
 */
#include "platform/text/CodePage.h"

#include "platform/text/TestSeam.h"
#include "platform/text/detail/SingleByteCodePages.h"
#include "platform/text/detail/UnicodeCodec.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Relaxed access is enough, since no other data is published along with this value.
std::atomic<win::UINT> ansiCodePage{1252};

using platform::detail::UpperHalf;

// What a call's code page stands for: UTF-8, or a single-byte table.
struct CodePageChoice {
    bool utf8 = false;
    const UpperHalf* table = nullptr;
    bool known() const { return utf8 || table; }
};

// CP_ACP is replaced by the current ANSI page before the table lookup. A page without a table
// comes back with known() false, which callers must test before they use the table.
CodePageChoice resolve(win::UINT codePage)
{
    if (codePage == win::CP_UTF8)
        return {true, nullptr};
    if (codePage == win::CP_ACP)
        codePage = win::GetACP();
    return {false, platform::detail::singleByteTable(codePage)};
}

int fail(win::DWORD error)
{
    win::SetLastError(error);
    return 0;
}

// The common tail of both calls: report the size, or copy when the caller's buffer holds it.
template <typename Unit>
int deliver(const std::basic_string<Unit>& converted, Unit* out, int outCount)
{
    const int size = static_cast<int>(converted.size());
    // A size query is answered before the capacity test, which would otherwise reject it as a
    // buffer too small.
    if (outCount == 0)
        return size;
    if (size > outCount)
        return fail(win::ERROR_INSUFFICIENT_BUFFER);
    // No zero is added here; the output ends in one only if the converted input did.
    std::copy(converted.begin(), converted.end(), out);
    return size;
}

std::u16string decodeSingleBytes(const UpperHalf& table, std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (char byte : bytes)
        out += platform::detail::decodeSingleByte(table, static_cast<unsigned char>(byte));
    return out;
}

std::string encodeSingleBytes(const UpperHalf& table, std::u16string_view text, char fallback,
                              bool& usedFallback)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        auto byte = platform::detail::encodeSingleByte(table, unit);
        // Stays true once a unit has no byte in the table. Units are encoded one by one, so a
        // surrogate pair makes two output bytes.
        usedFallback = usedFallback || !byte;
        out += byte ? static_cast<char>(*byte) : fallback;
    }
    return out;
}

template <typename Unit>
std::size_t inputLength(const Unit* text, int count)
{
    if (count >= 0)
        return static_cast<std::size_t>(count);
    // Callers have already refused counts below -1, so this is the zero-terminated case: "ab"
    // counts as 3.
    return std::char_traits<Unit>::length(text) + 1;  // the NUL is converted too
}

}  // namespace

namespace win {

UINT GetACP()
{
    return ansiCodePage.load(std::memory_order_relaxed);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int byteCount, LPWSTR wide,
                        int wideCount)
{
    // A null output pointer is accepted only with a count of 0, the size query.
    if (!multiByte || byteCount == 0 || byteCount < -1 || wideCount < 0 || (wideCount > 0 && !wide))
        return fail(ERROR_INVALID_PARAMETER);
    const CodePageChoice choice = resolve(codePage);
    if (!choice.known())
        return fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0)
        return fail(ERROR_INVALID_FLAGS);
    const std::string_view bytes(multiByte, inputLength(multiByte, byteCount));
    bool valid = true;
    const std::u16string converted =
        choice.utf8 ? platform::detail::utf8ToUtf16(bytes, valid) : decodeSingleBytes(*choice.table, bytes);
    // Without the flag the converted text is still delivered. Single-byte pages leave valid true,
    // so the flag cannot make them fail.
    if (!valid && (flags & MB_ERR_INVALID_CHARS))
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    return deliver(converted, wide, wideCount);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideCount, LPSTR multiByte,
                        int byteCount, LPCCH defaultChar, LPBOOL usedDefaultChar)
{
    if (!wide || wideCount == 0 || wideCount < -1 || byteCount < 0 || (byteCount > 0 && !multiByte))
        return fail(ERROR_INVALID_PARAMETER);
    const CodePageChoice choice = resolve(codePage);
    if (!choice.known())
        return fail(ERROR_INVALID_PARAMETER);
    // UTF-8 has no default character: Windows refuses the arguments rather than ignore them.
    if (choice.utf8 && (defaultChar || usedDefaultChar))
        return fail(ERROR_INVALID_PARAMETER);
    // The one flag accepted belongs to UTF-8; single-byte pages take none.
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0 || (!choice.utf8 && flags != 0))
        return fail(ERROR_INVALID_FLAGS);
    const std::u16string_view text(wide, inputLength(wide, wideCount));
    bool valid = true;
    bool usedFallback = false;
    const std::string converted =
        choice.utf8 ? platform::detail::utf16ToUtf8(text, valid)
                    : encodeSingleBytes(*choice.table, text, defaultChar ? *defaultChar : '?',
                                        usedFallback);
    if (!valid && (flags & WC_ERR_INVALID_CHARS))
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    // Set before delivery, so a size query or a buffer that is too small reports it too.
    if (usedDefaultChar)
        *usedDefaultChar = usedFallback ? TRUE : FALSE;
    return deliver(converted, multiByte, byteCount);
}

}  // namespace win

namespace platform {

std::u16string ansiToUtf16(std::string_view bytes)
{
    // The table is dereferenced untested, which relies on ansiCodePage holding only pages that
    // have one; setAnsiCodePage keeps others out.
    return decodeSingleBytes(*detail::singleByteTable(win::GetACP()), bytes);
}

std::string utf16ToAnsi(std::u16string_view text)
{
    bool usedFallback = false;
    return encodeSingleBytes(*detail::singleByteTable(win::GetACP()), text, '?', usedFallback);
}

namespace seam {

void setAnsiCodePage(win::UINT codePage)
{
    if (detail::singleByteTable(codePage))
        ansiCodePage.store(codePage, std::memory_order_relaxed);
}

}  // namespace seam

}  // namespace platform
