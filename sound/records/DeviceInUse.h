// The phrase that every message of the output about a device held by another program carries.
// The layers above match on it: the controller to fall back to shared output, the window to show
// its own advice in place of the message. Constants; any thread.
#pragma once

#include <string_view>

namespace Corvelane {

inline constexpr std::string_view deviceInUsePhrase = "in use by another program";

// For the texts that must carry the phrase, checked where they are written down.
constexpr bool saysDeviceInUse(std::string_view message)
{
    return message.find(deviceInUsePhrase) != std::string_view::npos;
}

}  // namespace Corvelane
