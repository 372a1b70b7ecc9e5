/*
 * Gives the i18n tests one list of the translated languages and turns the program's UTF-16 views
 * into QStrings. The codes are derived from that list, so a language added there reaches the tests
 * that loop over it.
 */
#include "tests/i18n/Languages.h"

#include "i18n/Catalogue.h"

namespace I18nTest {

using namespace CorvelaneVideo::detail;

std::span<const TranslatedLanguage> translatedLanguages()
{
    // Static storage keeps the returned span valid after the call.
    static constexpr TranslatedLanguage languages[] = {
        {"uk", "Ukrainian", ukrainianPairs}, {"pl", "Polish", polishPairs}, {"de", "German", germanPairs},
        {"fr", "French", frenchPairs},       {"es", "Spanish", spanishPairs},
    };
    return languages;
}

void PrintTo(const TranslatedLanguage& language, std::ostream* out)
{
    *out << language.name;
}

std::vector<QString> allLanguageCodes()
{
    std::vector<QString> codes{QStringLiteral("en")};
    for (const TranslatedLanguage& language : translatedLanguages())
        codes.push_back(QString::fromLatin1(language.code));
    return codes;
}

QString toQString(std::u16string_view text)
{
    // The length is passed because a view need not end with a null character.
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

std::vector<QString> catalogueKeys()
{
    std::vector<QString> keys;
    for (std::u16string_view key : CorvelaneVideo::interfaceCatalogue())
        keys.push_back(toQString(key));
    return keys;
}

} // namespace I18nTest
