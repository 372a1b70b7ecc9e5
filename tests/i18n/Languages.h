#pragma once
// The five translated languages with their pair lists, and the catalogue as QStrings, for the
// suite's tests. Constant data, any thread.
#include "i18n/detail/TranslationPairs.h"

#include <QString>

#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace I18nTest {

struct TranslatedLanguage {
    const char* code;
    const char* name;
    std::span<const CorvelaneVideo::detail::TranslationPair> (*pairs)();
};

std::span<const TranslatedLanguage> translatedLanguages();

// Names a parameter in gtest's listing by its language.
void PrintTo(const TranslatedLanguage& language, std::ostream* out);

// The six codes, English first.
std::vector<QString> allLanguageCodes();

QString toQString(std::u16string_view text);

std::vector<QString> catalogueKeys();

} // namespace I18nTest
