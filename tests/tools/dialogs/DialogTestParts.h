// Helpers of the tool-window tests: the fixture clips, a dialog's widgets by kind and place, and
// the folder listing that shows what a job left behind. GUI thread.
#pragma once

#include "tests/support/Fixtures.h"

#include <QLabel>
#include <QList>
#include <QWidget>

#include <filesystem>
#include <set>
#include <string>

namespace DialogTest {

std::wstring wide(const std::filesystem::path& path);
// The file names in FOLDER, hidden ones too.
std::set<std::string> namesIn(const std::filesystem::path& folder);
// The last label named "hint": the dialog's status line.
QString statusText(QWidget* dialog);

template <typename T>
T* nth(QWidget* dialog, int index)
{
    const QList<T*> found = dialog->findChildren<T*>();
    return index < found.size() ? found.at(index) : nullptr;
}

}  // namespace DialogTest
