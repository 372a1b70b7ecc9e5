// The count of DSD data bytes per channel that a DSF or DSDIFF file declares in its own header
// (FFmpeg's duration only stands in when this gives nothing). Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace Corvelane {

// Reads up to SIZE bytes at OFFSET into BUFFER and returns how many it read.
using DsdByteReader = std::function<std::size_t(std::uint64_t offset, std::uint8_t* buffer, std::size_t size)>;

// 0 when the file is not DSF or DSDIFF, cannot be read, or holds compressed (DST) data first.
std::uint64_t dsdDataBytesPerChannel(const std::filesystem::path& path, std::uint16_t channels);
std::uint64_t dsdDataBytesPerChannel(const DsdByteReader& read, std::uint16_t channels);

}  // namespace Corvelane
