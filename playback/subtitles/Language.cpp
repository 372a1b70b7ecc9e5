/*
 * Brings language texts to one code by searching two small tables, and offers a case-blind
 * substring test. Both functions lower-case the text first, because the tables and the needle are
 * in lower case.
 */
#include "playback/subtitles/Language.h"

#include "media/subtitles/SubtitleText.h"

#include <array>
#include <string_view>

namespace CorvelaneVideo {

namespace {

struct LanguageForms {
    std::string_view twoLetters;
    // The form normalizeLanguage returns, whichever of the three matched.
    std::string_view threeLetters;
    std::string_view name;
};

constexpr std::array<LanguageForms, 10> languages{{
    {"ru", "rus", "russian"},
    {"en", "eng", "english"},
    {"uk", "ukr", "ukrainian"},
    {"de", "deu", "german"},
    {"fr", "fra", "french"},
    {"es", "spa", "spanish"},
    {"it", "ita", "italian"},
    {"pl", "pol", "polish"},
    {"ja", "jpn", "japanese"},
    {"zh", "zho", "chinese"},
}};

// Bibliographic codes that files still carry, and their terminological twins.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> bibliographic{{
    {"ger", "deu"},
    {"fre", "fra"},
    {"chi", "zho"},
}};

}  // namespace

std::string normalizeLanguage(std::string text)
{
    const std::string lower = asciiLower(std::move(text));
    for (const LanguageForms& row : languages) {
        if (lower == row.twoLetters || lower == row.threeLetters || lower == row.name)
            return std::string(row.threeLetters);
    }
    // Reached only when no row above matched: "GER" is lower-cased, misses the first table and
    // becomes "deu" here.
    for (const auto& [old, code] : bibliographic) {
        if (lower == old)
            return std::string(code);
    }
    return lower;
}

// Only TEXT is lower-cased, so a needle with an ASCII capital, such as "Eng", never matches.
bool containsNoCase(const std::string& text, const char* lowerCaseNeedle)
{
    return asciiLower(text).find(lowerCaseNeedle) != std::string::npos;
}

}  // namespace CorvelaneVideo
