#include "sound/cue/CueText.h"

#include "platform/text/CodePage.h"
#include "platform/text/Unicode.h"

namespace Corvelane {
namespace {

// The lead byte's count of continuation bytes, or -1 when it cannot start a sequence. Only the
// shape is checked: a sheet that passes is taken as UTF-8 as it is.
int continuationCount(unsigned char lead)
{
    if (lead < 0x80)
        return 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return -1;
}

bool looksLikeUtf8(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const int count = continuationCount(static_cast<unsigned char>(bytes[i]));
        if (count < 0 || bytes.size() - i - 1 < static_cast<std::size_t>(count))
            return false;
        for (int k = 1; k <= count; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        i += 1 + count;
    }
    return true;
}

}  // namespace

std::string decodeCueText(const std::string& bytes)
{
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    if (looksLikeUtf8(bytes))
        return bytes;
    const std::u16string wide = platform::ansiToUtf16(bytes);
    if (wide.empty())
        return bytes;
    std::string utf8 = platform::utf16ToUtf8(wide);
    return utf8.empty() ? bytes : utf8;
}

}  // namespace Corvelane
