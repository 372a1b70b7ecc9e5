/*
 * Resolves an address to the base of the module mapped around it; a miss stores null in the output
 * and returns FALSE.
 */
#include "platform/crash/WinCrash.h"

#include "platform/crash/detail/ProcMaps.h"

namespace win {

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module)
{
    if (!module || !(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS))
        return FALSE;
    const std::uintptr_t base = platform::detail::findModule(reinterpret_cast<std::uintptr_t>(moduleName), nullptr, 0);
    *module = reinterpret_cast<HMODULE>(base);
    return base != 0 ? TRUE : FALSE;
}

}  // namespace win
