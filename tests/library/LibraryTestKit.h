// What every library test shares: a library file in a fresh on-disk folder, and the checks each
// test ends with: every connection the library opened left in autocommit mode, the file passes
// SQLite's integrity check, and every SQL text the library ran is one of its own statements
// (collected by a trace on each connection). GUI thread of the test; the trace may be called
// from the scan thread too, so it is guarded.
#pragma once

#include "library/database/LibraryDatabase.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace CorvelaneTest {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dbPath() const { return dir / "library.db"; }
    // Opens DB on dbPath() and fails the test when that fails.
    void openLibrary(CorvelaneVideo::LibraryDatabase& db);

    // A raw connection of the test's own (not traced), for staging and reading back.
    sqlite3* rawConnection();
    void rawExec(const std::string& sql);
    void closeRawConnection();
    std::int64_t rawInteger(const std::string& sql);

    // Every SQL text traced so far.
    std::vector<std::string> tracedStatements();

    TempDir dir;
    CorvelaneVideo::LibraryDatabase db;

private:
    sqlite3* raw = nullptr;
};

// A row for the items table with the given path; title and size filled in.
CorvelaneVideo::LibraryItem itemAt(const std::string& path, std::int64_t size = 100, std::int64_t mtime = 1);

// The record a read gave back; a missing one fails the test and reads as an empty record, so a
// lost row is reported rather than dereferenced.
CorvelaneVideo::LibraryItem presentItem(const std::optional<CorvelaneVideo::LibraryItem>& item,
                                        const std::filesystem::path& path);

// A native absolute path of a file under the folder of the test, as the library path form.
std::string libraryPathIn(const TempDir& dir, const std::string& name);

}  // namespace CorvelaneTest
