// The current time in Unix seconds, as the library stamps rows.
#pragma once

#include <chrono>
#include <cstdint>

namespace CorvelaneVideo::detail {

inline std::int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace CorvelaneVideo::detail
