/*
 * Checks the sidebar through its public surface: child buttons are found by text or by their
 * "role" property, then clicked, or the setters are called, and signal spies and widget state tell
 * the outcome. Except for the last test, the sidebar is never shown, so those checks rest on
 * checked and hidden flags rather than on visibility. The last test shows it at a fixed size to
 * check layout and one painted colour.
 */
#include "library/pages/Sidebar.h"
#include "tests/library/pages/PagesTestKit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;

namespace {

// The match is exact, case included, and the first hit in child order wins. Callers use the result
// directly, so a label changed in the sidebar must be changed in these tests too.
QPushButton* buttonWithText(Sidebar& sidebar, const QString& text)
{
    for (QPushButton* button : sidebar.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Keeps the order of findChildren, which is why index 0 can stand for the Home button.
std::vector<QPushButton*> pageButtons(Sidebar& sidebar)
{
    std::vector<QPushButton*> pages;
    for (QPushButton* button : sidebar.findChildren<QPushButton*>()) {
        if (button->property("role").toString() == QStringLiteral("page"))
            pages.push_back(button);
    }
    return pages;
}

}  // namespace

TEST(Sidebar, ButtonsCarryTheirRolesInOrder)
{
    Sidebar sidebar;
    QStringList texts;
    QStringList roles;
    for (QPushButton* button : sidebar.findChildren<QPushButton*>()) {
        texts << button->text();
        roles << button->property("role").toString();
        EXPECT_EQ(button->objectName(), QStringLiteral("sidebarItem"));
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(button->height(), 34);
    }
    EXPECT_EQ(texts, (QStringList{"Home", "Recent", "Library", "Playlists", "Favorites", "History", "Movies", "Analyzer",
                                  "Contact sheet", "Trim video", "Converter", "Extract audio", "Multi-View", "About"}));
    // Pairs with the texts index by index: seven pages, six tools and one footer make the 14
    // buttons.
    EXPECT_EQ(roles, (QStringList{"page", "page", "page", "page", "page", "page", "page", "tool", "tool", "tool", "tool",
                                  "tool", "tool", "footer"}));
    EXPECT_EQ(sidebar.width(), 220);
    EXPECT_EQ(sidebar.page(), Sidebar::Home);
    EXPECT_TRUE(pageButtons(sidebar)[0]->isChecked());
    // isHidden reads the button's own flag, so it tells Home apart even though no button is
    // visible in an unshown sidebar.
    EXPECT_TRUE(pageButtons(sidebar)[0]->isHidden());
}

struct ClickCase {
    Sidebar::Page before;
    const char* button;
    Sidebar::Page requested;
    bool changed;
};

class SidebarClicks : public ::testing::TestWithParam<ClickCase> {};

// Clicking Library while on Library gives one request and no change; clicking it from Home gives
// one of each.
TEST_P(SidebarClicks, RequestAlwaysAndChangeOnlyForAnotherPage)
{
    const ClickCase c = GetParam();
    Sidebar sidebar;
    sidebar.setPage(c.before);
    // The spies are attached after setPage, so the change made by the setup is not counted.
    QSignalSpy requested(&sidebar, &Sidebar::pageRequested);
    QSignalSpy changed(&sidebar, &Sidebar::pageChanged);
    buttonWithText(sidebar, QString::fromLatin1(c.button))->click();
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested[0][0].value<Sidebar::Page>(), c.requested);
    EXPECT_EQ(changed.count(), c.changed ? 1 : 0);
    EXPECT_EQ(sidebar.page(), c.requested);
    // Comparing every page button with the clicked text proves that the previous page was
    // unchecked as well.
    for (QPushButton* button : pageButtons(sidebar))
        EXPECT_EQ(button->isChecked(), button->text() == QString::fromLatin1(c.button)) << button->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, SidebarClicks,
                         ::testing::Values(ClickCase{Sidebar::Library, "Library", Sidebar::Library, false},
                                           ClickCase{Sidebar::Home, "Library", Sidebar::Library, true},
                                           ClickCase{Sidebar::Library, "Movies", Sidebar::Movies, true},
                                           ClickCase{Sidebar::Movies, "Recent", Sidebar::Recent, true}));

TEST(Sidebar, SetPageChangesWithoutARequest)
{
    Sidebar sidebar;
    sidebar.setPage(Sidebar::Library);
    QSignalSpy requested(&sidebar, &Sidebar::pageRequested);
    QSignalSpy changed(&sidebar, &Sidebar::pageChanged);
    sidebar.setPage(Sidebar::Movies);
    // Setting the current page again must stay silent, so the change count remains 1.
    sidebar.setPage(Sidebar::Movies);
    EXPECT_EQ(requested.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<Sidebar::Page>(), Sidebar::Movies);
    EXPECT_TRUE(buttonWithText(sidebar, "Movies")->isChecked());

    sidebar.setPage(Sidebar::Home);
    // Home is the only hidden page button, so the two flags must agree on each one: both true for
    // Home, both false for the rest.
    for (QPushButton* button : pageButtons(sidebar))
        EXPECT_EQ(button->isChecked(), button->isHidden());
}

TEST(Sidebar, ToolsAboutAndVersion)
{
    Sidebar sidebar;
    QSignalSpy tools(&sidebar, &Sidebar::toolRequested);
    QSignalSpy about(&sidebar, &Sidebar::aboutRequested);
    // The order here must follow the values of Sidebar::Tool from 0, because the loop below casts
    // the index: "Trim video" at index 2 must send the tool with value 2.
    const char* texts[] = {"Analyzer", "Contact sheet", "Trim video", "Converter", "Extract audio", "Multi-View"};
    for (const char* text : texts)
        buttonWithText(sidebar, QString::fromLatin1(text))->click();
    buttonWithText(sidebar, "About")->click();
    ASSERT_EQ(tools.count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tools[i][0].value<Sidebar::Tool>(), static_cast<Sidebar::Tool>(i));
    EXPECT_EQ(about.count(), 1);

    auto* version = sidebar.findChild<QLabel*>(QStringLiteral("sidebarVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->text().isEmpty());
    sidebar.setVersion(QStringLiteral("2.2.0"));
    EXPECT_EQ(version->text(), QStringLiteral("Version 2.2.0"));
    // An empty version must clear the whole label, not leave the "Version" prefix behind.
    sidebar.setVersion(QString());
    EXPECT_TRUE(version->text().isEmpty());
}

class SidebarLook : public CorvelaneTest::PagesTest {};

TEST_F(SidebarLook, ShowsSixPagesToolsAboutAndVersionAtTheBottom)
{
    Sidebar sidebar;
    sidebar.setVersion(QStringLiteral("2.2.0"));
    sidebar.resize(220, 760);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    sidebar.setPage(Sidebar::Library);
    int visiblePages = 0;
    for (QPushButton* button : pageButtons(sidebar))
        visiblePages += button->isVisible() ? 1 : 0;
    // Seven page buttons less the hidden Home leave six.
    EXPECT_EQ(visiblePages, 6);
    auto* version = sidebar.findChild<QLabel*>(QStringLiteral("sidebarVersion"));
    QPushButton* about = buttonWithText(sidebar, "About");
    // The tops must lie more than 200 pixels apart, which shows that spare height goes between the
    // tools and the footer.
    EXPECT_GT(about->y(), buttonWithText(sidebar, "Multi-View")->y() + 200);
    EXPECT_GE(version->y(), about->y() + about->height());
    // With a height of 760 the label's last pixel row may be at most 748.
    EXPECT_LE(version->geometry().bottom(), sidebar.height() - 12);

    const QImage image = sidebar.grab().toImage();
    CorvelaneTest::saveArtifact(image, QStringLiteral("sidebar"));
    // The checked page button wears the checked background.
    const QPushButton* library = buttonWithText(sidebar, "Library");
    // Samples 4 pixels inside the button's left edge at mid-height. Using the geometry as image
    // coordinates needs the button placed relative to the sidebar itself and a pixel ratio of 1.
    const QRgb checked = image.pixel(library->geometry().left() + 4, library->geometry().center().y());
    EXPECT_EQ(QColor(checked).name(), QStringLiteral("#3a291c"));
}
