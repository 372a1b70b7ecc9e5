/*
 * Filters out names that say nothing about the colour, so callers can treat an empty string as not
 * stated.
 */
#include "media/probe/ColourName.h"

#include <array>
#include <string_view>

namespace CorvelaneVideo {

std::string colourNameOrEmpty(const char* name)
{
    static constexpr std::array<std::string_view, 3> unsaid = {"unknown", "unspecified", "reserved"};
    // Tested first, since comparing a string_view with a null pointer is undefined.
    if (!name)
        return {};
    for (std::string_view word : unsaid) {
        if (word == name)
            return {};
    }
    return name;
}

}  // namespace CorvelaneVideo
