// The sound engine's own process-wide log: the last 1000 entries in memory, each with its time,
// level, component word and one-line message. Any thread may append; the log is owned by the
// process (fetch it through instance() at each use) and guards its queue with its own mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Corvelane {

class EngineLog {
public:
    enum Level : std::int32_t { Info = 0, Warn = 1, Error = 2 };

    struct Entry {
        std::int64_t time;  // 100-ns ticks of the system clock since 1970-01-01 UTC
        Level level;
        std::string component;
        std::string message;  // line feeds and carriage returns are blanks
    };

    static constexpr std::size_t capacity = 1000;

    static EngineLog& instance();

    void append(Level level, std::string_view component, std::string message);
    void info(std::string_view component, std::string message);
    void warn(std::string_view component, std::string message);
    void error(std::string_view component, std::string message);

    // A copy of the kept entries, oldest first, for whoever wants to look at them.
    std::vector<Entry> entries() const;

private:
    EngineLog() = default;

    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
};

}  // namespace Corvelane
