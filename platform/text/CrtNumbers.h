// Number parsing as the Windows C runtime does it, whatever the process locale: leading white
// space, an optional sign, and 32-bit results that saturate (glibc's atoi/strtoul use 64 bits).
// Pure functions, any thread. END (when not null) receives the first byte not read.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// atoi: decimal; out-of-range values become INT32_MAX or INT32_MIN; no number gives 0.
std::int32_t crtAtoi32(std::string_view text);
std::int32_t crtAtoi32(const char* text);

// strtoul: BASE 0 (prefix decides: "0x" hex, "0" octal) or 2..36; a minus sign negates modulo
// 2^32; values past 32 bits become 0xFFFFFFFF; no number gives 0 with END at TEXT.
std::uint32_t crtStrtoul32(const char* text, const char** end, int base);

// strtod: decimal or "0x" hexadecimal, "inf", "infinity", "nan", "nan(...)"; overflow gives
// plus or minus infinity, underflow plus or minus 0; no number gives 0 with END at TEXT.
double crtStrtod(const char* text, const char** end);

// atof: strtod without the end.
double crtAtof(std::string_view text);
double crtAtof(const char* text);

}  // namespace platform
