// The layer's side of its test seam: every call reports itself (call log, scripted failures)
// once a test has installed the seam, and nothing is built or kept before that. Any thread; the
// state is guarded by a mutex.
#pragma once

#include "platform/net/TestSeam.h"
#include "platform/text/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

bool seamInstalled();

// Logs "KIND DETAILS"; the error code of a scripted failure, if this call must fail.
std::optional<win::DWORD> enterInstalledNetCall(std::string_view kind, const std::string& details);

// DETAILS makes the logged text; it runs only while the seam is installed.
template <typename Details>
std::optional<win::DWORD> enterNetCall(std::string_view kind, Details&& details)
{
    if (!seamInstalled())
        return std::nullopt;
    return enterInstalledNetCall(kind, details());
}

inline std::optional<win::DWORD> enterNetCall(std::string_view kind)
{
    return enterNetCall(kind, [] { return std::string(); });
}

std::string seamCaFile();
std::optional<int> seamTimeout();

}  // namespace platform::net
