/*
 * Copies text into zero-terminated CoTaskMemAlloc blocks, which the receiver must release with
 * CoTaskMemFree.
 */
#include "platform/audio/detail/WideText.h"

#include "platform/audio/Com.h"
#include "platform/text/Unicode.h"

#include <cstring>

namespace win::detail {

LPWSTR taskMemoryString(std::u16string_view text)
{
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
    // The view need not end in a zero, so the terminator is added separately.
    copy[text.size()] = 0;
    return copy;
}

LPWSTR taskMemoryStringFromUtf8(std::string_view text)
{
    return taskMemoryString(platform::utf8ToUtf16(text));
}

}  // namespace win::detail
