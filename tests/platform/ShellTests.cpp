// SHFileOperationW's delete: the trash first, the file deleted for good only off fixed drives,
// the faults of the seam and the log of what was asked.
#include "platform/files/TestSeam.h"
#include "platform/shell/TestSeam.h"
#include "platform/shell/WinShell.h"
#include "platform/text/Paths.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace win;
using platform::seam::DeleteFault;

// FOF_ALLOWUNDO is the flag that asks for the trash; the others suppress prompts, progress and
// error windows.
constexpr FILEOP_FLAGS kRecycle = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;

// A trash of its own in HOME, a fixed root disk and a network share in the mount table.
class ShellDelete : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::seam::resetFileSeam();
        platform::seam::resetShellSeam();
        // Resolves links in the temporary folder's path, so that the share's path in the mount
        // table and the paths handed to the delete have the same form.
        root = fs::canonical(dir.path());
        // Both variables are process-wide, so their values are kept for TearDown. An empty
        // optional means the variable was unset, which is not the same as set to an empty string.
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        fs::create_directories(root / "home" / "data");
        fs::create_directories(root / "share");
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "home" / "data").c_str(), 1);
        // All files really lie in one temporary folder; this table alone makes share a network
        // mount (nfs4) and the rest a fixed disk (ext4).
        CorvelaneTest::writeText(root / "mountinfo", "20 1 254:0 / / rw - ext4 /dev/vda rw\n30 20 0:50 / " +
                                                         (root / "share").string() + " rw - nfs4 server:/ rw\n");
        platform::seam::setMountTable(root / "mountinfo");
    }
    void TearDown() override
    {
        // GoogleTest runs this after a failed ASSERT too, so later tests do not inherit the
        // temporary HOME.
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        platform::seam::resetFileSeam();
        platform::seam::resetShellSeam();
    }

    int shellDelete(const std::u16string& list, FILEOP_FLAGS flags)
    {
        SHFILEOPSTRUCTW operation;
        operation.wFunc = FO_DELETE;
        operation.pFrom = list.c_str();
        operation.fFlags = flags;
        // Starts as TRUE so that the check below proves the call itself clears it, also when the
        // delete fails.
        operation.fAnyOperationsAborted = TRUE;
        const int result = SHFileOperationW(&operation);
        EXPECT_EQ(operation.fAnyOperationsAborted, FALSE);
        return result;
    }
    // The list needs a NUL after each path and one more at its end. This adds the first, and the
    // string's own terminator supplies the last, so two results can be joined with + into a longer
    // list.
    static std::u16string listOf(const fs::path& path) { return platform::pathToUtf16(path) + u'\0'; }
    bool inTrash(const std::string& name) { return fs::exists(root / "home" / "data" / "Trash" / "files" / name); }

    CorvelaneTest::TempDir dir;
    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// One delete and its outcome. The last three fields are separate because a failed call may still
// have removed the file.
struct DeleteCase {
    const char* name;
    const char* folder;  // "" for the fixed disk, "share" for the network share
    FILEOP_FLAGS flags;
    std::optional<DeleteFault> fault;
    bool exists;         // the file is there before the call
    bool succeeds;
    bool stays;
    bool trashed;
};

// ShellDelete already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ShellDeletes : public ShellDelete, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ShellDeletes, TrashFirstAndForGoodOnlyOffFixedDrives)
{
    const DeleteCase& row = GetParam();
    // An empty folder adds nothing to the path, so the file then lies directly in root, on the
    // fixed disk.
    const fs::path file = root / row.folder / row.name;
    if (row.exists)
        CorvelaneTest::writeText(file, "film");
    if (row.fault)
        platform::seam::failNextDelete(*row.fault);
    EXPECT_EQ(shellDelete(listOf(file), row.flags) == 0, row.succeeds);
    EXPECT_EQ(fs::exists(file), row.stays);
    EXPECT_EQ(inTrash(row.name), row.trashed);
    // The request is logged once even if it fails or the file is missing.
    ASSERT_EQ(platform::seam::shellDeletes().size(), 1u);
    EXPECT_EQ(platform::seam::shellDeletes()[0].path, platform::pathToUtf16(file));
    EXPECT_EQ(platform::seam::shellDeletes()[0].flags, row.flags);
}

