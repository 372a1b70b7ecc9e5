// The layer's side of its test seam: every call reports itself (call log, scripted failures).
// Any thread; the state is guarded by a mutex.
#pragma once

#include "platform/net/TestSeam.h"
#include "platform/text/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

// Logs "KIND DETAILS"; the error code of a scripted failure, if this call must fail.
std::optional<win::DWORD> enterNetCall(std::string_view kind, std::string_view details = {});

std::string seamCaFile();
std::optional<int> seamTimeout();

}  // namespace platform::net
