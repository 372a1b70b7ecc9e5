/*
 * Checks how converted files are named and how the convert dialog works through its queue. The
 * naming tests call convertedOutputPath and sameSourcePath directly, with the file name rules of
 * either system where these matter. The dialog tests queue fixture clips, set preset and folder
 * through the widgets, start the job and poll until it is idle. They then compare the row texts,
 * the status line and the names found in the output folder. Widgets are picked by kind and
 * position, so a new combo box or button in the dialog can shift the indexes used here.
 */
#include "tests/tools/dialogs/DialogTestParts.h"
#include "tests/support/WindowTestKit.h"

#include "tools/dialogs/ConvertDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace CorvelaneVideo {
namespace {

namespace fs = std::filesystem;
using CorvelaneTest::TempDir;
using CorvelaneTest::waitUntil;
using DialogTest::wide;

// Writes a single byte, which lets the overwrite test recognise an untouched file by its size of
// 1.
void touch(const fs::path& path) { CorvelaneTest::writeText(path, "x"); }

// The three combo boxes are told apart only by their place among the dialog's children: preset,
// size, quality.
QComboBox* presetList(ConvertDialog& dialog) { return DialogTest::nth<QComboBox>(&dialog, 0); }
QComboBox* sizeList(ConvertDialog& dialog) { return DialogTest::nth<QComboBox>(&dialog, 1); }
QComboBox* qualityList(ConvertDialog& dialog) { return DialogTest::nth<QComboBox>(&dialog, 2); }
QListWidget* rows(ConvertDialog& dialog) { return dialog.findChild<QListWidget*>(); }
QProgressBar* bar(ConvertDialog& dialog) { return dialog.findChild<QProgressBar*>(); }
// The index must name an existing row, because item gives null for others.
QString row(ConvertDialog& dialog, int index) { return rows(dialog)->item(index)->text(); }

void setFolder(ConvertDialog& dialog, const fs::path& folder)
{
    dialog.findChild<QLineEdit*>()->setText(QString::fromStdString(folder.string()));
}

// Allows two minutes. Tests assert the result before they read final row texts or list the folder,
// since both still change while the job runs.
bool waitIdle(ConvertDialog& dialog) { return waitUntil([&] { return !dialog.isRunning(); }, 120000); }

TEST(ConvertedOutputPath, NamesFollowTheSourceAndSkipTakenOnes)
{
    TempDir dir;
    const std::wstring source = wide(dir / "movie.mkv");
    // An empty folder argument places the output beside its source.
    EXPECT_EQ(convertedOutputPath(source, L"", 0), wide(dir / "movie (converted).mp4"));
    touch(dir / "movie (converted).mp4");
    EXPECT_EQ(convertedOutputPath(source, L"", 0), wide(dir / "movie (converted) (2).mp4"));
    // A folder holds a name just as a file does, so (2) is taken. The link at (3) points to
    // nothing, and a check that follows links would report that name as free; the expected answer
    // is therefore (4).
    fs::create_directory(dir / "movie (converted) (2).mp4");
    fs::create_symlink(dir / "nowhere", dir / "movie (converted) (3).mp4");  // a dangling link is taken too
    EXPECT_EQ(convertedOutputPath(source, L"", 0), wide(dir / "movie (converted) (4).mp4"));

    // Just the last extension is dropped: "a.b.c" keeps "a.b". The dot that starts ".profile" does
    // not begin an extension, so the whole name stays. In "clip.mkv:stream" the colon lies behind
    // the last dot and goes with the extension.
    const std::pair<const wchar_t*, const wchar_t*> stems[] = {
        {L"/v/.profile", L"/out/.profile (converted).mp3"}, {L"/v/a.b.c", L"/out/a.b (converted).mp3"},
        {L"/v/clip.mkv:stream", L"/out/clip (converted).mp3"}, {L"/v/noext", L"/out/noext (converted).mp3"}};
    for (const auto& [from, to] : stems)
        EXPECT_EQ(convertedOutputPath(from, L"/out", 5), to);
    // Ties preset numbers to extensions. 9 is no entry of its own and falls back to ".mp4", the
    // extension of preset 0.
    const std::pair<int, const wchar_t*> extensions[] = {{1, L".mkv"}, {2, L".m4a"}, {3, L".flac"},
                                                        {4, L".ac3"}, {5, L".mp3"}, {9, L".mp4"}};
    for (const auto& [preset, extension] : extensions)
        EXPECT_EQ(convertedOutputPath(L"/v/x.wav", L"/o", preset), std::wstring(L"/o/x (converted)") + extension);
}

// One case of the naming table: under these rules, source and folder must give exactly this output
// path. An empty folder means beside the source.
struct OutputNameRow {
    const platform::FileNameRules& rules;
    const wchar_t* source;
    const wchar_t* folder;
    const wchar_t* output;
};

// What separates folders and what a name may not hold are the system's rules: a colon ends a
// name where it names a data stream, and is a letter like any other where it does not.
TEST(ConvertedOutputPath, NamesFollowTheFileNameRulesOfEachSystem)
{
    const auto& windows = platform::windowsFileNameRules();
    const auto& posix = platform::posixFileNameRules();
    // With the Windows rules "Film: Episode 1.mp4" is cut at the colon and becomes "Film
    // (converted).mp4", while the colon of the drive stays. A source folder is kept as written and
    // joined with a backslash, hence "C:/v\a.b". An output folder that already ends in a separator
    // gets no second one. With the POSIX rules colon and backslash stay in the name.
    const OutputNameRow rows[] = {
        {windows, L"C:\\v\\Film: Episode 1.mp4", L"", L"C:\\v\\Film (converted).mp4"},
        {windows, L"C:\\v\\back\\slash.mp4", L"", L"C:\\v\\back\\slash (converted).mp4"},
        {windows, L"C:\\v\\clip.mkv:stream", L"", L"C:\\v\\clip (converted).mp4"},
        {windows, L"C:/v/a.b.mkv", L"", L"C:/v\\a.b (converted).mp4"},
        {windows, L"C:\\x.mkv", L"D:\\out\\", L"D:\\out\\x (converted).mp4"},
        {windows, L"C:\\x.mkv", L"D:\\out", L"D:\\out\\x (converted).mp4"},
        {windows, L"x.mkv", L"", L"x (converted).mp4"},
        {posix, L"/v/Film: Episode 1.mp4", L"", L"/v/Film: Episode 1 (converted).mp4"},
        {posix, L"/v/Film: Episode 2.mp4", L"", L"/v/Film: Episode 2 (converted).mp4"},
        {posix, L"/v/back\\slash.mp4", L"", L"/v/back\\slash (converted).mp4"},
        {posix, L"/v/a\\b.c.mkv", L"/out/", L"/out/a\\b.c (converted).mp4"},
        {posix, L"/x.mkv", L"", L"/x (converted).mp4"},
        {posix, L"x.mkv", L"", L"x (converted).mp4"},
    };
    for (const OutputNameRow& r : rows)
        EXPECT_EQ(convertedOutputPath(r.source, r.folder, 0, r.rules), r.output)
            << QString::fromWCharArray(r.source).toStdString();
}

TEST(ConvertedOutputPath, EveryNameTakenGivesNoPath)
{
    TempDir dir;
    touch(dir / "a (converted).flac");
    // The plain name plus the numbers 2 to 999 makes 999 taken names, which uses up the whole
    // range. The result is then an empty path, not a number 1000.
    for (int n = 2; n < 1000; ++n)
        touch(dir / ("a (converted) (" + std::to_string(n) + ").flac"));
    EXPECT_EQ(convertedOutputPath(wide(dir / "a.wav"), L"", 3), L"");
}

TEST(ConvertDialog, AFileWithEveryNameTakenFailsItsRowAndOverwritesNothing)
{
    TempDir out;
    touch(out / "sound44 (converted).flac");
    for (int n = 2; n < 1000; ++n)
        touch(out / ("sound44 (converted) (" + std::to_string(n) + ").flac"));
    ConvertDialog dialog;
    dialog.queueFiles({wide(CorvelaneTest::fixture("tools/sound44.mka"))});
    // The preset is chosen to match the ".flac" names created above; with another extension the
    // names would be free and the row would not fail.
    presetList(dialog)->setCurrentIndex(3);
    setFolder(dialog, out.path());
    dialog.start();
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_EQ(DialogTest::statusText(&dialog), QStringLiteral("Done: 0, failed: 1."));
    EXPECT_EQ(row(dialog, 0), QStringLiteral("sound44.mka  —  error: every name up to \"(converted) (999)\" is taken"));
    // Still the one byte written by touch, so the existing file was not replaced.
    EXPECT_EQ(fs::file_size(out / "sound44 (converted).flac"), 1u);
}

// Here only "/" separates folders: "a\\b.mkv" is a file of its own in "/".
TEST(ConvertDialog, OnePathWrittenTwiceGivesOneRow)
{
    ConvertDialog dialog;
    // Four paths give three rows: "/a//b.mkv" repeats the first one, as a doubled separator counts
    // as one. The first spelling keeps its place in the list.
    dialog.queueFiles({L"/a/b.mkv", L"/a\\b.mkv", L"/a//b.mkv", L"/a/c.mkv"});
    ASSERT_EQ(rows(dialog)->count(), 3);
    EXPECT_EQ(row(dialog, 0), QStringLiteral("b.mkv  —  waiting"));
    EXPECT_EQ(row(dialog, 1), QStringLiteral("a\\b.mkv  —  waiting"));
    EXPECT_EQ(row(dialog, 2), QStringLiteral("c.mkv  —  waiting"));
}

// One pair of paths and whether they count as the same source under the given rules.
struct SamePathRow {
    const platform::FileNameRules& rules;
    const wchar_t* a;
    const wchar_t* b;
    bool same;
};

TEST(SameSourcePath, FollowsTheSeparatorsOfEachSystem)
{
    const auto& windows = platform::windowsFileNameRules();
    const auto& posix = platform::posixFileNameRules();
    // Separators are compared by meaning and the rest by its letters. Doubled and trailing
    // separators make no difference, but "B.mkv" and "b.mkv" differ even under the Windows rules.
    // A path with a leading separator never equals the same path without it.
    const SamePathRow rows[] = {
        {windows, L"C:\\v\\b.mkv", L"C:/v/b.mkv", true},   {windows, L"/a\\b.mkv", L"/a/b.mkv", true},
        {windows, L"C:\\v\\\\b.mkv", L"C:\\v\\b.mkv", true}, {windows, L"C:\\v\\B.mkv", L"C:\\v\\b.mkv", false},
        {windows, L"v/b.mkv", L"/v/b.mkv", false},           {posix, L"/a\\b.mkv", L"/a/b.mkv", false},
        {posix, L"/a//b.mkv", L"/a/b.mkv", true},            {posix, L"/a/b.mkv/", L"/a/b.mkv", true},
        {posix, L"a/b.mkv", L"/a/b.mkv", false},             {posix, L"/a/B.mkv", L"/a/b.mkv", false},
    };
    for (const SamePathRow& r : rows)
        EXPECT_EQ(sameSourcePath(r.a, r.b, r.rules), r.same)
            << QString::fromWCharArray(r.a).toStdString() << " / " << QString::fromWCharArray(r.b).toStdString();
}

TEST(ConvertDialog, SoundPresetsDisableSizeAndQuality)
{
    ConvertDialog dialog;
    EXPECT_EQ(qualityList(dialog)->currentIndex(), 1);
    EXPECT_TRUE(sizeList(dialog)->isEnabled());
    // Preset 5 writes ".mp3", where picture size and quality have no use. Going back to preset 0
    // must enable both lists again.
    presetList(dialog)->setCurrentIndex(5);
    EXPECT_FALSE(sizeList(dialog)->isEnabled());
    EXPECT_FALSE(qualityList(dialog)->isEnabled());
    presetList(dialog)->setCurrentIndex(0);
    EXPECT_TRUE(sizeList(dialog)->isEnabled());
    EXPECT_TRUE(qualityList(dialog)->isEnabled());
}

TEST(ConvertDialog, BatchWithASoundlessFileCountsItFailedAndNumbersTheNextRun)
{
    TempDir out;
    ConvertDialog dialog;
    dialog.queueFiles({wide(CorvelaneTest::fixture("tools/whole.mkv")), wide(CorvelaneTest::fixture("tools/plain.mp4")),
                       wide(CorvelaneTest::fixture("tools/sound44.mka"))});
    presetList(dialog)->setCurrentIndex(5);
    // Neither "made" nor "here" exists yet, so the job has to create both levels before it can
    // write.
    setFolder(dialog, out / "made" / "here");
    QSignalSpy finished(&dialog, &ConvertDialog::allFinished);
    dialog.start();
    EXPECT_TRUE(dialog.isRunning());
    ASSERT_TRUE(waitIdle(dialog));
    // The signal comes once for the batch, not once for each file, and a failed file in the middle
    // does not hold it back.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(DialogTest::statusText(&dialog), QStringLiteral("Done: 2, failed: 1."));
    // The bar runs from 0 to 1000 over the batch. It reaches the end here although one of the
    // three files failed.
    EXPECT_EQ(bar(dialog)->value(), 1000);
    EXPECT_TRUE(row(dialog, 0).startsWith(QStringLiteral("whole.mkv  —  done · "))) << row(dialog, 0).toStdString();
    EXPECT_TRUE(row(dialog, 0).endsWith(QStringLiteral(" MB")));
    EXPECT_TRUE(row(dialog, 1).startsWith(QStringLiteral("plain.mp4  —  error: "))) << row(dialog, 1).toStdString();
    // The failed file must leave nothing behind, so two names remain for three sources.
    EXPECT_EQ(DialogTest::namesIn(out / "made" / "here"),
              (std::set<std::string>{"whole (converted).mp3", "sound44 (converted).mp3"}));

    // A second run takes the same queue again. Its rows go back to waiting, and since the first
    // run's outputs hold the plain names, the new files get (2).
    dialog.start();
    EXPECT_EQ(row(dialog, 2), QStringLiteral("sound44.mka  —  waiting"));
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_TRUE(fs::exists(out / "made" / "here" / "whole (converted) (2).mp3"));
    EXPECT_TRUE(fs::exists(out / "made" / "here" / "sound44 (converted) (2).mp3"));
}

// Names that hold a colon or a backslash are names like others here: each file gets its own
// output beside it.
TEST(ConvertDialog, NamesWithColonsAndBackslashesConvertBesideTheirSources)
{
    TempDir in;
    const fs::path sound = CorvelaneTest::fixture("tools/sound44.mka");
    // The two "Film" names differ only after the colon. Were names cut there, both would turn into
    // "Film (converted)" and the second would need a number.
    const std::string names[] = {"Film: Episode 1.mka", "Film: Episode 2.mka", "back\\slash.mka"};
    std::vector<std::wstring> sources;
    for (const std::string& name : names) {
        fs::copy_file(sound, in / name);
        sources.push_back(wide(in / name));
    }
    ConvertDialog dialog;
    dialog.queueFiles(sources);
    ASSERT_EQ(rows(dialog)->count(), 3);
    EXPECT_EQ(row(dialog, 2), QStringLiteral("back\\slash.mka  —  waiting"));
    presetList(dialog)->setCurrentIndex(3);
    dialog.start();
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_EQ(DialogTest::statusText(&dialog), QStringLiteral("Done: 3, failed: 0.")) << row(dialog, 2).toStdString();
    // Three sources and three outputs share the folder, since no output folder was set.
    EXPECT_EQ(DialogTest::namesIn(in.path()),
              (std::set<std::string>{"Film: Episode 1.mka", "Film: Episode 2.mka", "back\\slash.mka",
                                     "Film: Episode 1 (converted).flac", "Film: Episode 2 (converted).flac",
                                     "back\\slash (converted).flac"}));
}

TEST(ConvertDialog, StopInTheSecondFileKeepsTheRestWaiting)
{
    TempDir out;
    ConvertDialog dialog;
    const std::wstring long30 = wide(CorvelaneTest::fixture("dialogs/long30.mkv"));
    dialog.queueFiles({wide(CorvelaneTest::fixture("tools/sound44.mka")), long30, wide(CorvelaneTest::fixture("tools/whole.mkv"))});
    presetList(dialog)->setCurrentIndex(3);
    setFolder(dialog, out.path());
    dialog.start();
    // A percentage at the end of the row shows that the second file is being converted, so the
    // stop lands in the middle of it and not between two files.
    ASSERT_TRUE(waitUntil([&] { return row(dialog, 1).endsWith(QStringLiteral(" %")); }, 60000));
    dialog.findChildren<QPushButton*>().at(4)->click();  // Stop
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_EQ(row(dialog, 1), QStringLiteral("long30.mkv  —  stopped"));
    EXPECT_EQ(row(dialog, 2), QStringLiteral("whole.mkv  —  waiting"));
    EXPECT_EQ(DialogTest::statusText(&dialog), QStringLiteral("Stopped. Files done: 1."));
    EXPECT_LT(bar(dialog)->value(), 1000);
    // The finished first file stays, while the stopped one leaves no partial output.
    EXPECT_EQ(DialogTest::namesIn(out.path()), (std::set<std::string>{"sound44 (converted).flac"}));
}

TEST(ConvertDialog, ProgressPostsOnlyWhatChangesTheDisplay)
{
    TempDir out;
    ConvertDialog dialog;
    dialog.queueFiles({wide(CorvelaneTest::fixture("dialogs/long30.mkv"))});
    presetList(dialog)->setCurrentIndex(3);
    setFolder(dialog, out.path());
    // Connected before start, so that the first movement of the bar is counted too.
    QSignalSpy shown(bar(dialog), &QProgressBar::valueChanged);
    dialog.start();
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_EQ(DialogTest::statusText(&dialog), QStringLiteral("Done: 1, failed: 0."));
    // With one file every change of the row's percentage moves the bar too, so each post moved
    // the bar, all but the first (0, which the bar already showed).
    EXPECT_GT(dialog.progressReports(), 0);
    // If the bar moved 40 times, for example, at most 41 reports may have been posted.
    EXPECT_LE(dialog.progressReports(), shown.count() + 1);
}

TEST(ConvertDialog, DestroyedMidJobLeavesNoPartialFile)
{
    TempDir out;
    auto* dialog = new ConvertDialog;
    dialog->queueFiles({wide(CorvelaneTest::fixture("dialogs/long30.mkv"))});
    setFolder(*dialog, out.path());
    dialog->start();
    // Waits until the output file exists, so the dialog is destroyed while there is something to
    // clean up.
    ASSERT_TRUE(waitUntil([&] { return !DialogTest::namesIn(out.path()).empty(); }, 60000));
    delete dialog;
    // Polls instead of checking once, which allows the partial file to disappear after delete has
    // returned.
    EXPECT_TRUE(waitUntil([&] { return DialogTest::namesIn(out.path()).empty(); }, 60000));
}

TEST(ConvertDialog, CloseHidesOnlyWhenIdle)
{
    ConvertDialog dialog;
    dialog.show();
    QPushButton* close = dialog.findChildren<QPushButton*>().at(5);
    // The button was picked by position, so its text is checked before it is clicked.
    ASSERT_EQ(close->text(), QStringLiteral("Close"));
    close->click();
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace CorvelaneVideo
