// The window tests' way to the GUI-thread end of the contact sheet's progress, which no run can
// post behind the job's result on purpose. GUI thread.
#pragma once

#include "window/main/MainWindow.h"

namespace CorvelaneVideo {

struct MainWindowTestAccess {
    static void contactSheetProgress(MainWindow& window, int done, int total)
    {
        window.contactSheetProgress(done, total);
    }
};

}  // namespace CorvelaneVideo