// With the trash refused, the fixed disk keeps the file and reports failure, while the share
// deletes it for good and reports success. Without FOF_ALLOWUNDO the file is deleted outright even
// on the fixed disk. With failsAfterDeleting the call reports failure though the file already sits
// in the trash, so a failure code does not prove that the file is still there.
INSTANTIATE_TEST_SUITE_P(
    Shell, ShellDeletes,
    ::testing::Values(
        DeleteCase{"Zo\u00eb film.mkv", "", kRecycle, std::nullopt, true, true, false, true},
        DeleteCase{"film.mkv", "share", kRecycle, std::nullopt, true, true, false, true},
        DeleteCase{"film.mkv", "", kRecycle, DeleteFault::trashRefused, true, false, true, false},
        DeleteCase{"film.mkv", "share", kRecycle, DeleteFault::trashRefused, true, true, false, false},
        DeleteCase{"film.mkv", "", FOF_NOCONFIRMATION, std::nullopt, true, true, false, false},
        DeleteCase{"film.mkv", "", kRecycle, DeleteFault::failsAfterDeleting, true, false, false, true},
        DeleteCase{"film.mkv", "share", kRecycle, std::nullopt, false, false, false, false},
        DeleteCase{"film.mkv", "", FOF_NOCONFIRMATION, std::nullopt, false, false, false, false}));

TEST_F(ShellDelete, AFolderGoesWithWhatItHolds)
{
    fs::create_directories(root / "share" / "season");
    CorvelaneTest::writeText(root / "share" / "season" / "one.mkv", "film");
    // With no trash to move to, the folder has to be removed together with its contents.
    platform::seam::failNextDelete(DeleteFault::trashRefused);
    EXPECT_EQ(shellDelete(listOf(root / "share" / "season"), kRecycle), 0);
    EXPECT_FALSE(fs::exists(root / "share" / "season"));
}

TEST_F(ShellDelete, EveryPathOfTheListGoesAndTheLogCountsDescriptorsStillOpen)
{
    CorvelaneTest::writeText(root / "a.mkv", "a");
    CorvelaneTest::writeText(root / "b.mkv", "b");
    {
        // Held open across the call: Linux lets an open file be moved or deleted, and the log must
        // notice the descriptor.
        std::ifstream reader(root / "b.mkv");
        ASSERT_TRUE(reader.is_open());
        EXPECT_EQ(shellDelete(listOf(root / "a.mkv") + listOf(root / "b.mkv"), kRecycle), 0);
    }
    EXPECT_FALSE(fs::exists(root / "a.mkv"));
    EXPECT_FALSE(fs::exists(root / "b.mkv"));
    const std::vector<platform::seam::ShellDelete> calls = platform::seam::shellDeletes();
    ASSERT_EQ(calls.size(), 2u);
    // The count belongs to each path: the reader is open during the whole call, yet a.mkv shows 0
    // and only b.mkv shows 1.
    EXPECT_EQ(calls[0].openDescriptors, 0);
    EXPECT_EQ(calls[1].openDescriptors, 1);
}

TEST_F(ShellDelete, AnythingButADeleteIsRefused)
{
    CorvelaneTest::writeText(root / "a.mkv", "a");
    const std::u16string list = listOf(root / "a.mkv");
    SHFILEOPSTRUCTW operation;
    operation.wFunc = 0x0001;  // a move
    operation.pFrom = list.c_str();
    // The error code is the return value itself, not something to fetch from GetLastError. A null
    // operation gives the same code.
    EXPECT_EQ(SHFileOperationW(&operation), static_cast<int>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SHFileOperationW(nullptr), static_cast<int>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(fs::exists(root / "a.mkv"));
}

}  // namespace
