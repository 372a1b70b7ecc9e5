#pragma once
// Reading C++ string literals out of text: the literals passed to translateUi in a source file,
// and the checked-in list of texts that must never become keys. Plain functions, any thread.
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace I18nTest {

struct FoundLiteral {
    QString text;
    int line = 0;
};

// Every argument of translateUi(...) in SOURCE that is wholly a string literal (adjacent
// literals and the maker's host joined, wrapped or not in QStringLiteral, QString, ...).
// Comments are skipped; an argument built at run time is not a literal and is left out.
std::vector<FoundLiteral> literalsPassedToTranslateUi(const std::string& source);

// tests/i18n/non-keys.txt: one double-quoted text a line in C++ escapes; '#' starts a comment line.
std::vector<QString> nonKeys();

// The text of a file, byte for byte.
std::string readText(const std::filesystem::path& path);

} // namespace I18nTest
