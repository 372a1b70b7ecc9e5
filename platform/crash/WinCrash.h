// The Windows crash calls the program makes: the unhandled-exception filter, the dump writer, the
// error mode and the few process, thread and time calls the filter needs. Install on the GUI
// thread at start-up; the filter then runs on whichever thread crashed, inside a signal handler
// here, so every call it may make (marked "signal-safe") takes no lock and allocates nothing.
#pragma once

#include "platform/crash/CrashFile.h"
#include "platform/text/WinTypes.h"

#include <cstdint>

namespace win {

using ULONG_PTR = std::uintptr_t;
using ULONGLONG = std::uint64_t;

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015;

constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;

struct EXCEPTION_RECORD {
    DWORD ExceptionCode = 0;
    DWORD ExceptionFlags = 0;
    EXCEPTION_RECORD* ExceptionRecord = nullptr;
    void* ExceptionAddress = nullptr;  // the program counter of the fault
    DWORD NumberParameters = 0;
    ULONG_PTR ExceptionInformation[15] = {};
};

// The crashing thread's state. Here it carries the signal, its information and its context,
// which only this layer reads.
struct CONTEXT {
    int signalNumber = 0;
    const void* signalInfo = nullptr;
    const void* signalContext = nullptr;
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord = nullptr;
    CONTEXT* ContextRecord = nullptr;
};

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* exceptionInfo);

// Installs FILTER for SEGV, BUS, ILL, FPE and ABRT on every thread and gives the calling thread
// (and every thread started through platform::startThread) an alternate signal stack, so that a
// stack overflow still reaches it. Whatever the filter returns, the process then dies of its
// signal, as without a handler. Takes the UTC offset that GetLocalTime uses from then on.
// Returns the filter installed before.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;

// There are no system dialogs to keep away here: the mode is only recorded. Returns the previous one.
UINT SetErrorMode(UINT mode);

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;  // 0 is Sunday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// Signal-safe: the wall clock shifted by the UTC offset taken at SetUnhandledExceptionFilter
// (zero before), so a change of daylight saving time after start-up is not followed.
void GetLocalTime(SYSTEMTIME* time);

// Signal-safe.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
HANDLE GetCurrentProcess();  // a pseudo-handle that owns nothing
void Sleep(DWORD milliseconds);
ULONGLONG GetTickCount64();

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

// Signal-safe. With FROM_ADDRESS, the module (executable or shared library) whose mapping holds
// the address; the handle is the module's base address. Only that flag form is served.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);

using MINIDUMP_TYPE = DWORD;
constexpr MINIDUMP_TYPE MiniDumpWithIndirectlyReferencedMemory = 0x00000040;
constexpr MINIDUMP_TYPE MiniDumpWithThreadInfo = 0x00001000;

struct MINIDUMP_EXCEPTION_INFORMATION {
    DWORD ThreadId = 0;
    EXCEPTION_POINTERS* ExceptionPointers = nullptr;
    BOOL ClientPointers = FALSE;
};

// Signal-safe. Writes this program's own dump format (platform/crash/DumpFormat.h) for the
// current process into FILE: the signal, the registers, the memory map and up to 64 KiB of the
// crashing thread's stack. The file is a crash file, not a kernel-object handle, since opening
// those allocates. User streams and callbacks are not served and must be null.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, const platform::CrashFile& file,
                       MINIDUMP_TYPE dumpType, const MINIDUMP_EXCEPTION_INFORMATION* exceptionParam,
                       const void* userStreamParam, const void* callbackParam);

}  // namespace win
