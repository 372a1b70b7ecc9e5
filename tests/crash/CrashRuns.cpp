/*
 * Starts the crash helper as a child process with a time limit, then turns what its crash left in
 * the data folder into values a test can compare. A test calls runHelper first; findCrashFiles
 * then sorts the folder's files by name, and readBytes loads their contents. The parsers take
 * those bytes apart and answer malformed input with an empty result, not a partial one.
 * helperSymbols reads the helper's symbol table, which gives the address ranges of its functions.
 */
#include "CrashRuns.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace crashtest {

namespace fs = std::filesystem;

// When realpath fails it returns null, and the configured path is used as it stands.
std::string helperPath()
{
    char resolved[PATH_MAX];
    return ::realpath(CORVELANE_CRASH_HELPER, resolved) ? resolved : CORVELANE_CRASH_HELPER;
}

HelperRun runHelper(const fs::path& folder, const std::vector<std::string>& arguments, std::chrono::seconds timeout,
                    const std::vector<std::string>& extraEnvironment)
{
    // Everything the child needs is built before the fork.
    std::vector<std::string> replacing = extraEnvironment;
    replacing.push_back("CORVELANE_DATA_DIR=" + folder.string());
    auto isReplaced = [&](std::string_view entry) {
        for (const std::string& replacement : replacing) {
            // The name keeps its '=', so "TZ=UTC" replaces "TZ=..." but leaves "TZDIR=..." alone.
            // Each replacement must contain '=': without one the name is empty and matches every
            // inherited entry.
            const std::string_view name = std::string_view(replacement).substr(0, replacement.find('=') + 1);
            if (entry.starts_with(name))
                return true;
        }
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (!isReplaced(*entry))
            environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), replacing.begin(), replacing.end());
    // These pointers lead into the strings of environment, which must not change until execve has
    // run.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = CORVELANE_CRASH_HELPER;
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : argumentCopies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // Another thread may have held a lock, such as malloc's, at the fork; nobody would release
        // it in the child. So only plain system calls are made from here to execve.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // Resource limits survive execve, so the helper's intended crash writes no core file.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // A failed execve also counts as finished, with exit status 127 in waitStatus.
    HelperRun run;
    const auto deadline = start + timeout;
    while (true) {
        const pid_t done = ::waitpid(child, &run.waitStatus, WNOHANG);
        if (done == child) {
            run.finished = true;
            break;
        }
        // The second waitpid blocks until the killed child is reaped, so no zombie stays behind.
        // finished remains false, which marks the time-out.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &run.waitStatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return run;
}

// The lists come in directory order, which is unspecified. A missing marker leaves marker unset,
// while an empty marker file gives an empty string.
CrashFiles findCrashFiles(const fs::path& folder)
{
    CrashFiles files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "crash_pending.txt")
            files.marker = readBytes(entry.path());
        else if (name.starts_with("crash-") && entry.path().extension() == ".dmp")
            files.dumps.push_back(entry.path());
        else if (name.starts_with("crash-") && entry.path().extension() == ".txt")
            files.texts.push_back(entry.path());
    }
    return files;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> crashTextLines(const std::string& bytes)
{
    const std::string mark = "\xEF\xBB\xBF";
    if (!bytes.starts_with(mark) || !bytes.ends_with("\r\n"))
        return {};
    std::vector<std::string> lines;
    std::string::size_type at = mark.size();
    while (at < bytes.size()) {
        // This search succeeds for each line because the text is known to end with CR LF. After
        // the mark, "A\r\n\r\n" gives "A" and an empty line.
        const auto end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Accepts lines such as "Address: 00007F0012345678 in libx.so (offset 0x1A2B)". Exactly 16 digits
// must stand between the prefix and " in ", which puts " in " at index 25. The offset is searched
// from the end, so the module name may hold similar text.
std::optional<AddressLine> parseAddressLine(const std::string& line)
{
    const std::string prefix = "Address: ";
    const auto in = line.find(" in ");
    const auto offset = line.rfind(" (offset 0x");
    if (!line.starts_with(prefix) || in != prefix.size() + 16 || offset == std::string::npos || !line.ends_with(")"))
        return std::nullopt;
    AddressLine parsed;
    const std::string address = line.substr(prefix.size(), 16);
    // stoull alone would also take leading spaces, a sign or "0x", and would stop quietly at a bad
    // digit.
    if (address.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return std::nullopt;
    parsed.address = std::stoull(address, nullptr, 16);
    parsed.module = line.substr(in + 4, offset - in - 4);
    const std::string hex = line.substr(offset + 11, line.size() - offset - 12);
    if (hex.empty() || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return std::nullopt;
    parsed.offset = std::stoull(hex, nullptr, 16);
    return parsed;
}

// A record is a header line with tag, payload length and optional fields, then the payload and a
// newline. "mod 3 a b\nxyz\n" gives tag "mod", fields "a" and "b" and payload "xyz".
std::vector<DumpRecord> readDumpRecords(const std::string& bytes)
{
    std::vector<DumpRecord> records;
    std::string::size_type at = 0;
    while (at < bytes.size()) {
        const auto lineEnd = bytes.find('\n', at);
        if (lineEnd == std::string::npos)
            return {};
        std::istringstream header(bytes.substr(at, lineEnd - at));
        DumpRecord record;
        std::size_t length = 0;
        if (!(header >> record.tag >> length))
            return {};
        for (std::string field; header >> field;)
            record.fields.push_back(field);
        at = lineEnd + 1;
        // The length, not a search, finds the payload's end, so a payload may contain newlines
        // itself.
        if (at + length + 1 > bytes.size() || bytes[at + length] != '\n')
            return {};
        record.payload = bytes.substr(at, length);
        at += length + 1;
        records.push_back(std::move(record));
    }
    return records;
}

std::map<std::string, SymbolRange> helperSymbols()
{
    const auto listing = CorvelaneTest::runCommand("nm -S --defined-only " + CorvelaneTest::shellQuote(helperPath()));
    std::map<std::string, SymbolRange> symbols;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, size, type, name;
        // nm prints no size column for symbols without a size; such lines have too few fields and
        // are skipped.
        if (fields >> address >> size >> type >> name)
            symbols[name] = {std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16)};
    }
    return symbols;
}

}  // namespace crashtest
