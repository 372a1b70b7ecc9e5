// The steps of start-up before the main window takes over: the application's identity, the
// meta types signals carry, the dark title bars, the single-instance check and the hand-off of
// a file to a running player. GUI thread, before the event loop runs.
#pragma once

#include "platform/window/WinWindow.h"

#include <QString>
#include <QStringList>

#include <string>

class QApplication;
class QWidget;

namespace CorvelaneVideo {

// Organisation and application names, window icon, version and style, in that order.
void applyApplicationIdentity(QApplication& app);
void registerMetaTypes();
void installTitleBarStyler(QApplication& app);

bool isAnotherInstanceRunning();
// Lets go of the lock the check above took (for a restart, before the new process starts).
void releaseSingleInstance();
win::BOOL findMainWindowProc(win::HWND window, win::LPARAM parameter);
// True when the running instance accepted PATH.
bool handOffToRunningInstance(const QString& path);

// After a crash: the prompt 700 ms from now, unless WINDOW is gone by then. Nothing for an
// empty REPORT.
void scheduleCrashPrompt(QWidget* window, const QString& dataFolder, const std::wstring& report);

// The first argument as it is handed off or opened: an existing relative path made absolute
// (the running instance has its own working folder), anything else unchanged.
QString firstArgument(const QStringList& arguments);

}  // namespace CorvelaneVideo
