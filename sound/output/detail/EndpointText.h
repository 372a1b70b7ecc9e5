// An endpoint's id and friendly name as UTF-8, read through its COM interfaces. Any thread that
// holds the device.
#pragma once

#include "platform/audio/CoreAudio.h"

#include <optional>
#include <string>

namespace Corvelane::detail {

// Empty when the id cannot be read.
std::string endpointId(win::IMMDevice* device);
// None when the property store holds no wide-string friendly name.
std::optional<std::string> endpointFriendlyName(win::IMMDevice* device);

}  // namespace Corvelane::detail
