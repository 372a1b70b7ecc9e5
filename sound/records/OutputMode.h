// How an output is asked to reach the device. Any value other than the three behaves as Shared.
#pragma once

#include <cstdint>

namespace Corvelane {

enum class OutputMode : std::uint8_t {
    Shared = 0,      // through the Windows mixer
    Exclusive = 1,   // the program owns the device
    AutoDirect = 2,  // exclusive first, shared when exclusive cannot be had
};

}  // namespace Corvelane
