// The bytes of one WM_COPYDATA frame on the local socket: dwData as a little-endian u64, cbData
// as a u32, one byte saying lpData is present, then cbData bytes; the reply is a little-endian
// i64. Pure functions, any thread.
#pragma once

#include "platform/window/WinWindow.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace win::detail {

constexpr std::size_t kFrameHeaderSize = 13;
constexpr std::uint32_t kMaxFrameData = 64 * 1024;

std::vector<std::uint8_t> encodeCopyDataFrame(const COPYDATASTRUCT& data);

struct FrameHeader {
    std::uint64_t dwData = 0;
    std::uint32_t cbData = 0;
    bool hasData = false;
};
// Reads the header from at least kFrameHeaderSize bytes.
FrameHeader decodeFrameHeader(const std::uint8_t* bytes);

std::vector<std::uint8_t> encodeReply(std::int64_t result);
std::int64_t decodeReply(const std::uint8_t* bytes);

}  // namespace win::detail
