// Running the crash helper in a child process and reading back the files its crash left. Test
// thread only.
#pragma once

#include "tests/support/Fixtures.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace crashtest {

using TempFolder = CorvelaneTest::TempDir;

struct HelperRun {
    bool finished = false;  // false: still running after the time-out, then killed
    int waitStatus = 0;
    std::chrono::milliseconds took{0};
};

// Runs the helper with CORVELANE_DATA_DIR=FOLDER, the arguments and the extra environment entries
// ("NAME=value", replacing this process's); its output goes nowhere.
HelperRun runHelper(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                    std::chrono::seconds timeout = std::chrono::seconds(60),
                    const std::vector<std::string>& environment = {});

std::string helperPath();  // the helper's real path, links resolved

struct CrashFiles {
    std::vector<std::filesystem::path> dumps;  // crash-*.dmp
    std::vector<std::filesystem::path> texts;  // crash-*.txt
    std::optional<std::string> marker;         // the marker's bytes
};
CrashFiles findCrashFiles(const std::filesystem::path& folder);

std::string readBytes(const std::filesystem::path& path);

// The crash text's lines, split at CR LF after the byte-order mark; empty when the text does not
// start with the mark or does not end with CR LF.
std::vector<std::string> crashTextLines(const std::string& bytes);

struct AddressLine {
    std::uint64_t address = 0;
    std::string module;
    std::uint64_t offset = 0;
};
std::optional<AddressLine> parseAddressLine(const std::string& line);

// The dump's records in order (tag, payload); empty when the records are malformed.
struct DumpRecord {
    std::string tag;
    std::vector<std::string> fields;
    std::string payload;
};
std::vector<DumpRecord> readDumpRecords(const std::string& bytes);

struct SymbolRange {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
};
// The defined symbols of the helper with their sizes, by (mangled) name.
std::map<std::string, SymbolRange> helperSymbols();

}  // namespace crashtest
