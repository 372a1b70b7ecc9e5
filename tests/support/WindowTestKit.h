// The window tests' kit: a process of its own folders (HOME, XDG folders, the runtime folder
// and CORVELANE_DATA_DIR, fresh per test process), an offscreen 1920x1080 screen, a driver for
// modal dialogs, virtual sound endpoints and the real program for multi-process tests.
// prepareWindowTestProcess runs before the application object exists (first in main, for
// suites made with the WINDOW_KIT option); everything else on the test's GUI thread.
#pragma once

#include "tests/support/WaitUntil.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace CorvelaneTest {

// Fresh folders and the environment for this process; an offscreen screen of 1920x1080 unless
// the suite runs on a real X server.
void prepareWindowTestProcess();
// The process's own folder that holds the others.
std::filesystem::path windowTestRoot();

// The program's organisation, application name and version on the application object, and an
// empty settings store under them: what a first start of the player sees.
void startWithFreshSettings();

// Virtual sound endpoints (one standard endpoint, real-time) while the object lives, so the
// default sound output of a window plays without a sound card.
class VirtualSound {
public:
    VirtualSound();
    ~VirtualSound();
    VirtualSound(const VirtualSound&) = delete;
    VirtualSound& operator=(const VirtualSound&) = delete;
};

// Acts on the next modal dialog once it is open: ACTION gets the dialog; the driver gives up
// after TIMEOUTMS.
void whenModalOpens(std::function<void(QWidget* dialog)> action, int timeoutMs = 5000);
// Clicks the button with TEXT in the next modal dialog.
void clickInNextModal(const QString& text);
// Presses Escape in the next modal dialog.
void escapeNextModal();

// The number of threads of this process now.
int threadCount();

// The built program, for multi-process tests.
std::filesystem::path playerProgram();

}  // namespace CorvelaneTest
