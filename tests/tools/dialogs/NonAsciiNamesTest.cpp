// The tool dialogs hold paths as wide strings; names outside ASCII must reach the file system
// whole (building a path from a wide string directly throws for them, on the GUI thread or a job's).
#include "tests/tools/dialogs/DialogTestParts.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "platform/text/Paths.h"
#include "tools/dialogs/AnalyzerDialog.h"
#include "tools/dialogs/ConvertDialog.h"
#include "tools/dialogs/TrimDialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace CorvelaneVideo {
namespace {

namespace fs = std::filesystem;
using CorvelaneTest::TempDir;

// A u8 literal is made of char8_t in C++20 and does not convert to const char*, hence the cast.
// The bytes stay the same UTF-8.
fs::path utf8(const char8_t* text) { return platform::pathFromUtf8(reinterpret_cast<const char*>(text)); }
std::wstring wide(const fs::path& path) { return platform::pathToWide(path); }

TEST(NonAsciiNames, ReachTheToolDialogsWhole)
{
    TempDir dir;
    const fs::path source = dir / utf8(u8"café 日本.mkv");
    fs::copy_file(CorvelaneTest::fixture("tools/whole.mkv"), source);

    // No such file exists yet, so the name gets only the suffix. Once it is written, the same call
    // must step on to "(2)", which shows that the check for a taken name also finds names outside
    // ASCII.
    EXPECT_EQ(convertedOutputPath(wide(source), L"", 0), wide(dir / utf8(u8"café 日本 (converted).mp4")));
    CorvelaneTest::writeText(dir / utf8(u8"café 日本 (converted).mp4"), "x");
    EXPECT_EQ(convertedOutputPath(wide(source), L"", 0), wide(dir / utf8(u8"café 日本 (converted) (2).mp4")));

    ConvertDialog convert;
    convert.queueFiles({wide(source)});
    ASSERT_EQ(convert.listedPaths().size(), 1u);

    MediaInfo info;
    info.duration = 60.0;
    info.streams.resize(1);
    info.streams[0].kind = StreamKind::Video;
    TrimDialog trim(wide(source), info, 0.0);
    // The third line edit is the output field. Naming the source itself forces the refusal below,
    // which can only come if the path still matches the file on disk.
    DialogTest::nth<QLineEdit>(&trim, 2)->setText(QString::fromStdU16String(platform::pathToUtf16(source)));
    QSignalSpy finished(&trim, &TrimDialog::finished);
    trim.start();
    // Counted without waiting, because a refusal is emitted inside start().
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(1).toString(), QStringLiteral("This file already exists: choose another name."));

    AnalyzerDialog analyzer;
    analyzer.analyze(wide(source), {});
    // The report arrives later, so the test waits up to 20 s for it.
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return analyzer.text().startsWith(QStringLiteral("FILE")); }, 20000));
    EXPECT_TRUE(analyzer.text().contains(QString::fromUtf8(u8"  Name: café 日本.mkv\n")));
}

}  // namespace
}  // namespace CorvelaneVideo
