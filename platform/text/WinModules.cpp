/*
 * Keeps a process-wide table from module handle to export lookup, which GetProcAddress consults. A
 * handle has to be registered first; until then a request for it ends in ERROR_INVALID_HANDLE.
 */
#include "platform/text/WinModules.h"

#include <map>
#include <mutex>

namespace platform::detail {

namespace {

struct Modules {
    std::mutex mutex;
    std::map<win::HMODULE, ExportLookup> lookups;
};

Modules& modules()
{
    static Modules m;
    return m;
}

}  // namespace

void registerModuleExports(win::HMODULE module, ExportLookup lookup)
{
    std::lock_guard lock(modules().mutex);
    modules().lookups[module] = lookup;
}

}  // namespace platform::detail

namespace win {

FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    platform::detail::ExportLookup lookup = nullptr;
    {
        std::lock_guard lock(platform::detail::modules().mutex);
        auto it = platform::detail::modules().lookups.find(module);
        if (it != platform::detail::modules().lookups.end())
            lookup = it->second;
    }
    // The lookup was copied out under the lock and runs after its release, so it may take other
    // locks or register a module without deadlocking here.
    if (!lookup) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Lookups rely on this null check.
    const FARPROC found = procName ? lookup(module, procName) : nullptr;
    if (!found)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return found;
}

}  // namespace win
