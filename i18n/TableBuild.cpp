/*
 * Builds a table from English to translated text; a text without an entry comes back unchanged, so
 * it shows in English.
 */
#include "i18n/detail/TableBuild.h"

namespace CorvelaneVideo::detail {

namespace {
QString toQString(std::u16string_view text)
{
    // QChar and char16_t are both 16 bits wide; the QString copies the characters, so the table
    // does not depend on the views.
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}
} // namespace

TranslationTable buildTranslationTable(std::span<const TranslationPair> pairs)
{
    TranslationTable table;
    table.reserve(qsizetype(pairs.size()));
    for (const TranslationPair& pair : pairs)
        table.insert(toQString(pair.english), toQString(pair.translated));
    return table;
}

QString lookUp(const TranslationTable& table, QString text)
{
    const auto found = table.constFind(text);
    if (found == table.constEnd())
        return text;  // moved out: a miss costs no reference count of its own
    return found.value();
}

} // namespace CorvelaneVideo::detail
