/*
 * Checks the message, confirm and info dialogs by opening them for real. These calls block until
 * the dialog closes, so each test first hands whenModalOpens a function that looks at the open
 * dialog and then closes it by a click or Escape. What it saw goes into shared storage and is
 * compared after the call returns. A handler that left the dialog open would keep the test from
 * going on.
 */
#include "tests/support/WindowTestKit.h"

#include "ui/theme/ThemedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace CorvelaneVideo;
using CorvelaneTest::whenModalOpens;

namespace {

// Holds copies of a button's state, because the checks run after the dialog has closed and its
// buttons may be gone.
struct ButtonLook {
    QString text;
    QString kind;
    bool isDefault = false;
    bool hasFocus = false;
};


void pressEscape(QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }

}  // namespace

struct KindCase {
    // -1 still makes the first button the default; an index past the last button gives no default
    // at all.
    int defaultIndex;
    int dangerIndex;
    std::vector<const char*> kinds;
    int expectedDefault;  // -1: none
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << "default " << c.defaultIndex << ", danger " << c.dangerIndex; }

class DialogButtonKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(DialogButtonKinds, KindDefaultAndFocusFollowTheIndexes)
{
    const KindCase c = GetParam();
    // The handler holds its own share of the storage, so it stays valid whenever the handler runs.
    auto looks = std::make_shared<std::vector<ButtonLook>>();
    whenModalOpens([looks](QWidget* dialog) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            looks->push_back({button->text(), button->property("kind").toString(), button->isDefault(),
                              dialog->focusWidget() == button});
        // Must come last, since it closes the dialog. Escape is also why the result is -1 whatever
        // the default index.
        pressEscape(dialog);
    });
    const int result = showMessageDialog(nullptr, "Title", "Text", "", {"A", "B", "C"}, c.defaultIndex, c.dangerIndex);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(looks->size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*looks)[i].kind, QString::fromLatin1(c.kinds[i])) << "button " << i;
        EXPECT_EQ((*looks)[i].isDefault, i == c.expectedDefault) << "button " << i;
        // Without a default button the test leaves open where the focus goes.
        if (c.expectedDefault >= 0) {
            EXPECT_EQ((*looks)[i].hasFocus, i == c.expectedDefault) << "button " << i;
        }
    }
}

// The default is "primary", the rest "ghost", and "danger" wins where both indexes meet: with 2, 2
// the third button is "danger" yet still default and focused. With 7, 1 no button is default, but
// the second is still "danger".
INSTANTIATE_TEST_SUITE_P(Theme, DialogButtonKinds,
                         ::testing::Values(KindCase{-1, -1, {"primary", "ghost", "ghost"}, 0},
                                           KindCase{1, -1, {"ghost", "primary", "ghost"}, 1},
                                           KindCase{1, 0, {"danger", "primary", "ghost"}, 1},
                                           KindCase{2, 2, {"ghost", "ghost", "danger"}, 2},
                                           KindCase{3, -1, {"ghost", "ghost", "ghost"}, -1},
                                           KindCase{7, 1, {"ghost", "danger", "ghost"}, -1}));

TEST(ThemedDialogs, ClickingAButtonReturnsItsIndexAndStoresTheCheckBox)
{
    whenModalOpens([](QWidget* dialog) {
        dialog->findChild<QCheckBox*>()->setChecked(true);
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "Second")
                button->click();
    });
    bool checked = false;
    // The default is button 0 and the box starts unchecked, so 1 and true can come from the
    // handler's click and check alone.
    EXPECT_EQ(showMessageDialog(nullptr, "T", "X", "H", {"First", "Second"}, 0, -1, "Remember", false, &checked), 1);
    EXPECT_TRUE(checked);
}

TEST(ThemedDialogs, EscapeReturnsMinusOneAndStillStoresTheCheckBox)
{
    whenModalOpens([](QWidget* dialog) {
        dialog->findChild<QCheckBox*>()->setChecked(false);
        pressEscape(dialog);
    });
    bool checked = true;
    // Both the box and the variable start as true, so false shows that Escape stores the box's
    // state too.
    EXPECT_EQ(showMessageDialog(nullptr, "T", "X", "", {"OK"}, 0, -1, "Remember", true, &checked), -1);
    EXPECT_FALSE(checked);
}

