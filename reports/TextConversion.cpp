/*
 * Passes both conversions on to the platform's converters, but answers empty text itself without
 * calling them.
 */
#include "reports/TextConversion.h"

#include "platform/text/Unicode.h"

namespace CorvelaneVideo {

std::string wideToUtf8(const std::wstring& text)
{
    return text.empty() ? std::string() : platform::wideToUtf8(text);
}

std::wstring utf8ToWide(const std::string& text)
{
    return text.empty() ? std::wstring() : platform::utf8ToWide(text);
}

}  // namespace CorvelaneVideo
