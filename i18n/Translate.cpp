#include "i18n/Translate.h"

// First cut: every text comes back in English until the lookup lands.
namespace CorvelaneVideo {

UiLanguage::operator QString() const { return code(); }
QString UiLanguage::code() const { return QStringLiteral("en"); }
UiLanguage& UiLanguage::operator=(const QString&) { return *this; }

QString translateUi(QString text) { return text; }
UiLanguage uiLanguage() { return {}; }
QString detectUiLanguage() { return QStringLiteral("en"); }

namespace {
const TranslationTable& emptyTable()
{
    static const auto* table = new TranslationTable;
    return *table;
}
} // namespace

const TranslationTable& polishTranslations() { return emptyTable(); }
const TranslationTable& germanTranslations() { return emptyTable(); }
const TranslationTable& frenchTranslations() { return emptyTable(); }
const TranslationTable& spanishTranslations() { return emptyTable(); }

} // namespace CorvelaneVideo
