#include "i18n/Translate.h"

#include "i18n/detail/TableBuild.h"
#include "i18n/detail/TranslationBuilds.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace CorvelaneVideo {

namespace {

// The six codes by index; English first, then translateUi's order of comparison.
enum class Language : std::uint8_t { en, uk, pl, de, fr, es };
constexpr int kLanguages = 6;
constexpr const char16_t* kCodes[kLanguages] = {u"en", u"uk", u"pl", u"de", u"fr", u"es"};

QString codeText(Language language)
{
    // Over the constant characters: copies share them and nothing is freed at exit.
    const char16_t* code = kCodes[int(language)];
    return QString::fromRawData(reinterpret_cast<const QChar*>(code), 2);
}

std::optional<Language> languageOf(const QString& code)
{
    for (int index = 0; index < kLanguages; ++index)
        if (code == codeText(Language(index)))
            return Language(index);
    return std::nullopt;
}

// The published code: one byte, so a reader sees the old or the new language whole. Filled
// once, by the first reader; leaked, since detached jobs may translate after main returns.
std::atomic<Language>& publishedLanguage()
{
    static auto* const language =
        new std::atomic<Language>(languageOf(detectUiLanguage()).value_or(Language::en));
    return *language;
}

Language currentLanguage() { return publishedLanguage().load(std::memory_order_acquire); }

std::atomic<int> tableBuilds[kLanguages];

// Builds one language's table; the caller holds it in a function-local static, so two threads
// arriving at once build it once, and the table is never destroyed.
const TranslationTable* leakedTable(Language language, std::span<const detail::TranslationPair> pairs)
{
    auto* table = new TranslationTable(detail::buildTranslationTable(pairs));
    tableBuilds[int(language)].fetch_add(1, std::memory_order_relaxed);
    return table;
}

} // namespace

UiLanguage::operator QString() const { return code(); }

QString UiLanguage::code() const { return codeText(currentLanguage()); }

UiLanguage& UiLanguage::operator=(const QString& code)
{
    if (const std::optional<Language> language = languageOf(code))
        publishedLanguage().store(*language, std::memory_order_release);
    return *this;
}

UiLanguage uiLanguage()
{
    publishedLanguage();
    return {};
}

QString translateUi(QString text)
{
    const TranslationTable* table = nullptr;
    switch (currentLanguage()) {
    case Language::en:
        return text;
    case Language::uk: {
        static const TranslationTable* const ukrainianTranslations =
            leakedTable(Language::uk, detail::ukrainianPairs());
        table = ukrainianTranslations;
        break;
    }
    case Language::pl: table = &polishTranslations(); break;
    case Language::de: table = &germanTranslations(); break;
    case Language::fr: table = &frenchTranslations(); break;
    case Language::es: table = &spanishTranslations(); break;
    }
    return detail::lookUp(*table, std::move(text));
}

const TranslationTable& polishTranslations()
{
    static const TranslationTable* const table = leakedTable(Language::pl, detail::polishPairs());
    return *table;
}

const TranslationTable& germanTranslations()
{
    static const TranslationTable* const table = leakedTable(Language::de, detail::germanPairs());
    return *table;
}

const TranslationTable& frenchTranslations()
{
    static const TranslationTable* const table = leakedTable(Language::fr, detail::frenchPairs());
    return *table;
}

const TranslationTable& spanishTranslations()
{
    static const TranslationTable* const table = leakedTable(Language::es, detail::spanishPairs());
    return *table;
}

namespace detail {

int translationTableBuilds(const QString& code)
{
    const std::optional<Language> language = languageOf(code);
    return language ? tableBuilds[int(*language)].load() : 0;
}

} // namespace detail

} // namespace CorvelaneVideo
