// The steps of start-up before the main window takes over: the launch (the single-instance check
// and the hand-off of a file to a running player, before the program module is loaded), the
// application's identity, the meta types signals carry, the dark title bars. GUI thread, before
// the event loop runs.
//
// Files: Launch.cpp (the arguments, the launch and the program module), SingleInstance.cpp (the
// check and the hand-off), StartupSteps.cpp (identity, meta types, crash prompt),
// TitleBarStyler.cpp.
#pragma once

#include "platform/window/WinWindow.h"

#include <QString>
#include <QStringList>

#include <string>

class QApplication;
class QWidget;

namespace CorvelaneVideo {

// What the launch hands the program module. A start that may hand its file over makes the
// single-instance check first of all, before the libraries of the player are loaded; when the
// module runs, the program goes on as a first instance.
struct LaunchState {
    // Lets go of the lock the check took (for a restart); null when no check was made.
    void (*releaseInstance)() = nullptr;
};

// The program module's entry, "corvelaneVideoProgram" in "CorvelaneVideoProgram.dll": everything
// main did before the launch was split off. Returns the process's exit code.
using ProgramEntry = int (*)(int argc, char** argv, const LaunchState* launch);

// The program's arguments as QCoreApplication::arguments gives them, before there is one.
QStringList argumentsOf(int argc, char** argv);

// A start checks for a running player before anything else unless it crashes on purpose
// ("--crash-test" anywhere: that start crashes first, whether a player runs or not) or opens the
// multi-view window ("--multiview" first: no check at all).
bool checksInstanceFirst(const QStringList& arguments);

// Loads the program module and runs it; 1 with a message on the standard error when it cannot
// be loaded.
int runProgramModule(int argc, char** argv, const LaunchState& launch);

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
