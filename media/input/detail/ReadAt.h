// The read-ahead's reader over a file handle: positions, then reads in pieces of at most 1 MiB.
// Used only by the prefetcher's worker once the prefetcher exists.
#pragma once

#include "platform/text/WinTypes.h"

#include <cstdint>

namespace CorvelaneVideo::detail {

// The bytes read (0 for a LENGTH of 0 or at the end), or -1 when nothing could be read.
std::int64_t readAt(win::HANDLE file, std::uint64_t offset, std::uint8_t* buffer, std::uint64_t length);

}  // namespace CorvelaneVideo::detail
