// The choice of the interface language: the pure rule through its seam, and the same rows in
// child processes with their own locale variables and settings folder (Qt caches the system
// locale and the code is chosen once per process, so a row needs a process of its own).
#include "i18n/Translate.h"
#include "i18n/detail/LanguageChoice.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

using namespace CorvelaneVideo;

// Each row feeds both tests: the in-process one passes systemLanguage straight to the rule, the
// child-process one sets systemLocale in the environment. The two fields must name the same
// language, as de_AT.UTF-8 and German do, or the tests check different cases.
struct LanguageRow {
    const char* name;
    std::optional<const char*> setting;  // nullopt: no "ui/language" at all
    const char* systemLocale;
    QLocale::Language systemLanguage;
    const char* expected;
};

// A setting that is exactly the code of a table wins over the system. Any other setting, even one
// with a blank or a region, counts as none, and the system language decides; without a table for
// it the result is "en". The names become test names, so they must be unique and hold only letters
// and digits.
const LanguageRow kRows[] = {
    {"GermanSettingOnFrench", "de", "fr_FR.UTF-8", QLocale::French, "de"},
    {"EnglishSettingOnGerman", "en", "de_DE.UTF-8", QLocale::German, "en"},
    {"UkrainianSettingOnEnglish", "uk", "en_US.UTF-8", QLocale::English, "uk"},
    {"PolishSettingOnEnglish", "pl", "en_GB.UTF-8", QLocale::English, "pl"},
    {"SpanishSettingOnGerman", "es", "de_DE.UTF-8", QLocale::German, "es"},
    {"FrenchSettingOnPolish", "fr", "pl_PL.UTF-8", QLocale::Polish, "fr"},
    {"UpperCaseSettingIsNoCode", "DE", "fr_FR.UTF-8", QLocale::French, "fr"},
    {"BlankBeforeCodeIsNoCode", " de", "fr_FR.UTF-8", QLocale::French, "fr"},
    {"BlankAfterCodeIsNoCode", "de ", "pl_PL.UTF-8", QLocale::Polish, "pl"},
    {"CodeWithRegionIsNoCode", "de-DE", "fr_FR.UTF-8", QLocale::French, "fr"},
    {"CodeWithoutTableIsNoCode", "ru", "es_ES.UTF-8", QLocale::Spanish, "es"},
    {"EmptySetting", "", "es_ES.UTF-8", QLocale::Spanish, "es"},
    {"MissingSettingGerman", std::nullopt, "de_DE.UTF-8", QLocale::German, "de"},
    {"MissingSettingAustria", std::nullopt, "de_AT.UTF-8", QLocale::German, "de"},
    {"MissingSettingSwitzerland", std::nullopt, "de_CH.UTF-8", QLocale::German, "de"},
    {"MissingSettingUkrainian", std::nullopt, "uk_UA.UTF-8", QLocale::Ukrainian, "uk"},
    {"MissingSettingFrenchCanada", std::nullopt, "fr_CA.UTF-8", QLocale::French, "fr"},
    {"MissingSettingRussian", std::nullopt, "ru_RU.UTF-8", QLocale::Russian, "en"},
    {"MissingSettingItalian", std::nullopt, "it_IT.UTF-8", QLocale::Italian, "en"},
    {"MissingSettingEnglish", std::nullopt, "en_US.UTF-8", QLocale::English, "en"},
};

// GoogleTest finds this by argument type and shows the row's name in place of its raw bytes.
void PrintTo(const LanguageRow& row, std::ostream* out)
{
    *out << row.name;
}

class LanguageChoice : public ::testing::TestWithParam<LanguageRow> {};

TEST_P(LanguageChoice, RuleGivesTheCode)
{
    const LanguageRow& row = GetParam();
    // A missing setting becomes a null QString and the row "" an empty one; both must lead to the
    // system language.
    const QString setting = row.setting ? QString::fromUtf8(*row.setting) : QString();
    EXPECT_EQ(detail::languageCodeFor(setting, row.systemLanguage), QString::fromUtf8(row.expected));
}

constexpr const char* kChildVariable = "CORVELANE_LANGUAGE_CHILD";
constexpr const char* kChildMark = "ui-language=";

// The child: reads the code as the program would, from its own settings store and locale.
class LanguageChild : public ::testing::Test {
public:
    // The body is overridden by hand because RegisterTest takes a factory for a finished test
    // object, with no TEST_F to supply the body.
    void TestBody() override
    {
        // The two names make QSettings look for Corvelane/CorvelaneVideo.conf under
        // XDG_CONFIG_HOME, the path the parent writes to. They must be set before uiLanguage()
        // makes its one choice.
        QCoreApplication::setOrganizationName(QStringLiteral("Corvelane"));
        QCoreApplication::setApplicationName(QStringLiteral("CorvelaneVideo"));
        std::printf("%s%s\n", kChildMark, qPrintable(uiLanguage().code()));
    }
};

// Registered only in a child started by the test below, so test discovery never lists it.
const bool childRegistered = [] {
    // This runs during static initialization, before the tests start, which is when GoogleTest
    // still accepts new registrations.
    if (!std::getenv(kChildVariable))
        return false;
    ::testing::RegisterTest("LanguageChild", "PrintsTheCode", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new LanguageChild; });
    return true;
}();

TEST_P(LanguageChoice, ProcessChoosesTheCodeFromItsSettingAndLocale)
{
    const LanguageRow& row = GetParam();
    CorvelaneTest::TempDir config;
    // Without a setting no file is written at all, so the child meets a fresh profile.
    if (row.setting) {
        QSettings store(QString::fromStdString((config / "Corvelane/CorvelaneVideo.conf").string()),
                        QSettings::IniFormat);
        store.setValue(QStringLiteral("ui/language"), QString::fromUtf8(*row.setting));
        // The child is another process, so the value has to be on disk before it starts; a failed
        // write ends the row here rather than as a puzzling wrong language.
        store.sync();
        ASSERT_EQ(store.status(), QSettings::NoError);
    }
    const std::string locale = row.systemLocale;
    // For de_AT.UTF-8 this gives de_AT, and LANGUAGE below becomes de_AT:de.
    const std::string language = locale.substr(0, locale.find('.'));
    // env -i drops the caller's whole environment, so no locale variable of the developer's
    // session reaches the child. The link to the running binary is resolved here, because
    // /proc/self in the command would mean the process that opens it.
    const std::string command =
        "env -i " + std::string(kChildVariable) + "=1 HOME=" + CorvelaneTest::shellQuote(config.path().string()) +
        " XDG_CONFIG_HOME=" + CorvelaneTest::shellQuote(config.path().string()) + " LANG=" + locale +
        " LC_ALL=" + locale + " LC_MESSAGES=" + locale + " LANGUAGE=" + language + ":" + language.substr(0, 2) +
        " " + CorvelaneTest::shellQuote(std::filesystem::read_symlink("/proc/self/exe").string()) +
        " --gtest_filter=LanguageChild.PrintsTheCode";
    const CorvelaneTest::CommandResult result = CorvelaneTest::runCommand(command);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // GoogleTest prints its own lines around the child's, so the code is searched for by its mark.
    // A missing mark also reveals a child that exited with 0 without running the test.
    const std::size_t mark = result.output.find(kChildMark);
    ASSERT_NE(mark, std::string::npos) << result.output;
    const std::size_t start = mark + std::string(kChildMark).size();
    // The mark is 12 characters long, so from "ui-language=de" and a line break exactly "de" is
    // cut out.
    EXPECT_EQ(result.output.substr(start, result.output.find('\n', start) - start), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, LanguageChoice, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
