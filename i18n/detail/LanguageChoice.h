#pragma once
// The rule that picks the interface language from the stored setting and the system language.
// A pure function: detectUiLanguage feeds it the setting and QLocale::system's language.
#include <QLocale>
#include <QString>

namespace CorvelaneVideo::detail {

// SETTING counts only when it is exactly one of the six codes; otherwise the system language
// decides, and a language without a table gives "en".
QString languageCodeFor(const QString& setting, QLocale::Language system);

} // namespace CorvelaneVideo::detail
