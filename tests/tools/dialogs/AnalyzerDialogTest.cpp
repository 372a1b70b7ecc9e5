/*
 * Exercises the analyzer dialog from request to displayed report. A request puts up a placeholder
 * at once and its report replaces that text later, so the first test polls text() until the report
 * is in. Requests are numbered: showReading hands out a number and setReport must bring it back,
 * which lets the dialog tell a late report from the current one.
 */
#include "tests/tools/dialogs/DialogTestParts.h"
#include "tests/support/WindowTestKit.h"

#include "tools/dialogs/AnalyzerDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace CorvelaneVideo {
namespace {

TEST(AnalyzerDialog, ReadsAFileOnItsWorkerAndCopiesTheReport)
{
    AnalyzerDialog dialog;
    PlaybackStats stats;
    stats.decoder = QStringLiteral("h264 (software)");
    dialog.analyze(DialogTest::wide(CorvelaneTest::fixture("tools/whole.mkv")), stats);
    // analyze returns before the report is there, so the placeholder is still the text here.
    EXPECT_EQ(dialog.text(), QStringLiteral("Reading the file…"));
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return dialog.text().startsWith(QStringLiteral("FILE")); }, 20000));
    EXPECT_TRUE(dialog.text().contains(QStringLiteral("  Name: whole.mkv\n")));
    EXPECT_TRUE(dialog.text().contains(QStringLiteral("VIDEO (stream 0)")));
    EXPECT_TRUE(dialog.text().contains(QStringLiteral("  Decoder: h264 (software)\n")));
    auto* box = dialog.findChild<QPlainTextEdit*>(QStringLiteral("analysisText"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::NoWrap);

    dialog.copyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog.text());
}

TEST(AnalyzerDialog, AnOlderRequestFinishingLastIsDropped)
{
    AnalyzerDialog dialog;
    const int older = dialog.showReading();
    const int newer = dialog.showReading();
    dialog.setReport(newer, QStringLiteral("new file"));
    // The older number comes back last and must leave the newer report standing.
    dialog.setReport(older, QStringLiteral("previous file"));
    EXPECT_EQ(dialog.text(), QStringLiteral("new file"));
}

TEST(AnalyzerDialog, AResultForAGoneDialogIsDropped)
{
    auto* dialog = new AnalyzerDialog;
    dialog->analyze(DialogTest::wide(CorvelaneTest::fixture("tools/whole.mkv")), {});
    // Deleted straight after the request, so the read can still be under way.
    delete dialog;
    // The worker's post finds its guard empty; nothing may touch the dialog.
    CorvelaneTest::waitUntil([] { return false; }, 1500);
}

}  // namespace
}  // namespace CorvelaneVideo
