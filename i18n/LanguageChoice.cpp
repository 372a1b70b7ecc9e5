/*
 * A saved code wins if it is one of the six listed, else the system language decides, with English
 * for the rest.
 */
#include "i18n/detail/LanguageChoice.h"

#include "i18n/Translate.h"

#include <QSettings>

namespace CorvelaneVideo {

namespace detail {

QString languageCodeFor(const QString& setting, QLocale::Language system)
{
    // "DE", "de_DE" and an empty text match nothing here and go on to the system language.
    for (const char* code : {"uk", "en", "pl", "de", "fr", "es"})
        if (setting == QLatin1StringView(code))
            return QString::fromLatin1(code);
    switch (system) {
    case QLocale::French: return QStringLiteral("fr");
    case QLocale::German: return QStringLiteral("de");
    case QLocale::Polish: return QStringLiteral("pl");
    case QLocale::Spanish: return QStringLiteral("es");
    case QLocale::Ukrainian: return QStringLiteral("uk");
    default: return QStringLiteral("en");
    }
}

} // namespace detail

// QSettings() finds its store by the organization and application names, so set both first.
QString detectUiLanguage()
{
    // No default: a missing key reads as the empty text, which is no code.
    const QString setting = QSettings().value(QStringLiteral("ui/language")).toString();
    return detail::languageCodeFor(setting, QLocale::system().language());
}

} // namespace CorvelaneVideo
