/*
 * Runs the Win32-style file calls (open, size, seek, read, wide-name fopen, drive type, module
 * name) against real files in a temporary folder. The fixture writes a 3000-byte pattern file for
 * each test and resets the file seam before and after it, because scripted faults, slow paths,
 * mount tables and drive letters live in state shared by the whole process. Tests that need the
 * seam set it up first and then make the ordinary calls. After a refused call the error code is
 * read at once, before another call can replace it.
 */
#include "platform/files/TestSeam.h"
#include "platform/files/WinFiles.h"
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

using namespace win;

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::seam::resetFileSeam();
        bytes.resize(3000);
        // The values wrap at 256, so byte i holds i % 256 and offset 1000 holds 232. A read from a
        // wrong offset shows up unless it is off by a multiple of 256.
        std::iota(bytes.begin(), bytes.end(), 0);
        path = dir / "\u00DCber \u0416.bin";
        CorvelaneTest::writeBytes(path, bytes.data(), bytes.size());
    }
    void TearDown() override { platform::seam::resetFileSeam(); }

    HANDLE open(const std::filesystem::path& file)
    {
        // All three share modes are granted, so an open handle does not keep others from reading,
        // writing or deleting the file. The caller must close the handle; failure is
        // INVALID_HANDLE_VALUE, not null.
        return CreateFileW(platform::pathToUtf16(file).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    CorvelaneTest::TempDir dir;
    std::filesystem::path path;
    std::vector<unsigned char> bytes;
};

TEST_F(Files, ReadsSeeksAndSizesANonAsciiNamedFile)
{
    HANDLE file = open(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 3000);

    LARGE_INTEGER at{1000};
    LARGE_INTEGER now;
    ASSERT_TRUE(SetFilePointerEx(file, at, &now, FILE_BEGIN));
    EXPECT_EQ(now.QuadPart, 1000);
    std::vector<unsigned char> got(500);
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, got.data(), 500, &read, nullptr));
    ASSERT_EQ(read, 500u);
    EXPECT_EQ(std::memcmp(got.data(), bytes.data() + 1000, 500), 0);
    // Counted from the end: 3000 - 100 = 2900, so the next request for 500 bytes finds only 100
    // left.
    ASSERT_TRUE(SetFilePointerEx(file, LARGE_INTEGER{-100}, &now, FILE_END));
    EXPECT_EQ(now.QuadPart, 2900);
    ASSERT_TRUE(ReadFile(file, got.data(), 500, &read, nullptr));
    EXPECT_EQ(read, 100u);  // short at the end
    ASSERT_TRUE(ReadFile(file, got.data(), 500, &read, nullptr));
    EXPECT_EQ(read, 0u);  // the end reads as success with nothing

    EXPECT_FALSE(SetFilePointerEx(file, LARGE_INTEGER{-1}, &now, FILE_BEGIN));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // A move by zero from the current place only reports the position: 2900 plus the 100 bytes
    // read since.
    ASSERT_TRUE(SetFilePointerEx(file, LARGE_INTEGER{0}, &now, FILE_CURRENT));
    EXPECT_EQ(now.QuadPart, 3000);  // unchanged by the refused move
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, MissingFilesAndDirectoriesAreRefused)
{
    EXPECT_EQ(open(dir / "missing.mkv"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The folder exists, so the error must differ from that of a missing name.
    EXPECT_EQ(open(dir.path()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(_wfopen(platform::pathToUtf16(dir.path()).c_str(), u"rb"), nullptr);
    DWORD read = 0;
    char buffer[4];
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buffer, 4, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, SeamFailsReadsFromAnOffsetAfterTheBytesBeforeIt)
{
    platform::seam::failReadsFrom(1024);
    HANDLE file = open(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::vector<unsigned char> got(2000);
    DWORD read = 0;
    // The request crosses the limit at 1024, so it succeeds with the 1024 bytes before it. Only
    // the next read, which starts at the limit, fails, and it sets the count to 0.
    ASSERT_TRUE(ReadFile(file, got.data(), 2000, &read, nullptr));
    EXPECT_EQ(read, 1024u);
    EXPECT_FALSE(ReadFile(file, got.data(), 2000, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NETNAME_DELETED);
    EXPECT_EQ(read, 0u);
    const auto counts = platform::seam::fileCallCounts();
    EXPECT_EQ(counts.createFile, 1u);
    EXPECT_EQ(counts.readFile, 2u);
    // This is the size asked for, not the 1024 bytes delivered; the failed read is counted in
    // readFile as well.
    EXPECT_EQ(counts.largestRead, 2000u);
    CloseHandle(file);
}

TEST_F(Files, SeamSlowsReadsOfOnePathUntilLetGo)
{
    const std::filesystem::path other = dir / "other.bin";
    CorvelaneTest::writeBytes(other, bytes.data(), bytes.size());
    platform::seam::slowReadsOf(path, std::chrono::milliseconds(300));
    HANDLE slow = open(path);
    HANDLE fast = open(other);
    ASSERT_NE(slow, INVALID_HANDLE_VALUE);
    ASSERT_NE(fast, INVALID_HANDLE_VALUE);
    std::vector<unsigned char> got(100);
    DWORD read = 0;
    // Each call reads the next 100 bytes of its handle and returns the time taken. The buffer and
    // count are shared, so the calls must not overlap.
    const auto timed = [&](HANDLE file) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(ReadFile(file, got.data(), 100, &read, nullptr));
        EXPECT_EQ(read, 100u);
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_GE(timed(slow), std::chrono::milliseconds(300));
    // The second file has the same content and differs only in its path, which shows that the
    // delay is tied to the path and not to reading as such.
    EXPECT_LT(timed(fast), std::chrono::milliseconds(300));
    // Letting go also speeds up the handle already open.
    platform::seam::slowReadsOf({}, std::chrono::milliseconds(0));
    EXPECT_LT(timed(slow), std::chrono::milliseconds(300));
    CloseHandle(slow);
    CloseHandle(fast);
}

TEST_F(Files, WfopenWritesAndReadsThroughUtf16Names)
{
    const std::u16string name = platform::pathToUtf16(dir / "\u00E9t\u00E9.png");
    FILE* out = _wfopen(name.c_str(), u"wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite("abc", 1, 3, out), 3u);
    // Closing flushes the three bytes, which the second open would otherwise not be sure to find.
    EXPECT_EQ(std::fclose(out), 0);
    // The t is a Microsoft addition to the fopen modes and has to be accepted, while the ccs= form
    // below gives null.
    FILE* in = _wfopen(name.c_str(), u"rt");
    ASSERT_NE(in, nullptr);
    char back[4] = {};
    EXPECT_EQ(std::fread(back, 1, 3, in), 3u);
    EXPECT_STREQ(back, "abc");
    std::fclose(in);
    EXPECT_EQ(_wfopen(name.c_str(), u"r, ccs=UTF-8"), nullptr);
}

TEST_F(Files, DriveTypeComesFromTheRemoteRootDriveTableOrTheFileSystem)
{
    const std::filesystem::path root = dir / "share";
    std::filesystem::create_directory(root);
    // One fixed disk, whatever this machine's temporary folder lies on.
    CorvelaneTest::writeText(dir / "mountinfo", "20 1 254:0 / / rw - ext4 /dev/vda rw\n");
    platform::seam::setMountTable(dir / "mountinfo");
    auto driveType = [](const std::filesystem::path& p) {
        return GetDriveTypeW(platform::pathToUtf16(p).c_str());
    };
    // The table lists / alone, as ext4, so even a path under /proc counts as lying on a fixed
    // disk.
    EXPECT_EQ(driveType("/proc/self/status"), DRIVE_FIXED);
    EXPECT_EQ(driveType(root / "film.mkv"), DRIVE_FIXED);

    // The root and whatever lies below it turn remote, even names that do not exist yet. The
    // folder share2 begins with the same letters, so the match has to go by whole path components.
    platform::seam::setRemoteRoot(root);
    EXPECT_EQ(driveType(root), DRIVE_REMOTE);
    EXPECT_EQ(driveType(root / "not" / "yet" / "there.mkv"), DRIVE_REMOTE);
    EXPECT_EQ(driveType(dir / "share2" / "film.mkv"), DRIVE_FIXED);  // a sibling, not inside
    EXPECT_EQ(driveType(dir.path()), DRIVE_FIXED);
    EXPECT_EQ(driveType("relative/film.mkv"), DRIVE_NO_ROOT_DIR);

    EXPECT_EQ(GetDriveTypeW(u"Z:\\"), DRIVE_NO_ROOT_DIR);  // no drive letters on this system
    // Letters match in either case: an entry made with c answers for C:, one made with Z for z:.
    // The backslash after the colon may be absent.
    platform::seam::setDriveType(u'Z', DRIVE_REMOTE);
    platform::seam::setDriveType(u'c', DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeW(u"Z:\\"), DRIVE_REMOTE);
    EXPECT_EQ(GetDriveTypeW(u"z:"), DRIVE_REMOTE);
    EXPECT_EQ(GetDriveTypeW(u"C:\\"), DRIVE_FIXED);
}

TEST_F(Files, ModuleFileNameIsTheRunningProgramAndTruncatesLikeWindows)
{
    WCHAR full[4096] = {};
    const DWORD length = GetModuleFileNameW(nullptr, full, 4096);
    ASSERT_GT(length, 0u);
    const std::filesystem::path program = platform::pathFromUtf16(std::u16string_view(full, length));
    // Tied to the name of the test executable, so renaming that target means changing this line.
    EXPECT_EQ(program.filename(), "corvelane_platform_tests");

    WCHAR small[8] = {};
    // The result equals the buffer size when the name is cut: 7 characters and a NUL fill the 8
    // places. A caller must therefore take a result equal to the size as truncation.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), std::u16string(full, 7));
}

}  // namespace
