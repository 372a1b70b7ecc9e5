// The shell layer's seam state as its calls read it.
#pragma once

#include "platform/shell/TestSeam.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform::detail {

// Logs a delete of PATH and takes the fault set for it, if any.
std::optional<seam::DeleteFault> takeDeleteFault(std::u16string_view path, win::WORD flags);

// The desktop's handler a test set, if any.
std::optional<std::filesystem::path> scriptedDesktopHandler();

}  // namespace platform::detail
