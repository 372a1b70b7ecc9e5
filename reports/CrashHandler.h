#pragma once
// The crash handler and its files in the data folder: a dump, a crash text and the marker
// "crash_pending.txt" that names the text. installCrashHandler and takePendingCrashReport run on
// the GUI thread during start-up; the handler itself runs on whichever thread crashed.
//   CrashHandler.cpp         installCrashHandler: the folder, the version, pruning old files
//   CrashHandler_Filter.cpp  the crash filter: the dump and the crash text
//   CrashHandler_Marker.cpp  takePendingCrashReport, isCrashTextPath
#include <string>

namespace CorvelaneVideo {

// Stores the folder and version, prunes old crash files to the three newest dumps and installs
// the handler. Called once, before the program starts any thread of its own.
void installCrashHandler(const std::wstring& dataFolder, const std::string& version);

// Takes and deletes the marker: the crash text's path, "?" when the marker gave no path, empty
// when there was no marker.
std::wstring takePendingCrashReport(const std::wstring& dataFolder);

// Whether PATH, as a marker named it, may be read as a crash text of DATAFOLDER. The marker is
// outside input and could name any file, so only what the handler itself writes qualifies: the
// lexically normal parent of PATH is the data folder, its name is "crash-" with the stamp and
// ".txt", and it is a regular file itself (not a link). Reads the file's status only.
bool isCrashTextPath(const std::wstring& dataFolder, const std::wstring& path);

} // namespace CorvelaneVideo
