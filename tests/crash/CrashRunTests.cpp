// The crash helper crashes in each way a program can, with the handler installed as main does;
// the files it leaves must be whole and name the right code, module and function.
#include "CrashRuns.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/wait.h>

namespace {

using namespace crashtest;
namespace fs = std::filesystem;

constexpr std::uint32_t accessViolation = 0xC0000005;

enum class Module { helper, libc, any };

struct CrashMode {
    const char* name;
    std::vector<std::string> arguments;
    int signal;
    std::uint32_t exceptionCode;
    Module module;
    const char* function;  // the symbol whose range holds the fault; null for none
};

void PrintTo(const CrashMode& mode, std::ostream* out)
{
    *out << mode.name;
}

std::string hex8(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

void expectDiedOf(const HelperRun& run, int signal)
{
    ASSERT_TRUE(run.finished) << "the helper hung";
    ASSERT_TRUE(WIFSIGNALED(run.waitStatus)) << "status " << run.waitStatus;
    EXPECT_EQ(WTERMSIG(run.waitStatus), signal);
}

void expectCompleteDump(const fs::path& dump, int signal, std::uint32_t code)
{
    const std::vector<DumpRecord> records = readDumpRecords(readBytes(dump));
    ASSERT_GE(records.size(), 5u) << dump;
    EXPECT_EQ(records.front().tag, "corvelane-dump");
    EXPECT_EQ(records.back().tag, "end");
    EXPECT_EQ(records[1].tag, "signal");
    EXPECT_NE(records[1].payload.find("number " + std::to_string(signal) + "\n"), std::string::npos);
    EXPECT_NE(records[1].payload.find("exception-code 0x" + hex8(code) + "\n"), std::string::npos);
    EXPECT_NE(records[2].payload.find("\nrsp 0x"), std::string::npos);
    std::string maps;
    for (const DumpRecord& record : records) {
        if (record.tag == "maps")
            maps += record.payload;
        if (record.tag == "stack") {
            EXPECT_GT(record.payload.size(), 0u) << "no stack bytes";
        }
    }
    EXPECT_NE(maps.find(helperPath()), std::string::npos);
}

// The stamp of "crash-YYYY-MM-DD_hh-mm-ss" as the crash text's "Time:" line writes it.
std::string timeLineOf(const fs::path& text)
{
    std::string stamp = text.stem().string().substr(6);
    stamp[10] = ' ';
    stamp[13] = ':';
    stamp[16] = ':';
    return "Time: " + stamp;
}

void expectNowish(const std::string& timeLine)
{
    std::tm parsed{};
    ASSERT_TRUE(strptime(timeLine.c_str(), "Time: %Y-%m-%d %H:%M:%S", &parsed)) << timeLine;
    parsed.tm_isdst = -1;
    const double age = std::difftime(std::time(nullptr), std::mktime(&parsed));
    EXPECT_GE(age, -5);
    EXPECT_LE(age, 120) << timeLine;
}

void expectCompleteCrashFiles(const fs::path& folder, const CrashMode& mode)
{
    const CrashFiles files = findCrashFiles(folder);
    ASSERT_EQ(files.dumps.size(), 1u);
    ASSERT_EQ(files.texts.size(), 1u);
    ASSERT_TRUE(files.marker);
    const fs::path& text = files.texts.front();
    EXPECT_EQ(files.dumps.front().stem(), text.stem());
    EXPECT_EQ(*files.marker, "\xEF\xBB\xBF" + folder.string() + "/" + text.filename().string());

    const std::vector<std::string> lines = crashTextLines(readBytes(text));
    ASSERT_EQ(lines.size(), 6u) << readBytes(text);
    EXPECT_EQ(lines[0], "Corvelane Video 2.2.0 closed unexpectedly.");
    EXPECT_EQ(lines[1], timeLineOf(text));
    expectNowish(lines[1]);
    EXPECT_EQ(lines[2], "Exception code: 0x" + hex8(mode.exceptionCode));
    EXPECT_EQ(lines[4], "Dump: " + folder.string() + "/" + files.dumps.front().filename().string());
    EXPECT_EQ(lines[5], "The seek.log in the same folder tells what the player was doing.");

    const std::optional<AddressLine> address = parseAddressLine(lines[3]);
    ASSERT_TRUE(address) << lines[3];
    EXPECT_NE(address->address, 0u);
    if (mode.module == Module::helper) {
        EXPECT_EQ(address->module, helperPath());
    }
    if (mode.module == Module::libc) {
        EXPECT_TRUE(address->module.ends_with("/libc.so.6")) << address->module;
    }
    if (mode.function) {
        const auto symbols = helperSymbols();
        const auto symbol = symbols.find(mode.function);
        ASSERT_NE(symbol, symbols.end()) << mode.function;
        EXPECT_GE(address->offset, symbol->second.start) << lines[3];
        EXPECT_LT(address->offset, symbol->second.start + symbol->second.size) << lines[3];
    }
    expectCompleteDump(files.dumps.front(), mode.signal, mode.exceptionCode);
}

class CrashRun : public ::testing::TestWithParam<CrashMode> {};

TEST_P(CrashRun, LeavesOneWholeSetOfCrashFilesAndDiesOfItsSignal)
{
    const CrashMode& mode = GetParam();
    TempFolder folder;
    const HelperRun run = runHelper(folder.path(), mode.arguments);
    expectDiedOf(run, mode.signal);
    expectCompleteCrashFiles(folder.path(), mode);
}

constexpr const char* crashTest = "_ZN14CorvelaneVideo14raiseCrashTestEv";

INSTANTIATE_TEST_SUITE_P(
    Modes, CrashRun,
    ::testing::Values(
        CrashMode{"crash_test", {"--crash-test"}, SIGSEGV, accessViolation, Module::helper, crashTest},
        CrashMode{"worker_null_write", {"--crash-mode=worker-null-write"}, SIGSEGV, accessViolation,
                  Module::helper, "crashHelperNullWrite"},
        CrashMode{"two_threads", {"--crash-mode=two-threads"}, SIGSEGV, accessViolation, Module::helper,
                  "crashHelperNullWrite"},
        CrashMode{"abort", {"--crash-mode=abort"}, SIGABRT, 0x40000015, Module::libc, nullptr},
        CrashMode{"divide_by_zero", {"--crash-mode=divide-by-zero"}, SIGFPE, 0xC0000094, Module::helper,
                  "crashHelperDivide"},
        CrashMode{"trap", {"--crash-mode=trap"}, SIGILL, 0xC000001D, Module::helper, "crashHelperTrap"},
        CrashMode{"stack_overflow", {"--crash-mode=stack-overflow"}, SIGSEGV, accessViolation, Module::helper,
                  "crashHelperRecurse"},
        CrashMode{"worker_stack_overflow", {"--crash-mode=worker-stack-overflow"}, SIGSEGV, accessViolation,
                  Module::helper, "crashHelperRecurse"},
        CrashMode{"fault_after_filter", {"--crash-mode=fault-after-filter"}, SIGSEGV, accessViolation,
                  Module::helper, crashTest}),
    [](const auto& info) { return std::string(info.param.name); });

// The stamp is local time, from the offset taken at installation: with a zone five and a half
// hours east of UTC (a POSIX zone text, so no zone database is needed) it is that much ahead.
TEST(CrashRun, TheStampIsLocalTime)
{
    TempFolder folder;
    const std::time_t before = std::time(nullptr);
    const HelperRun run = runHelper(folder.path(), {"--crash-test"}, std::chrono::seconds(60), {"TZ=<+0530>-5:30"});
    const std::time_t after = std::time(nullptr);
    expectDiedOf(run, SIGSEGV);
    const CrashFiles files = findCrashFiles(folder.path());
    ASSERT_EQ(files.texts.size(), 1u);
    const auto lines = crashTextLines(readBytes(files.texts.front()));
    ASSERT_EQ(lines.size(), 6u);
    std::tm stamp{};
    ASSERT_TRUE(strptime(lines[1].c_str(), "Time: %Y-%m-%d %H:%M:%S", &stamp)) << lines[1];
    const std::time_t local = timegm(&stamp);  // the stamp's fields read as if they were UTC
    EXPECT_GE(local, before + 19800) << lines[1];
    EXPECT_LE(local, after + 19800) << lines[1];
}

// A fault inside the handler while it writes goes straight to the default action: the process
// ends at once (no wait for a writer that is itself), with what was written so far intact.
TEST(CrashRun, FaultInsideTheDumpWriterEndsTheProcessAtOnce)
{
    TempFolder folder;
    const HelperRun run = runHelper(folder.path(), {"--crash-mode=fault-in-dump-writer"});
    expectDiedOf(run, SIGSEGV);
    EXPECT_LT(run.took, std::chrono::seconds(20));
    const CrashFiles files = findCrashFiles(folder.path());
    ASSERT_EQ(files.dumps.size(), 1u);
    expectCompleteDump(files.dumps.front(), SIGSEGV, accessViolation);
    EXPECT_TRUE(files.texts.empty());
    EXPECT_FALSE(files.marker);
}

TEST(CrashRun, TwoThreadsCrashingAtOnceLeaveCompleteFilesEveryTime)
{
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempFolder folder;
        const HelperRun run = runHelper(folder.path(), {"--crash-mode=two-threads"});
        expectDiedOf(run, SIGSEGV);
        const CrashFiles files = findCrashFiles(folder.path());
        ASSERT_EQ(files.dumps.size(), 1u);
        ASSERT_EQ(files.texts.size(), 1u);
        ASSERT_TRUE(files.marker);
        ASSERT_EQ(crashTextLines(readBytes(files.texts.front())).size(), 6u);
        const auto records = readDumpRecords(readBytes(files.dumps.front()));
        ASSERT_FALSE(records.empty());
        ASSERT_EQ(records.back().tag, "end");
        if (HasFailure())
            break;
    }
}

// The handler takes none of the C library's locks: a crash ends promptly even while other
// threads hold them, or when the crash signal lands inside them.
TEST(CrashRun, CrashWhileThreadsLoopInTheCLibraryEndsWithinFiveSeconds)
{
    for (const char* mode : {"--crash-mode=busy", "--crash-mode=busy-interrupted"}) {
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(std::string(mode) + " round " + std::to_string(round));
            TempFolder folder;
            const HelperRun run = runHelper(folder.path(), {mode}, std::chrono::seconds(30));
            expectDiedOf(run, SIGSEGV);
            EXPECT_LT(run.took, std::chrono::seconds(5));
            const CrashFiles files = findCrashFiles(folder.path());
            EXPECT_EQ(files.dumps.size(), 1u);
            EXPECT_EQ(files.texts.size(), 1u);
            EXPECT_TRUE(files.marker);
            if (HasFailure())
                return;
        }
    }
}

}  // namespace
