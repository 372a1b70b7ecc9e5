/*
 * Defines the crash layer's shared atomics and the time, thread, process and sleep calls that a
 * crash filter may use. They rest on system calls and plain arithmetic, because the C library's
 * local time conversion may take locks. GetLocalTime adds the stored UTC offset to the wall clock
 * and leaves the calendar to civilFromDays.
 */
#include "platform/crash/WinCrash.h"

#include "platform/crash/detail/CrashState.h"

#include <cerrno>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform::detail {

std::atomic<win::LPTOP_LEVEL_EXCEPTION_FILTER> installedFilter{nullptr};
std::atomic<long> utcOffsetSeconds{0};
std::atomic<int> injectedFault{0};

void faultHere()
{
    *static_cast<volatile int*>(nullptr) = 0;
}

}  // namespace platform::detail

namespace win {

namespace {

// Days since 1970-01-01 to the civil date (proleptic Gregorian), without the C library.
void civilFromDays(long long days, int& year, unsigned& month, unsigned& day)
{
    // Counts from 0000-03-01 instead, so that a leap day is the last day of its year. Day 0
    // becomes 719468: era 4, year 369 of the era, day 306 of a year that starts in March, which
    // comes out as 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

void GetLocalTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long local = now.tv_sec + platform::detail::utcOffsetSeconds.load(std::memory_order_relaxed);
    long long days = local / 86400;
    long long seconds = local % 86400;
    // Division truncates toward zero, so a time before 1970 leaves a negative rest: -1 becomes day
    // -1, second 86399.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    int year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    time->wYear = WORD(year);
    time->wMonth = WORD(month);
    time->wDay = WORD(day);
    // Adding 11 keeps the sum positive for negative days and gives 4 for day 0.
    time->wDayOfWeek = WORD(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    time->wHour = WORD(seconds / 3600);
    time->wMinute = WORD(seconds / 60 % 60);
    time->wSecond = WORD(seconds % 60);
    time->wMilliseconds = WORD(now.tv_nsec / 1000000);
}

DWORD GetCurrentThreadId()
{
    return DWORD(::syscall(SYS_gettid));
}

DWORD GetCurrentProcessId()
{
    return DWORD(::syscall(SYS_getpid));
}

HANDLE GetCurrentProcess()
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
}

void Sleep(DWORD milliseconds)
{
    timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // The time remaining is written back into left, so an interrupted sleep resumes rather than
    // starting over.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

ULONGLONG GetTickCount64()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return ULONGLONG(now.tv_sec) * 1000 + ULONGLONG(now.tv_nsec / 1000000);
}

}  // namespace win
