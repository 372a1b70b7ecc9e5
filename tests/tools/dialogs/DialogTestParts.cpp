/*
 * Reads back what a dialog test compares: file names as a sorted set and a dialog's status line.
 */
#include "tests/tools/dialogs/DialogTestParts.h"

namespace DialogTest {

std::wstring wide(const std::filesystem::path& path) { return path.wstring(); }

std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    // With an error code, a folder that cannot be opened gives an empty set, not an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

QString statusText(QWidget* dialog)
{
    const QList<QLabel*> hints = dialog->findChildren<QLabel*>(QStringLiteral("hint"));
    return hints.isEmpty() ? QString() : hints.last()->text();
}

}  // namespace DialogTest
