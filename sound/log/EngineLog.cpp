/*
 * Keeps the latest log entries in memory for the whole process. The three level methods go through
 * append, which drops the oldest entries beyond the capacity, and readers get a copy; one mutex
 * guards the list.
 */
#include "sound/log/EngineLog.h"

#include <algorithm>
#include <chrono>

namespace Corvelane {
namespace {

std::int64_t systemTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

EngineLog& EngineLog::instance()
{
    // Built on the first call, which C++ makes thread-safe for a local static.
    static EngineLog log;
    return log;
}

void EngineLog::append(Level level, std::string_view component, std::string message)
{
    // The time is that of the call, not of the moment the lock was won.
    const std::int64_t time = systemTicks();
    // Each character is replaced singly, so a CR LF pair becomes two spaces and the message stays
    // on one line.
    std::replace_if(message.begin(), message.end(), [](char c) { return c == '\n' || c == '\r'; },
                    ' ');
    // Built before locking to keep the lock short; entries from several threads may therefore
    // stand slightly out of time order.
    Entry entry{time, level, std::string(component), std::move(message)};

    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    while (entries_.size() > capacity)
        entries_.pop_front();
}

void EngineLog::info(std::string_view component, std::string message)
{
    append(Info, component, std::move(message));
}

void EngineLog::warn(std::string_view component, std::string message)
{
    append(Warn, component, std::move(message));
}

void EngineLog::error(std::string_view component, std::string message)
{
    append(Error, component, std::move(message));
}

std::vector<EngineLog::Entry> EngineLog::entries() const
{
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

}  // namespace Corvelane