TEST(ThemedDialogs, AnEmptyButtonListClosesOnlyByEscape)
{
    // Starts at -1 so that a handler that did not run cannot pass for a dialog with zero buttons.
    auto buttons = std::make_shared<int>(-1);
    whenModalOpens([buttons](QWidget* dialog) {
        *buttons = static_cast<int>(dialog->findChildren<QPushButton*>().size());
        pressEscape(dialog);
    });
    EXPECT_EQ(showMessageDialog(nullptr, "T", "X", "", {}, 0, -1), -1);
    EXPECT_EQ(*buttons, 0);
}

TEST(ThemedDialogs, EmptyHintAndCheckTextLeaveTheirRowsOut)
{
    auto counts = std::make_shared<std::pair<int, int>>();
    whenModalOpens([counts](QWidget* dialog) {
        int hints = 0;
        // The hint label is found by its object name; title and text have labels of their own and
        // must not be counted.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            hints += label->objectName() == "hint";
        *counts = {hints, static_cast<int>(dialog->findChildren<QCheckBox*>().size())};
        pressEscape(dialog);
    });
    showMessageDialog(nullptr, "T", "X", "", {"OK"}, 0, -1);
    EXPECT_EQ(counts->first, 0);
    EXPECT_EQ(counts->second, 0);
}

TEST(ThemedDialogs, TextsOfOutsideOriginAreShownAsPlainText)
{
    // QLabel guesses the format by default and would render a file name such as "<b>movie.mkv" as
    // markup. The labels must therefore be set to plain text explicitly.
    auto formats = std::make_shared<std::vector<Qt::TextFormat>>();
    whenModalOpens([formats](QWidget* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            formats->push_back(label->textFormat());
        pressEscape(dialog);
    });
    showMessageDialog(nullptr, "<b>movie.mkv", "<i>x</i>", "<u>hint</u>", {"OK"}, 0, -1);
    // Without this, a dialog with no labels would pass the loop below unchecked.
    ASSERT_FALSE(formats->empty());
    for (Qt::TextFormat format : *formats)
        EXPECT_EQ(format, Qt::PlainText);
}

struct ConfirmCase {
    bool destructive;
    const char* click;  // nullptr: Escape
    bool expected;
    const char* actionKind;
    const char* cancelKind;
};

void PrintTo(const ConfirmCase& c, std::ostream* out)
{
    *out << (c.destructive ? "destructive, " : "plain, ") << (c.click ? c.click : "Escape");
}

class ConfirmDialogs : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(ConfirmDialogs, TrueOnlyForTheActionButton)
{
    const ConfirmCase c = GetParam();
    auto kinds = std::make_shared<QStringList>();
    whenModalOpens([c, kinds](QWidget* dialog) {
        // The click waits until the loop is over, so that the kinds of both buttons are recorded
        // before the dialog closes.
        QPushButton* chosen = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            kinds->append(button->property("kind").toString());
            if (c.click && button->text() == c.click)
                chosen = button;
        }
        if (chosen)
            chosen->click();
        else
            pressEscape(dialog);
    });
    EXPECT_EQ(confirmDialog(nullptr, "T", "X", "", "Delete", c.destructive), c.expected);
    ASSERT_EQ(kinds->size(), 2);
    // The action button comes first and Cancel second. For a destructive action Cancel takes
    // "primary" and the action "danger"; otherwise the action is "primary" and Cancel "ghost".
    EXPECT_EQ((*kinds)[0], c.actionKind);
    EXPECT_EQ((*kinds)[1], c.cancelKind);
}

// The last case has no button text, so it closes by Escape, which must count as a refusal just
// like Cancel.
INSTANTIATE_TEST_SUITE_P(Theme, ConfirmDialogs,
                         ::testing::Values(ConfirmCase{true, "Delete", true, "danger", "primary"},
                                           ConfirmCase{true, "Cancel", false, "danger", "primary"},
                                           ConfirmCase{false, "Delete", true, "primary", "ghost"},
                                           ConfirmCase{false, nullptr, false, "primary", "ghost"}));

TEST(ThemedDialogs, InfoDialogHasOneDefaultOkButton)
{
    auto looks = std::make_shared<std::vector<ButtonLook>>();
    whenModalOpens([looks](QWidget* dialog) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            looks->push_back({button->text(), button->property("kind").toString(), button->isDefault(), false});
        // infoDialog returns nothing, so clicking its first button is enough to end it; focus is
        // not looked at and is stored as false.
        dialog->findChildren<QPushButton*>().first()->click();
    });
    infoDialog(nullptr, "T", "X", "");
    ASSERT_EQ(looks->size(), 1u);
    EXPECT_EQ((*looks)[0].text, "OK");
    EXPECT_EQ((*looks)[0].kind, "primary");
    EXPECT_TRUE((*looks)[0].isDefault);
}
