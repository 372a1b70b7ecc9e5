/*
 * Serves LoadLibraryW and FreeLibrary for two kinds of module: winmm, which lives in this program
 * and has an object's address as its handle, and the program's own shared objects, passed on to
 * loadProgramModule. Loading winmm registers winmmExport, and from then on GetProcAddress can find
 * the two timer-period functions.
 */
#include "platform/threads/WinThreads.h"

#include "platform/threads/detail/ProgramModules.h"
#include "platform/threads/detail/ThreadSeamState.h"

#include <cstring>
#include <string_view>

namespace win {

namespace {

// The one module LoadLibraryW knows; its handle is the address of this object.
struct WinmmModule {
} winmmModule;

bool isWinmmName(LPCWSTR name)
{
    constexpr std::u16string_view winmm = u"winmm.dll";
    if (!name)
        return false;
    std::u16string_view given(name);
    // Equal lengths keep the index below within both names; "WinMM.DLL" matches because ASCII
    // capitals are lowered first.
    if (given.size() != winmm.size())
        return false;
    for (std::size_t i = 0; i < given.size(); ++i) {
        char16_t c = given[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != winmm[i])
            return false;
    }
    return true;
}

FARPROC winmmExport(HMODULE, const char* procName)
{
    // Read at each lookup, so a changed setting also affects a module that is already loaded.
    if (platform::detail::winmmAvailability() != platform::seam::Winmm::present)
        return nullptr;
    if (std::strcmp(procName, "timeBeginPeriod") == 0)
        return reinterpret_cast<FARPROC>(&timeBeginPeriod);
    if (std::strcmp(procName, "timeEndPeriod") == 0)
        return reinterpret_cast<FARPROC>(&timeEndPeriod);
    return nullptr;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName)
{
    // Null skips this branch, since loadProgramModule needs a real string, and fails below.
    if (fileName && !isWinmmName(fileName))
        return platform::detail::loadProgramModule(fileName);
    if (!fileName || platform::detail::winmmAvailability() == platform::seam::Winmm::moduleMissing) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Repeated loads just store the same entry again.
    platform::detail::registerModuleExports(&winmmModule, winmmExport);
    return &winmmModule;
}

BOOL FreeLibrary(HMODULE module)
{
    // The module stays loaded, so function pointers obtained from it remain valid.
    if (platform::detail::isProgramModule(module))
        return TRUE;
    if (module != &winmmModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Linux timers have no coarse system-wide period to tighten, so the calls only count.
MMRESULT timeBeginPeriod(UINT period)
{
    // Refused before counting, so the counter holds accepted calls only.
    if (period == 0)
        return TIMERR_NOCANDO;
    platform::detail::countTimeBeginPeriod();
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period)
{
    if (period == 0)
        return TIMERR_NOCANDO;
    platform::detail::countTimeEndPeriod();
    return TIMERR_NOERROR;
}

}  // namespace win
