// What the window benchmarks do to their application object before they build a window: the
// names the settings are kept under (the benchmarks' own, never the user's), C number formats,
// and the player's style and style sheet, so the window is drawn as the player draws it.
// GUI thread, once, right after the QApplication is made.
#pragma once

#include <filesystem>

class QApplication;

namespace CorvelaneBench {

void prepareWindowBenchApplication(QApplication& app);

// For a window of the benchmark's own, before the QApplication is made: the offscreen platform,
// an emptied data folder ROOT/data and the settings under ROOT/config.
void useOffscreenBenchFolders(const std::filesystem::path& root);

// Virtual sound endpoints ("Bench speakers") in place of a sound card, until uninstalled.
void installBenchSpeakers();

}  // namespace CorvelaneBench
