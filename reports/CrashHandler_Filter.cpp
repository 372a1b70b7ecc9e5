// The crash filter. It runs inside the crashing thread's signal handler, so it keeps to fixed
// buffers and the crash layer's signal-safe calls: no heap, no locks, no C library streams.
#include "reports/detail/CrashHandlerState.h"

#include "platform/crash/CrashFile.h"

namespace CorvelaneVideo::detail {

CrashHandlerState crashHandlerState;

namespace {

using platform::FixedText;
using Path = FixedText<char16_t, storedFolderUnits>;
using Stamp = FixedText<char16_t, 40>;
using CrashText = FixedText<char, 2048>;

constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
constexpr char lineEnd[] = "\r\n";

// Another thread is writing the crash files: give it the time to finish them, since the default
// action taken after this filter ends the process.
void waitForWriter()
{
    const win::ULONGLONG start = win::GetTickCount64();
    while (!crashHandlerState.writerDone.load(std::memory_order_acquire) &&
           win::GetTickCount64() - start < writerWaitMilliseconds)
        win::Sleep(10);
}

Stamp formatStamp(const win::SYSTEMTIME& time)
{
    Stamp stamp;
    stamp.appendDecimal(time.wYear, 4).append(u"-").appendDecimal(time.wMonth, 2).append(u"-");
    stamp.appendDecimal(time.wDay, 2).append(u"_").appendDecimal(time.wHour, 2).append(u"-");
    stamp.appendDecimal(time.wMinute, 2).append(u"-").appendDecimal(time.wSecond, 2);
    return stamp;
}

Path crashPath(const char16_t* name, const Stamp* stamp, const char16_t* extension)
{
    Path path;
    path.append(crashHandlerState.dataFolder).append(u"/").append(name);
    if (stamp)
        path.append(*stamp);
    path.append(extension);
    return path;
}

// A cut path would name another file, or a file in another folder: such a file is not written.
// A folder cut at installation leaves no room for any crash path, so none is written then.
bool usable(const Path& path)
{
    return !path.isCut();
}

void writeDump(const Path& path, win::EXCEPTION_POINTERS* exceptionInfo)
{
    platform::CrashFile file = platform::createCrashFile(path.data());
    if (!file.isOpen())
        return;
    win::MINIDUMP_EXCEPTION_INFORMATION information;
    information.ThreadId = win::GetCurrentThreadId();
    information.ExceptionPointers = exceptionInfo;
    information.ClientPointers = win::FALSE;
    win::MiniDumpWriteDump(win::GetCurrentProcess(), win::GetCurrentProcessId(), file,
                           win::MiniDumpWithIndirectlyReferencedMemory | win::MiniDumpWithThreadInfo,
                           &information, nullptr, nullptr);
    platform::closeCrashFile(file);
}

// Where the fault happened: the module that holds the address ("?" when none does) and the
// offset into it (the address itself then).
struct FaultPlace {
    const void* address = nullptr;
    const char16_t* module = u"?";
    std::uint64_t offset = 0;
};

FaultPlace locateFault(const win::EXCEPTION_RECORD* record, char16_t (&modulePath)[storedFolderUnits])
{
    FaultPlace place;
    if (!record)
        return place;
    place.address = record->ExceptionAddress;
    place.offset = reinterpret_cast<std::uintptr_t>(place.address);
    win::HMODULE module = nullptr;
    if (place.address &&
        win::GetModuleHandleExW(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                static_cast<win::LPCWSTR>(place.address), &module) &&
        platform::crashModuleFileName(module, modulePath, storedFolderUnits) > 0) {
        place.module = modulePath;
        place.offset -= reinterpret_cast<std::uintptr_t>(module);
    }
    return place;
}

CrashText formatCrashText(const win::SYSTEMTIME& time, win::DWORD code, const FaultPlace& fault, const Path& dumpPath)
{
    CrashText text;
    text.append(byteOrderMark);
    text.append("Corvelane Video ").append(crashHandlerState.version).append(" closed unexpectedly.").append(lineEnd);
    text.append("Time: ").appendDecimal(time.wYear, 4).append("-").appendDecimal(time.wMonth, 2).append("-");
    text.appendDecimal(time.wDay, 2).append(" ").appendDecimal(time.wHour, 2).append(":");
    text.appendDecimal(time.wMinute, 2).append(":").appendDecimal(time.wSecond, 2).append(lineEnd);
    text.append("Exception code: 0x").appendHex(code, 8).append(lineEnd);
    text.append("Address: ").appendHex(reinterpret_cast<std::uintptr_t>(fault.address), 16).append(" in ");
    platform::appendUtf8(text, fault.module);
    text.append(" (offset 0x").appendHex(fault.offset).append(")").append(lineEnd);
    text.append("Dump: ");
    platform::appendUtf8(text, dumpPath.data());
    text.append(lineEnd);
    text.append("The seek.log in the same folder tells what the player was doing.").append(lineEnd);
    return text;
}

void writeWholeFile(const Path& path, const CrashText& content)
{
    platform::CrashFile file = platform::createCrashFile(path.data());
    platform::writeCrashFile(file, content.data(), content.size());
    platform::closeCrashFile(file);
}

}  // namespace

win::LONG writeCrashReport(win::EXCEPTION_POINTERS* exceptionInfo)
{
    const win::DWORD self = win::GetCurrentThreadId();
    win::DWORD writer = 0;
    if (!crashHandlerState.writerThread.compare_exchange_strong(writer, self, std::memory_order_acq_rel)) {
        // A fault while this thread writes goes straight on to the default action.
        if (writer != self)
            waitForWriter();
        return win::EXCEPTION_CONTINUE_SEARCH;
    }

    win::SYSTEMTIME now;
    win::GetLocalTime(&now);
    const Stamp stamp = formatStamp(now);
    const Path dumpPath = crashPath(u"crash-", &stamp, u".dmp");
    const Path textPath = crashPath(u"crash-", &stamp, u".txt");
    const Path markerPath = crashPath(u"crash_pending.txt", nullptr, u"");

    if (usable(dumpPath))
        writeDump(dumpPath, exceptionInfo);

    char16_t modulePath[storedFolderUnits] = {};
    const win::EXCEPTION_RECORD* record = exceptionInfo ? exceptionInfo->ExceptionRecord : nullptr;
    const FaultPlace fault = locateFault(record, modulePath);

    if (usable(textPath))
        writeWholeFile(textPath, formatCrashText(now, record ? record->ExceptionCode : 0, fault, dumpPath));
    // The marker names the crash text, so it is left out with a text path that does not fit.
    if (usable(markerPath) && usable(textPath)) {
        CrashText marker;
        marker.append(byteOrderMark);
        platform::appendUtf8(marker, textPath.data());
        writeWholeFile(markerPath, marker);
    }

    crashHandlerState.writerDone.store(true, std::memory_order_release);
    return win::EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace CorvelaneVideo::detail
