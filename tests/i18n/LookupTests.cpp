// The lookup: exact keys only (blanks, case, ellipsis, twins), the last pair of a repeated key,
// shared characters, and texts that are no key coming back unchanged in every language.
#include "i18n/Translate.h"
#include "i18n/detail/TableBuild.h"
#include "tests/i18n/Languages.h"
#include "tests/i18n/TextFiles.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using namespace CorvelaneVideo;
using detail::TranslationPair;

// The keys are close twins on purpose, differing in case, leading blanks or the ellipsis, so a
// lookup that normalizes its text would return the wrong twin. "About" stands twice, which makes
// nine pairs but eight distinct keys.
constexpr TranslationPair kTestPairs[] = {
    {u"Open file", u"Datei öffnen"},
    {u"Open file…", u"Datei öffnen …"},
    {u"  Codec: ", u"  Kodek: "},
    {u"Codec: ", u"Kodek: "},
    {u"Nothing is playing", u"Es läuft nichts"},
    {u"nothing is playing", u"es läuft nichts"},
    {u"About", u"Über (erste)"},
    {u"Line one\nline two", u"Zeile eins\nZeile zwei"},
    {u"About", u"Über"},
};

class TestTable : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one gets its own table.
    const TranslationTable table = detail::buildTranslationTable(kTestPairs);
    QString look(const char16_t* text) const { return detail::lookUp(table, QString::fromUtf16(text)); }
};

TEST_F(TestTable, KeysMatchOnlyWithEveryCharacter)
{
    EXPECT_EQ(look(u"Open file"), QStringLiteral(u"Datei öffnen"));
    EXPECT_EQ(look(u"Open file…"), QStringLiteral(u"Datei öffnen …"));
    EXPECT_EQ(look(u"  Codec: "), QStringLiteral(u"  Kodek: "));
    EXPECT_EQ(look(u"Codec: "), QStringLiteral(u"Kodek: "));
    EXPECT_EQ(look(u"Nothing is playing"), QStringLiteral(u"Es läuft nichts"));
    EXPECT_EQ(look(u"nothing is playing"), QStringLiteral(u"es läuft nichts"));
    EXPECT_EQ(look(u"Line one\nline two"), QStringLiteral(u"Zeile eins\nZeile zwei"));
    // Each of these misses a key by a small change, such as one blank, a carriage return or a
    // no-break space, or is empty. A miss must return the text itself, not an empty string.
    for (const char16_t* near : {u"open file", u"Open file ", u" Open file", u"Open file...", u"OPEN FILE",
                                 u"Codec:", u" Codec: ", u"Codec:  ", u"Nothing Is Playing",
                                 u"Line one line two", u"Line one\r\nline two", u"", u"Open\u00a0file"})
        EXPECT_EQ(look(near), QString::fromUtf16(near));
}

TEST_F(TestTable, LastPairOfARepeatedKeyIsInEffect)
{
    EXPECT_EQ(look(u"About"), QStringLiteral(u"Über"));
    // Nine pairs give eight entries: the second "About" replaces the first instead of being added
    // beside it.
    EXPECT_EQ(table.size(), qsizetype(std::size(kTestPairs)) - 1);
}

TEST_F(TestTable, ResultSharesItsCharacters)
{
    const QString key = QStringLiteral("Open file");
    // Comparing the constData pointers, not the characters, proves that a hit hands out the
    // table's own buffer without a deep copy.
    EXPECT_EQ(detail::lookUp(table, key).constData(), table.value(key).constData());
    // toUpper builds the text at run time, so the miss is checked with ordinary shared data and
    // not with a literal's static characters. The caller's own buffer must come back.
    const QString other = QStringLiteral("no key at all").toUpper();
    EXPECT_EQ(detail::lookUp(table, other).constData(), other.constData());
}

