// Files from outside the program's control: what stands at a name (a link, a FIFO, a device, a
// folder) never hangs the caller and is never written through; a replaced file is whole or the
// old one stays.
#include "platform/files/RegularFile.h"
#include "platform/files/WinFiles.h"
#include "platform/text/Paths.h"

#include "tests/support/ClosedFolder.h"
#include "tests/support/Fifos.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = CorvelaneTest::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Hidden
// files are listed too, so a leftover temporary file shows whatever its name.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One kind of thing that may stand at the name. The label also becomes part of the test's name, so
// it may hold only letters, digits and underscores, and must be unique.
struct PlaceCase {
    const char* name;
    // Puts something at NAME; OUTSIDE holds "outside" and must stay so.
    std::function<void(const fs::path& name, const fs::path& outside)> make;
    // Both the expected return value of replaceFile and the choice between the two sets of checks
    // below.
    bool replaced;
};

// GoogleTest finds this through argument-dependent lookup and prints the label; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReplaceFile : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ReplaceFile, ReplacesWhatStandsAtTheNameAsAWhole)
{
    CorvelaneTest::TempDir dir;
    // The target gets a folder to itself, so the listing at the end holds nothing but the target
    // and possible leftovers.
    fs::create_directories(dir / "data");
    const fs::path outside = dir / "outside.txt";
    CorvelaneTest::writeText(outside, "outside");
    const fs::path name = dir / "data" / "version.txt";
    GetParam().make(name, outside);
    // symlink_status looks at the link itself; status would report the type of what it points to.
    const fs::file_type before = fs::symlink_status(name).type();

    EXPECT_EQ(platform::replaceFile(name, "new", 3), GetParam().replaced);
    // Checked for each row: with a link at the name, this would read "new" had the write gone
    // through it.
    EXPECT_EQ(readText(outside), "outside");
    if (GetParam().replaced) {
        EXPECT_EQ(fs::symlink_status(name).type(), fs::file_type::regular);
        EXPECT_EQ(readText(name), "new");
        // The new file is readable and writable by its owner alone, whatever stood there before.
        EXPECT_EQ(fs::status(name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    } else {
        EXPECT_EQ(fs::symlink_status(name).type(), before);
    }
    EXPECT_EQ(namesIn(dir / "data"), std::vector<std::string>{"version.txt"}) << "no new file left behind";
}

// Only the folder is refused. The old file's text is longer than the new one on purpose: writing
// over it in place without truncating would leave "new, longer" instead of "new".
INSTANTIATE_TEST_SUITE_P(
    Places, ReplaceFile,
    ::testing::Values(
        PlaceCase{"nothing", [](const fs::path&, const fs::path&) {}, true},
        PlaceCase{"an_old_file", [](const fs::path& n, const fs::path&) { CorvelaneTest::writeText(n, "old, longer"); }, true},
        PlaceCase{"a_link", [](const fs::path& n, const fs::path& o) { fs::create_symlink(o, n); }, true},
        PlaceCase{"a_dangling_link", [](const fs::path& n, const fs::path& o) { fs::create_symlink(o.string() + ".gone", n); }, true},
        PlaceCase{"a_link_to_a_device", [](const fs::path& n, const fs::path&) { fs::create_symlink("/dev/null", n); }, true},
        PlaceCase{"a_fifo", [](const fs::path& n, const fs::path&) { ASSERT_EQ(::mkfifo(n.c_str(), 0600), 0); }, true},
        PlaceCase{"a_folder", [](const fs::path& n, const fs::path&) { fs::create_directory(n); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceFileIn, AFolderWithoutRoomForANewFileFailsAndKeepsTheOldOne)
{
    CorvelaneTest::TempDir dir;
    const fs::path name = dir / "version.txt";
    CorvelaneTest::writeText(name, "old");
    // The replacement needs a new file in the same folder, so closing the folder makes it fail
    // although the old file is still there. Declared after dir, this object is destroyed first,
    // before the temporary folder.
    CorvelaneTest::ClosedFolder closed(dir.path());
    if (!closed.closed())
        GTEST_SKIP() << "no way to close a folder here";
    EXPECT_FALSE(platform::replaceFile(name, "new", 3));
    EXPECT_EQ(readText(name), "old");
}

TEST(ReplaceFileIn, ALongNameStillLeavesRoomForTheNewFile)
{
    CorvelaneTest::TempDir dir;
    // The name has 250 + 4 = 254 bytes, one below the usual limit of 255. A temporary name made by
    // adding a longer suffix to it could not be created.
    const fs::path name = dir / (std::string(250, 'n') + ".txt");
    CorvelaneTest::writeText(name, "old");
    EXPECT_TRUE(platform::replaceFile(name, "new", 3));
    EXPECT_EQ(readText(name), "new");
}

TEST(OpenRegularFile, AppendsToARegularFileAndMakesAMissingOne)
{
    CorvelaneTest::TempDir dir;
    const fs::path log = dir / "seek.log";
    // The first pass creates the file and the second must add to it; an open that truncates would
    // leave only "two\n".
    for (const char* line : {"one\n", "two\n"}) {
        std::FILE* file = platform::openRegularFileForAppending(log);
        ASSERT_NE(file, nullptr);
        std::fputs(line, file);
        std::fclose(file);
    }
    EXPECT_EQ(readText(log), "one\ntwo\n");
    std::FILE* file = platform::openRegularFileForReading(log);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

// Neither open follows a link, and neither blocks on a FIFO (a reader or a writer at its other end
// would find out): both refuse at once and leave the thing at the name as it was.
TEST(OpenRegularFile, RefusesLinksFifosDevicesAndFolders)
{
    CorvelaneTest::TempDir dir;
    const fs::path outside = dir / "outside.txt";
    CorvelaneTest::writeText(outside, "outside");
    fs::create_symlink(outside, dir / "link");
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directory(dir / "folder");
    // Following the zero link would give a reader data without end, and appending through the
    // first link would change outside.txt, which is checked after the loop.
    for (const char* name : {"link", "zero", "folder"}) {
        EXPECT_EQ(platform::openRegularFileForReading(dir / name), nullptr) << name;
        EXPECT_EQ(platform::openRegularFileForAppending(dir / name), nullptr) << name;
    }
    EXPECT_EQ(readText(outside), "outside");
    {
        // A writer waits at the other end, so the refusal cannot be put down to a FIFO nobody
        // uses. The block ends it before the append case starts.
        CorvelaneTest::FifoFeeder writer(dir / "read-fifo");
        EXPECT_EQ(platform::openRegularFileForReading(dir / "read-fifo"), nullptr);
    }
    CorvelaneTest::FifoDrain reader(dir / "append-fifo");
    EXPECT_EQ(platform::openRegularFileForAppending(dir / "append-fifo"), nullptr);
    // Shows that the refused open let no byte through to the reader.
    EXPECT_EQ(reader.bytesWritten(), 0);
}

// CreateFileW with FILE_FLAG_OPEN_REPARSE_POINT does not follow a link at the name.
TEST(OpenRegularFile, CreateFileLeavesALinkUnfollowedWhenAsked)
{
    CorvelaneTest::TempDir dir;
    const fs::path outside = dir / "outside.txt";
    CorvelaneTest::writeText(outside, "outside");
    fs::create_symlink(outside, dir / "link");
    const std::u16string name = platform::pathToUtf16(dir / "link");
    // The plain open succeeds through the link, which proves the target can be opened; the refusal
    // below is then due to the flag alone.
    win::HANDLE followed = win::CreateFileW(name.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                            win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(followed, win::INVALID_HANDLE_VALUE);
    win::CloseHandle(followed);
    EXPECT_EQ(win::CreateFileW(name.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                               win::FILE_ATTRIBUTE_NORMAL | win::FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
              win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_CANT_ACCESS_FILE);
}

}  // namespace
