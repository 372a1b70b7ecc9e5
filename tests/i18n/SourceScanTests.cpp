// Every literal the sources pass to translateUi is a catalogue text or listed in
// tests/i18n/non-keys.txt; a text that is neither would silently stay English (a lost blank, a
// changed quotation mark) or is a new non-key to list. The whole tree is scanned, tests and
// build folders aside, so folders that land later are covered too.
#include "tests/i18n/Languages.h"
#include "tests/i18n/TextFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// Only the last part of the path is compared, so such a folder is skipped at any depth; the prefix
// test also covers names such as build-debug.
bool skippedFolder(const fs::path& folder)
{
    const std::string name = folder.filename().string();
    return name == "tests" || name.starts_with("build") || name.starts_with(".");
}

bool sourceFile(const fs::path& file)
{
    const std::string extension = file.extension().string();
    return extension == ".cpp" || extension == ".h" || extension == ".cc" || extension == ".hpp";
}

TEST(SourceScan, FindsLiteralArgumentsOnly)
{
    const std::string source = R"(
        label->setText(translateUi(QStringLiteral("Open file…")));
        auto a = translateUi( "  Name: " );
        auto b = translateUi(u"No favorites yet.\nRight click"
                             " a video");
        auto c = translateUi(QString::fromUtf8("Saved. You can send the file to the address on " CORVELANE_MAKER_HOST "."));
        auto d = translateUi(text);
        auto e = translateUi(QStringLiteral("%1 videos").arg(n));
        auto f = translateUi("Speed " + QString::number(x));
        // translateUi("in a comment")
        /* translateUi("in a block") */
        auto g = mytranslateUi("not ours");
        auto h = translateUi("quote \" and \u00b7 dot");
    )";
    const std::vector<I18nTest::FoundLiteral> found = I18nTest::literalsPassedToTranslateUi(source);
    // Five of the calls have a plain literal argument. The variable, the .arg() and + expressions,
    // both comments and the longer function name must not count. The check is an ASSERT because
    // the lines below index into the list.
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].text, QStringLiteral(u"Open file…"));
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[1].text, QStringLiteral("  Name: "));
    // In the raw string the \n is still a backslash and a letter; the reader has to decode it and
    // join the two adjacent literals.
    EXPECT_EQ(found[2].text, QStringLiteral("No favorites yet.\nRight click a video"));
    EXPECT_EQ(found[3].text, QStringLiteral("Saved. You can send the file to the address on " CORVELANE_MAKER_HOST "."));
    EXPECT_EQ(found[4].text, QStringLiteral(u"quote \" and · dot"));
}

TEST(SourceScan, EveryLiteralPassedToTranslateUiIsAKeyOrAListedNonKey)
{
    std::set<QString> known;
    for (const QString& key : I18nTest::catalogueKeys())
        known.insert(key);
    for (const QString& text : I18nTest::nonKeys())
        known.insert(text);
    const fs::path root = CORVELANE_SOURCE_DIR;
    int files = 0;
    // The iterator is written out because the loop body needs it to stop the descent into a
    // folder.
    for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
        if (entry->is_directory() && skippedFolder(entry->path())) {
            // Without this, continue would skip only the folder's own entry and the walk would
            // still go into it.
            entry.disable_recursion_pending();
            continue;
        }
        if (!entry->is_regular_file() || !sourceFile(entry->path()))
            continue;
        ++files;
        for (const I18nTest::FoundLiteral& literal :
             I18nTest::literalsPassedToTranslateUi(I18nTest::readText(entry->path())))
            EXPECT_TRUE(known.contains(literal.text))
                << fs::relative(entry->path(), root).string() << ":" << literal.line << ": \""
                << literal.text.toStdString() << "\" is no catalogue text and not in tests/i18n/non-keys.txt";
    }
    // A wrong root without sources would otherwise pass, as no literal would ever be checked.
    EXPECT_GT(files, 0);
}

} // namespace
