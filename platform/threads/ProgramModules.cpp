/*
 * Maps a Windows-style module name to a shared object beside the executable and opens it. The
 * handle is then entered in two tables: the set here, which isProgramModule reads, and the export
 * table, through which GetProcAddress reaches exportOf.
 */
#include "platform/threads/detail/ProgramModules.h"

#include "platform/text/Unicode.h"
#include "platform/text/WinModules.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace platform::detail {

namespace {

struct Loaded {
    std::mutex mutex;
    std::set<win::HMODULE> modules;
};

Loaded& loaded()
{
    static Loaded l;
    return l;
}

win::FARPROC exportOf(win::HMODULE module, const char* procName)
{
    return reinterpret_cast<win::FARPROC>(dlsym(module, procName));
}

// "NAME.dll" (any case) gives "libNAME.so" in the executable's folder; anything else nothing.
std::filesystem::path sharedObjectFor(const std::u16string& fileName)
{
    const std::string name = utf16ToUtf8(fileName);
    // More than four characters leaves a name before the suffix. Separators are refused so that
    // the name cannot lead out of the program's folder.
    if (name.size() <= 4 || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return {};
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (suffix != ".dll")
        return {};
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    // Only the suffix ignores case: "Codec.DLL" gives "libCodec.so", while "codec.dll" gives
    // "libcodec.so".
    return program.parent_path() / ("lib" + name.substr(0, name.size() - 4) + ".so");
}

}  // namespace

// FILENAME must not be null, as a string is built from it.
win::HMODULE loadProgramModule(win::LPCWSTR fileName)
{
    const std::filesystem::path file = sharedObjectFor(fileName);
    // Lazy binding: a start resolves only the functions it calls.
    void* handle = file.empty() ? nullptr : dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        win::SetLastError(win::ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    {
        std::lock_guard lock(loaded().mutex);
        // Loading a module again gives the same handle from dlopen, so the set keeps one entry.
        loaded().modules.insert(handle);
    }
    registerModuleExports(handle, exportOf);
    return handle;
}

bool isProgramModule(win::HMODULE module)
{
    std::lock_guard lock(loaded().mutex);
    return loaded().modules.count(module) > 0;
}

}  // namespace platform::detail
