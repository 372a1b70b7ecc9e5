// FFmpeg's colour names as the probe reports them. Pure; any thread.
#pragma once

#include <string>

namespace CorvelaneVideo {

// NAME, or an empty string for a null pointer and for exactly "unknown", "unspecified" and
// "reserved" (FFmpeg's words for "not said").
std::string colourNameOrEmpty(const char* name);

}  // namespace CorvelaneVideo
