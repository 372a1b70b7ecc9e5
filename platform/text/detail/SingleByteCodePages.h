// The single-byte code pages the program knows, as tables of their upper halves (bytes 80-FF);
// bytes below 80 are ASCII. Bytes a code page leaves undefined map to the C1 control of the same
// value, as Windows' own tables do.
#pragma once

#include <array>
#include <optional>

namespace platform::detail {

using UpperHalf = std::array<char16_t, 128>;

// The table of CODEPAGE (1252 or 1251), or null for any other.
const UpperHalf* singleByteTable(unsigned codePage);

char16_t decodeSingleByte(const UpperHalf& table, unsigned char byte);
std::optional<unsigned char> encodeSingleByte(const UpperHalf& table, char16_t unit);

}  // namespace platform::detail
