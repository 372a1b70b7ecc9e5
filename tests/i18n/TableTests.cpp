// The five tables against the catalogue: every key is a catalogue text, pairs come in the
// catalogue's order, every value keeps what callers rely on (placeholders, blanks at the ends,
// line breaks, key hints, the maker's host), no text that must stay English is a key, and a complete table holds
// every catalogue text. The translations land table by table: completeness is skipped, with a
// message, while a table is short.
#include "i18n/Catalogue.h"
#include "i18n/detail/TableBuild.h"
#include "tests/i18n/Languages.h"
#include "tests/i18n/TextFiles.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <set>

namespace {

using namespace CorvelaneVideo;
using I18nTest::TranslatedLanguage;

constexpr qsizetype kCatalogueSize = 435;

std::map<QString, int> catalogueNumbers()
{
    std::map<QString, int> numbers;
    int number = 0;
    for (const QString& key : I18nTest::catalogueKeys())
        numbers.emplace(key, ++number);
    return numbers;
}

TEST(Catalogue, HoldsItsTextsOnceEachAndTheMakersHost)
{
    const std::vector<QString> keys = I18nTest::catalogueKeys();
    ASSERT_EQ(qsizetype(keys.size()), kCatalogueSize);
    EXPECT_EQ(catalogueNumbers().size(), keys.size());
    EXPECT_EQ(keys[270], QStringLiteral("Saved. You can send the file to the address on " CORVELANE_MAKER_HOST "."));
    EXPECT_EQ(keys[0], QStringLiteral("  Name: "));
    EXPECT_EQ(keys[434], QStringLiteral("Corvelane Sound"));
}

TEST(Catalogue, NoTextThatMustStayEnglishIsAKey)
{
    const std::map<QString, int> numbers = catalogueNumbers();
    for (const QString& text : I18nTest::nonKeys())
        EXPECT_FALSE(numbers.contains(text)) << text.toStdString() << " is catalogue text " << numbers.at(text);
}

QStringList placeholders(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
    QStringList found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        found << match.captured();
    return found;
}

// A blank is the ordinary space or, in French values, the no-break space.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\u00A0';
}

qsizetype leadingBlanks(const QString& text)
{
    qsizetype count = 0;
    while (count < text.size() && isBlank(text[count]))
        ++count;
    return count;
}

qsizetype trailingBlanks(const QString& text)
{
    qsizetype count = 0;
    while (count < text.size() && isBlank(text[text.size() - 1 - count]))
        ++count;
    return count;
}

// A key that ends with a one-character key hint, such as "Mute (M)" or "Always on top  (T)".
QString singleKeyHint(const QString& key)
{
    static const QRegularExpression hint(QStringLiteral("\\((\\S)\\)$"));
    const QRegularExpressionMatch match = hint.match(key);
    return match.hasMatch() ? match.captured() : QString();
}

class Table : public ::testing::TestWithParam<TranslatedLanguage> {
protected:
    const TranslatedLanguage& language = GetParam();
    const TranslationTable table = detail::buildTranslationTable(language.pairs());
};

TEST_P(Table, EveryKeyIsACatalogueTextInCatalogueOrder)
{
    const std::map<QString, int> numbers = catalogueNumbers();
    std::set<int> seen;
    int last = 0;
    for (const detail::TranslationPair& pair : language.pairs()) {
        const QString key = I18nTest::toQString(pair.english);
        const auto found = numbers.find(key);
        ASSERT_NE(found, numbers.end()) << "no catalogue text: " << key.toStdString();
        if (seen.insert(found->second).second) {
            EXPECT_GT(found->second, last) << "out of catalogue order: " << key.toStdString();
            last = found->second;
        } else {
            // Only the Ukrainian list repeats keys.
            EXPECT_STREQ(language.code, "uk") << "repeated key: " << key.toStdString();
        }
    }
}

TEST_P(Table, EveryValueKeepsWhatCallersJoinAndFillIn)
{
    for (auto entry = table.cbegin(); entry != table.cend(); ++entry) {
        const QString& key = entry.key();
        const QString& value = entry.value();
        const std::string row = key.toStdString() + " -> " + value.toStdString();
        EXPECT_FALSE(value.isEmpty()) << row;
        EXPECT_EQ(placeholders(value), placeholders(key)) << row;
        EXPECT_EQ(leadingBlanks(value), leadingBlanks(key)) << row;
        EXPECT_EQ(trailingBlanks(value), trailingBlanks(key)) << row;
        EXPECT_EQ(value.count(u'\n'), key.count(u'\n')) << row;
        EXPECT_FALSE(value.contains(u'\t')) << row;
        // Three full stops stand, where a language writes them, only for the key's ellipsis.
        if (value.contains(QStringLiteral("..."))) {
            EXPECT_TRUE(key.contains(u'\u2026')) << row;
        }
        if (key.contains(QStringLiteral(CORVELANE_MAKER_HOST))) {
            EXPECT_TRUE(value.contains(QStringLiteral(CORVELANE_MAKER_HOST))) << row;
        }
        const QString hint = singleKeyHint(key);
        if (!hint.isEmpty()) {
            // The hint names the same key and follows the text after one blank.
            EXPECT_TRUE(value.contains(u' ' + hint)) << row;
            EXPECT_FALSE(value.contains(QStringLiteral("  ") + hint)) << row;
        }
    }
}

TEST_P(Table, CompleteTableHoldsEveryCatalogueText)
{
    if (table.size() < kCatalogueSize)
        GTEST_SKIP() << "the " << language.name << " table holds " << table.size() << " of " << kCatalogueSize
                     << " catalogue texts so far";
    for (const QString& key : I18nTest::catalogueKeys())
        EXPECT_TRUE(table.contains(key)) << key.toStdString();
    EXPECT_EQ(table.size(), kCatalogueSize);
}

INSTANTIATE_TEST_SUITE_P(Languages, Table, ::testing::ValuesIn(I18nTest::translatedLanguages()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