// With the language "en" nothing is translated, not even a key.
TEST(Translate, EnglishReturnsEveryTextUnchanged)
{
    // The language is state of the whole process and is not put back afterwards, so each test that
    // translates has to set it first.
    uiLanguage() = QStringLiteral("en");
    for (const QString& key : I18nTest::catalogueKeys())
        EXPECT_EQ(translateUi(key), key);
    // The English sides of the pairs are asked for as well, since these are the texts a
    // translation exists for.
    for (const I18nTest::TranslatedLanguage& language : I18nTest::translatedLanguages())
        for (const detail::TranslationPair& pair : language.pairs())
            EXPECT_EQ(translateUi(I18nTest::toQString(pair.english)), I18nTest::toQString(pair.english));
}

TEST(Translate, NonKeysComeBackUnchangedInEveryLanguage)
{
    const std::vector<QString> nonKeys = I18nTest::nonKeys();
    // An empty list would let the loops below pass without checking anything.
    ASSERT_FALSE(nonKeys.empty());
    for (const QString& code : I18nTest::allLanguageCodes()) {
        uiLanguage() = code;
        // If the assignment did not take effect, the texts would be checked under another language
        // and could still pass.
        ASSERT_EQ(uiLanguage().code(), code);
        for (const QString& text : nonKeys)
            EXPECT_EQ(translateUi(text), text) << code.toStdString() << ": " << text.toStdString();
    }
}

// Near misses of every real key (a blank more, the first letter's case turned, three full stops
// for the ellipsis) are no keys unless the catalogue has them as twins of their own.
QStringList nearMisses(const QString& key)
{
    QString turned = key;
    // The first character that is not blank is turned, so "  Name: " becomes "  name: ". A text of
    // blanks alone gives -1 and stays as it is.
    const qsizetype first = turned.indexOf(QRegularExpression(QStringLiteral("\\S")));
    if (first >= 0)
        turned[first] = turned[first].isUpper() ? turned[first].toLower() : turned[first].toUpper();
    QString dots = key;
    dots.replace(QChar(0x2026), QStringLiteral("..."));
    // Some of these can equal the key itself, as when it has no blanks to trim or no ellipsis. The
    // caller drops them, because the table contains the key.
    return {key + u' ', u' ' + key, key.trimmed(), turned, dots};
}

class TranslateIn : public ::testing::TestWithParam<I18nTest::TranslatedLanguage> {};

TEST_P(TranslateIn, KeysGiveTheirValueInEffectAndNearMissesStayEnglish)
{
    const I18nTest::TranslatedLanguage& language = GetParam();
    // The expected table is built here from the pair list, so a repeated key is expected with its
    // last value, just as in the lookup.
    const TranslationTable expected = detail::buildTranslationTable(language.pairs());
    uiLanguage() = QString::fromLatin1(language.code);
    for (auto entry = expected.cbegin(); entry != expected.cend(); ++entry) {
        EXPECT_EQ(translateUi(entry.key()), entry.value()) << entry.key().toStdString();
        for (const QString& near : nearMisses(entry.key())) {
            // A near miss that has an entry of its own in this language is a real twin and is
            // translated, so it is left out.
            if (!expected.contains(near)) {
                EXPECT_EQ(translateUi(near), near) << near.toStdString();
            }
        }
    }
}

TEST(Translate, AccessorsHoldTheTablesBuiltFromTheirPairs)
{
    // Whole tables are compared, so an accessor joined to the wrong language's pairs fails even
    // though each table is sound by itself.
    EXPECT_EQ(polishTranslations(), detail::buildTranslationTable(detail::polishPairs()));
    EXPECT_EQ(germanTranslations(), detail::buildTranslationTable(detail::germanPairs()));
    EXPECT_EQ(frenchTranslations(), detail::buildTranslationTable(detail::frenchPairs()));
    EXPECT_EQ(spanishTranslations(), detail::buildTranslationTable(detail::spanishPairs()));
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslateIn, ::testing::ValuesIn(I18nTest::translatedLanguages()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
