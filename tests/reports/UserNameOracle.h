// The user-name mask as its first form wrote it, replacing in place (each replacement moves the
// rest of the text, so its cost grows with the number of occurrences times the text's length):
// the reference that the one-pass mask must agree with. NAME is the user name as the mask gets
// it. Any thread.
#pragma once

#include <string>

namespace CorvelaneTest {

inline std::string oracleMaskUserName(std::string text, const std::string& name)
{
    auto isAsciiLetterOrDigit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    if (name.size() < 3)
        return text;
    const std::string replacement = "<user>";
    std::size_t position = 0;
    while (position + name.size() <= text.size()) {
        const std::size_t found = text.find(name, position);
        if (found == std::string::npos)
            break;
        const std::size_t after = found + name.size();
        const bool standsAlone = (found == 0 || !isAsciiLetterOrDigit(text[found - 1])) &&
                                 (after == text.size() || !isAsciiLetterOrDigit(text[after]));
        if (standsAlone) {
            text.replace(found, name.size(), replacement);
            position = found + replacement.size();
        } else {
            position = after;
        }
    }
    return text;
}

}  // namespace CorvelaneTest
