/*
 * Checks the process-wide engine log by writing entries and reading back the copy that entries()
 * gives. Nothing here clears the log, so entries from earlier tests may still be in it. A test
 * therefore either writes enough to push them out or uses a component name of its own and filters
 * by it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "sound/log/EngineLog.h"

namespace Corvelane {
namespace {

// Filters a local copy, so the log itself is untouched and the remaining entries keep their order.
std::vector<EngineLog::Entry> entriesFor(const std::string& component)
{
    auto entries = EngineLog::instance().entries();
    std::erase_if(entries, [&](const EngineLog::Entry& entry) { return entry.component != component; });
    return entries;
}

TEST(EngineLog, KeepsTheLastThousandEntries)
{
    // One entry more than the log holds: "bounded 0" is dropped together with whatever earlier
    // tests left.
    for (int i = 0; i < 1001; ++i)
        EngineLog::instance().info("play", "bounded " + std::to_string(i));
    const auto entries = EngineLog::instance().entries();
    ASSERT_EQ(entries.size(), EngineLog::capacity);
    EXPECT_EQ(entries.front().message, "bounded 1");
    EXPECT_EQ(entries.back().message, "bounded 1000");
    EXPECT_EQ(entries.back().level, EngineLog::Info);
}

TEST(EngineLog, LineBreaksBecomeBlanksAndLevelsAreKept)
{
    // Characters are replaced one by one, so "\r\n" becomes two blanks and not one.
    EngineLog::instance().warn("lines", "one\r\ntwo\nthree\rfour");
    EngineLog::instance().error("lines", "");
    EngineLog::instance().append(EngineLog::Info, "lines", "plain");
    const auto entries = entriesFor("lines");
    // Repeated runs in one process leave older "lines" entries, hence at least three, with the
    // last three belonging to this run.
    ASSERT_GE(entries.size(), 3u);
    const auto last = entries.end() - 3;
    EXPECT_EQ(last[0].message, "one  two three four");
    EXPECT_EQ(last[0].level, EngineLog::Warn);
    EXPECT_EQ(last[1].message, "");
    EXPECT_EQ(last[1].level, EngineLog::Error);
    EXPECT_EQ(last[2].level, EngineLog::Info);
}

TEST(EngineLog, TimeIsTheSystemClockInHundredNanosecondTicks)
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // Truncated to the same tick as the logged time, so an entry made within the same tick still
    // satisfies both bounds.
    const auto before = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
    EngineLog::instance().info("clock", "now");
    const auto after = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto entries = entriesFor("clock");
    ASSERT_FALSE(entries.empty());
    EXPECT_GE(entries.back().time, before);
    EXPECT_LE(entries.back().time, after);
}

TEST(EngineLog, EightThreadsLoseAndInterleaveNothing)
{
    constexpr int threads = 8;
    constexpr int perThread = 100;  // 800 entries fit in the 1000 kept
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                EngineLog::instance().info("threads", std::to_string(t) + ":" + std::to_string(i) + ":"
                                                          + std::string(32, static_cast<char>('a' + t)));
        });
    }
    // Joining first makes sure that all 800 entries are in before the copy is taken.
    for (auto& writer : writers)
        writer.join();
    const auto entries = entriesFor("threads");
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(threads * perThread));
    std::vector<int> next(threads, 0);
    for (const auto& entry : entries) {
        // stoi stops at the first colon, so it yields the thread number.
        const int t = std::stoi(entry.message);
        // A lost, repeated or reordered entry breaks the expected counter, and a mixed one breaks
        // the run of 32 letters.
        ASSERT_EQ(entry.message, std::to_string(t) + ":" + std::to_string(next[t]) + ":"
                                     + std::string(32, static_cast<char>('a' + t)));
        ++next[t];  // each thread's own entries stay in its order
    }
    EXPECT_TRUE(std::all_of(next.begin(), next.end(), [](int n) { return n == perThread; }));
}

}  // namespace
}  // namespace Corvelane
