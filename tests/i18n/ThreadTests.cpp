// translateUi across threads: first calls that arrive together build one table, and a language
// switched 1000 times on one thread while others translate gives each call one language whole.
// Both run in the tsan build too, where a data race fails them.
#include "i18n/Translate.h"
#include "i18n/detail/TableBuild.h"
#include "i18n/detail/TranslationBuilds.h"
#include "tests/i18n/Languages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace CorvelaneVideo;

// Every key of any table, and the catalogue's first texts, which a short table may lack.
std::vector<QString> someTexts()
{
    std::set<QString> texts;
    for (const I18nTest::TranslatedLanguage& language : I18nTest::translatedLanguages())
        for (const detail::TranslationPair& pair : language.pairs())
            texts.insert(I18nTest::toQString(pair.english));
    const std::vector<QString> catalogue = I18nTest::catalogueKeys();
    texts.insert(catalogue.begin(), catalogue.begin() + 40);
    texts.insert(QStringLiteral("/thumbs/"));
    return {texts.begin(), texts.end()};
}

class FirstCalls : public ::testing::TestWithParam<I18nTest::TranslatedLanguage> {};

TEST_P(FirstCalls, TwoThreadsArrivingTogetherBuildOneTable)
{
    const QString code = QString::fromLatin1(GetParam().code);
    const std::vector<QString> texts = someTexts();
    uiLanguage() = code;
    std::latch start(2);
    std::vector<QString> results[2];
    auto translateAll = [&](std::vector<QString>& out) {
        start.arrive_and_wait();
        for (const QString& text : texts)
            out.push_back(translateUi(text));
    };
    std::thread first(translateAll, std::ref(results[0]));
    std::thread second(translateAll, std::ref(results[1]));
    first.join();
    second.join();
    EXPECT_EQ(detail::translationTableBuilds(code), 1);
    EXPECT_EQ(results[0], results[1]);
    const TranslationTable expected = detail::buildTranslationTable(GetParam().pairs());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(results[0][i], expected.value(texts[i], texts[i]));
}

INSTANTIATE_TEST_SUITE_P(Languages, FirstCalls, ::testing::ValuesIn(I18nTest::translatedLanguages()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each text's result in each language: a call overlapping a switch must give one of them.
std::map<QString, std::set<QString>> resultsInAnyLanguage(const std::vector<QString>& texts)
{
    std::map<QString, std::set<QString>> results;
    for (const QString& text : texts)
        results[text].insert(text);
    for (const I18nTest::TranslatedLanguage& language : I18nTest::translatedLanguages()) {
        const TranslationTable table = detail::buildTranslationTable(language.pairs());
        for (const QString& text : texts)
            results[text].insert(table.value(text, text));
    }
    return results;
}

TEST(LanguageSwitch, WorkersSeeOneLanguageWholeWhileTheCodeChanges)
{
    const std::vector<QString> texts = someTexts();
    const std::map<QString, std::set<QString>> allowed = resultsInAnyLanguage(texts);
    const std::vector<QString> codes = I18nTest::allLanguageCodes();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<long> calls{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                for (const QString& text : texts) {
                    const QString code = uiLanguage().code();
                    if (!allowed.at(text).contains(translateUi(text)) ||
                        std::find(codes.begin(), codes.end(), code) == codes.end())
                        wrong.fetch_add(1);
                    calls.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    }
    // Each switch waits for a worker's call after it, so every switch overlaps translations
    // however loaded the machine is.
    for (int change = 0; change < 1000; ++change) {
        uiLanguage() = codes[std::size_t(change) % codes.size()];
        const long before = calls.load();
        while (calls.load() == before)
            std::this_thread::yield();
    }
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(calls.load(), 0);
    for (const QString& code : codes)
        EXPECT_LE(detail::translationTableBuilds(code), 1) << code.toStdString();
}

TEST(LanguageSwitch, OnlyTheSixCodesAreAccepted)
{
    uiLanguage() = QStringLiteral("de");
    for (const char* refused : {"DE", " de", "de-DE", "ru", "", "d"}) {
        uiLanguage() = QString::fromLatin1(refused);
        EXPECT_EQ(uiLanguage().code(), QStringLiteral("de")) << refused;
    }
    uiLanguage() = QStringLiteral("pl");
    EXPECT_TRUE(uiLanguage() == QStringLiteral("pl"));
    EXPECT_EQ(QString(uiLanguage()), QStringLiteral("pl"));
}

} // namespace
