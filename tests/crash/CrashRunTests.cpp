// The crash helper crashes in each way a program can, with the handler installed as main does;
// the files it leaves must be whole and name the right code, module and function.
#include "CrashRuns.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/stat.h>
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

// The stamped names ("crash-" and the local time's stamp) that a crash in the next SECONDS may
// take, so that something can be put in their place beforehand.
std::vector<std::string> stampedNamesAhead(const char* extension, int seconds)
{
    std::vector<std::string> names;
    const std::time_t now = std::time(nullptr);
    for (std::time_t at = now; at < now + seconds; ++at) {
        std::tm local{};
        localtime_r(&at, &local);
        char name[64];
        std::strftime(name, sizeof name, "crash-%Y-%m-%d_%H-%M-%S", &local);
        names.push_back(std::string(name) + extension);
    }
    return names;
}

bool isFifo(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::fifo;
}

// The regular files of FOLDER whose names end in SUFFIX.
std::vector<fs::path> regularFilesEndingIn(const fs::path& folder, const std::string& suffix)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.symlink_status().type() == fs::file_type::regular && entry.path().filename().string().ends_with(suffix))
            files.push_back(entry.path());
    }
    return files;
}

enum class FifoAt { marker, texts, dumps };

struct FifoPlace {
    const char* name;
    FifoAt at;
};

void PrintTo(const FifoPlace& place, std::ostream* out)
{
    *out << place.name;
}

class CrashFileFifo : public ::testing::TestWithParam<FifoPlace> {};

// A FIFO at a crash file's name (the marker's, or the predictable stamped names) would block the
// dying process in its open for ever: that file is left out and the FIFO left as it was, and
// every other crash file is still written. Installation keeps only the three newest dumps, so
// FIFOs stand at the dump names of the next three seconds only, and a start slower than that
// tries again.
TEST_P(CrashFileFifo, IsLeftAloneAndTheProcessStillEnds)
{
    const FifoAt at = GetParam().at;
    for (int attempt = 0; attempt < 5; ++attempt) {
        TempFolder folder;
        std::vector<fs::path> fifos;
        if (at == FifoAt::marker)
            fifos.push_back(folder.path() / "crash_pending.txt");
        const bool dumps = at == FifoAt::dumps;
        for (const std::string& name : stampedNamesAhead(dumps ? ".dmp" : ".txt", dumps ? 3 : 60)) {
            if (at != FifoAt::marker)
                fifos.push_back(folder.path() / name);
        }
        for (const fs::path& fifo : fifos)
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;

        const HelperRun run = runHelper(folder.path(), {"--crash-test"}, std::chrono::seconds(20));
        expectDiedOf(run, SIGSEGV);
        if (HasFatalFailure())
            return;
        for (const fs::path& fifo : fifos)
            EXPECT_TRUE(isFifo(fifo)) << fifo;

        std::vector<fs::path> texts = regularFilesEndingIn(folder.path(), ".txt");
        std::erase_if(texts, [](const fs::path& path) { return path.filename() == "crash_pending.txt"; });
        const std::vector<fs::path> dumpFiles = regularFilesEndingIn(folder.path(), ".dmp");
        const std::vector<fs::path> markers = regularFilesEndingIn(folder.path(), "crash_pending.txt");
        if (dumps && dumpFiles.size() == 1 && !HasFailure())
            continue;  // the crash came after the FIFOs' three seconds
        EXPECT_EQ(dumpFiles.size(), dumps ? 0u : 1u);
        EXPECT_EQ(texts.size(), at == FifoAt::texts ? 0u : 1u);
        ASSERT_EQ(markers.size(), at == FifoAt::marker ? 0u : 1u);
        for (const fs::path& text : texts)
            EXPECT_EQ(crashTextLines(readBytes(text)).size(), 6u);
        for (const fs::path& dump : dumpFiles)
            EXPECT_EQ(readDumpRecords(readBytes(dump)).back().tag, "end");
        if (at == FifoAt::texts) {
            // The marker names the text the crash meant to write, which the FIFO kept out.
            const std::string marker = readBytes(markers.front());
            ASSERT_TRUE(marker.starts_with("\xEF\xBB\xBF" + folder.path().string() + "/crash-")) << marker;
            EXPECT_TRUE(isFifo(marker.substr(3))) << marker;
        }
        return;
    }
    ADD_FAILURE() << "no crash came within the FIFOs' three seconds";
}

INSTANTIATE_TEST_SUITE_P(Places, CrashFileFifo,
                         ::testing::Values(FifoPlace{"marker", FifoAt::marker}, FifoPlace{"texts", FifoAt::texts},
                                           FifoPlace{"dumps", FifoAt::dumps}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
