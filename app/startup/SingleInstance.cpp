// Only one player runs per user and desktop: a second start hands its file to the first.
#include "app/startup/Startup.h"

#include "window/main/HandOffMessage.h"

#include <QThread>

namespace CorvelaneVideo {

namespace {

constexpr char16_t kMutexName[] = u"Local\\CorvelaneVideo.SingleInstance";
constexpr char16_t kMainWindowProperty[] = u"CorvelaneVideo.MainWindow";
// The lock is taken before the program module loads, so a player that is still starting may hold
// it without having a window yet. 20 attempts with 19 pauses of 150 ms wait about 2.85 s for it.
constexpr int kFindAttempts = 20;
constexpr int kFindPauseMs = 150;
constexpr unsigned kSendTimeoutMs = 4000;

win::HWND findMainWindow()
{
    for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
        win::HWND found = nullptr;
        // The callback stores its match through this pointer. The return value is not used,
        // because stopping at a match also makes EnumWindows return false.
        win::EnumWindows(findMainWindowProc, reinterpret_cast<win::LPARAM>(&found));
        if (found)
            return found;
        if (attempt + 1 < kFindAttempts)
            QThread::msleep(kFindPauseMs);
    }
    return nullptr;
}

// The lock taken by the first check, held until releaseSingleInstance or the end of the process.
win::HANDLE instanceMutex = nullptr;

}  // namespace

bool isAnotherInstanceRunning()
{
    // The static runs the check once; later calls repeat the first answer, even after the lock is
    // released.
    static const bool running = [] {
        instanceMutex = win::CreateMutexW(nullptr, win::FALSE, kMutexName);
        // The error code must be read straight after the creation, which also returns a handle
        // when the mutex already exists. Without a handle the start counts as the first.
        return instanceMutex != nullptr && win::GetLastError() == win::ERROR_ALREADY_EXISTS;
    }();
    return running;
}

void releaseSingleInstance()
{
    if (!instanceMutex)
        return;
    win::CloseHandle(instanceMutex);
    instanceMutex = nullptr;
}

win::BOOL findMainWindowProc(win::HWND window, win::LPARAM parameter)
{
    if (!win::GetPropW(window, kMainWindowProperty))
        return win::TRUE;
    *reinterpret_cast<win::HWND*>(parameter) = window;
    return win::FALSE;
}

bool handOffToRunningInstance(const QString& path)
{
    const win::HWND window = findMainWindow();
    if (!window)
        return false;
    const std::u16string units = path.toStdU16String();
    win::COPYDATASTRUCT data = makeHandOff(units);
    win::DWORD_PTR reply = 0;
    const win::LRESULT sent = win::SendMessageTimeoutW(window, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data),
                                                       win::SMTO_ABORTIFHUNG, kSendTimeoutMs, &reply);
    // Zero from the call means a failure or a timeout, a zero reply means that the receiver did
    // not accept. Either way main goes on to load the player itself.
    if (sent == 0 || reply == 0)
        return false;
    win::AllowSetForegroundWindow(win::ASFW_ANY);
    return true;
}

}  // namespace CorvelaneVideo
