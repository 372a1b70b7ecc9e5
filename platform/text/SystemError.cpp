#include "platform/text/SystemError.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace platform {

std::string systemErrorText(int errorNumber)
{
    // One "C" locale for the process; newlocale is thread-safe and the object is never freed.
    static const locale_t english = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (english == static_cast<locale_t>(nullptr))
        return std::strerror(errorNumber);
    return strerror_l(errorNumber, english);
}

}  // namespace platform
