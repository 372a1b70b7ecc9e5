// The tool windows as the player window opens them for its file: at least the size each was
// made with, large enough for its contents, and centred on the window.
#include "tests/window/GreyClipWindow.h"

#include "tools/dialogs/AnalyzerDialog.h"
#include "tools/dialogs/ConvertDialog.h"
#include "tools/dialogs/TrimDialog.h"

#include <QDialog>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;

namespace {

struct ToolCase {
    const char* name;
    void (MainWindow::*open)();
    QDialog* (*dialogOf)(MainWindow&);
    QSize atLeast;  // the size or minimum size the dialog is made with
};

void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

class ToolWindowSize : public GreyClipWindow, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolWindowSize, OpensAtItsOwnSizeAtLeastAndCentred)
{
    const ToolCase& c = GetParam();
    (window.get()->*c.open)();
    QDialog* dialog = c.dialogOf(*window);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_GE(dialog->width(), c.atLeast.width()) << dialog->width() << "x" << dialog->height();
    EXPECT_GE(dialog->height(), c.atLeast.height()) << dialog->width() << "x" << dialog->height();
    EXPECT_GE(dialog->width(), dialog->sizeHint().width());
    EXPECT_GE(dialog->height(), dialog->sizeHint().height());
    const QPoint centre = window->mapToGlobal(window->rect().center());
    EXPECT_EQ(dialog->pos(), QPoint(centre.x() - dialog->width() / 2, centre.y() - dialog->height() / 2));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolWindowSize,
    ::testing::Values(
        ToolCase{"analyzer", &MainWindow::showAnalyzer,
                 [](MainWindow& w) -> QDialog* { return w.analyzerDialog; }, QSize(640, 560)},
        ToolCase{"converter", &MainWindow::showConverter,
                 [](MainWindow& w) -> QDialog* { return w.convertDialog; }, QSize(560, 520)},
        ToolCase{"trim", &MainWindow::showTrim,
                 [](MainWindow& w) -> QDialog* { return w.trimDialog.data(); }, QSize(520, 0)}));

using ToolWindows = GreyClipWindow;

// Shown again after the user made it larger, the analyzer keeps that size.
TEST_F(ToolWindows, TheAnalyzerShownAgainKeepsTheSizeTheUserGaveIt)
{
    window->showAnalyzer();
    ASSERT_NE(window->analyzerDialog, nullptr);
    window->analyzerDialog->resize(900, 700);
    window->analyzerDialog->hide();
    window->showAnalyzer();
    EXPECT_EQ(window->analyzerDialog->size(), QSize(900, 700));
}

}  // namespace
