#pragma once
// The interface language and the lookup of interface texts.
// translateUi may be called on any thread. The language code is read by every call and written
// only on the GUI thread (MainWindow::setInterfaceLanguage); a call that overlaps a change sees
// the old or the new code whole. Tables are built once, at their first use, and live until exit.
#include <QHash>
#include <QString>

namespace CorvelaneVideo {

using TranslationTable = QHash<QString, QString>;

// A handle on the process-wide language code, one of "en", "uk", "pl", "de", "fr", "es".
// Reading gives a copy of the code; assigning one of the six codes publishes it to every thread
// (any other text is ignored).
class UiLanguage {
public:
    operator QString() const;
    QString code() const;
    UiLanguage& operator=(const QString& code);
    bool operator==(const QString& other) const { return code() == other; }
};

QString translateUi(QString text);
UiLanguage uiLanguage();
QString detectUiLanguage();

const TranslationTable& polishTranslations();
const TranslationTable& germanTranslations();
const TranslationTable& frenchTranslations();
const TranslationTable& spanishTranslations();

} // namespace CorvelaneVideo
