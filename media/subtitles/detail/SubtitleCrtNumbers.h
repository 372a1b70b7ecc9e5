// Numbers in subtitle text are read as the Windows C library reads them (saturating at 32 bits,
// independent of the process locale); the one place the parsers reach those helpers.
#pragma once

#include <cstdint>
#include <string_view>

namespace CorvelaneVideo::detail {

std::int32_t crtInt(std::string_view text);                    // atoi
std::uint32_t crtUnsigned(std::string_view text, int base);    // strtoul
double crtDouble(std::string_view text);                       // atof

}  // namespace CorvelaneVideo::detail
