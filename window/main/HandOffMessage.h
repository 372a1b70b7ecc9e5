// The single-instance hand-off message: a path in a WM_COPYDATA record tagged "CVW1". Pure
// functions; the record is read during the call only. Any thread.
#pragma once

#include "platform/window/WinWindow.h"

#include <QString>

#include <optional>
#include <string>

namespace CorvelaneVideo {

// The tag: the bytes "C", "V", "W", "1" from the most to the least significant.
inline constexpr win::ULONG_PTR kHandOffTag = 0x43565731;

// The path of an accepted record: the right tag in all 64 bits, cbData at least 2 and data
// present; the first cbData / 2 - 1 code units. Empty for any other record.
std::optional<QString> readHandOff(const win::COPYDATASTRUCT* data);

// The record for PATH; it points into UNITS, which must outlive it.
win::COPYDATASTRUCT makeHandOff(const std::u16string& units);

}  // namespace CorvelaneVideo
