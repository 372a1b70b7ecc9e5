#pragma once
// The crash handler and its files in the data folder: a dump, a crash text and the marker
// "crash_pending.txt" that names the text. installCrashHandler and takePendingCrashReport run on
// the GUI thread during start-up; the handler itself runs on whichever thread crashed.
//   CrashHandler.cpp         installCrashHandler: the folder, the version, pruning old files
//   CrashHandler_Filter.cpp  the crash filter: the dump and the crash text
//   CrashHandler_Marker.cpp  takePendingCrashReport
#include <string>

namespace CorvelaneVideo {

// Stores the folder and version, prunes old crash files to the three newest dumps and installs
// the handler. Called once, before the program starts any thread of its own.
void installCrashHandler(const std::wstring& dataFolder, const std::string& version);

// Takes and deletes the marker: the crash text's path, "?" when the marker gave no path, empty
// when there was no marker.
std::wstring takePendingCrashReport(const std::wstring& dataFolder);

} // namespace CorvelaneVideo
