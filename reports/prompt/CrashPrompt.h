// The start-up prompt after a crash, offering to send a report about it. GUI thread.
#pragma once

#include <QString>

#include <string>

class QWidget;

namespace CorvelaneVideo {

void showCrashPrompt(QWidget* mainWindow, const QString& dataFolder, const std::wstring& reportPath);

}  // namespace CorvelaneVideo
