// What the window benchmarks do to their application object before they build a window: the
// names the settings are kept under (the benchmarks' own, never the user's), C number formats,
// and the player's style and style sheet, so the window is drawn as the player draws it.
// GUI thread, once, right after the QApplication is made.
#pragma once

class QApplication;

namespace CorvelaneBench {

void prepareWindowBenchApplication(QApplication& app);

}  // namespace CorvelaneBench
