#include "window/main/HandOffMessage.h"

namespace CorvelaneVideo {

std::optional<QString> readHandOff(const win::COPYDATASTRUCT* data)
{
    if (!data || data->dwData != kHandOffTag || data->cbData < 2 || !data->lpData)
        return std::nullopt;
    // The units as they are: fromUtf16 would take a leading U+FEFF for a byte-order mark and drop it.
    const auto* units = static_cast<const QChar*>(data->lpData);
    return QString(units, static_cast<qsizetype>(data->cbData / 2 - 1));
}

win::COPYDATASTRUCT makeHandOff(const std::u16string& units)
{
    win::COPYDATASTRUCT data;
    data.dwData = kHandOffTag;
    data.cbData = static_cast<win::DWORD>((units.size() + 1) * 2);
    data.lpData = const_cast<char16_t*>(units.c_str());
    return data;
}

}  // namespace CorvelaneVideo
