/*
 * Tests the start page by seeding library items, then triggering a refresh through a service
 * signal, a show or a direct call, and reading the strips' models. Sections are addressed by
 * index: 0 holds videos to continue, 1 the recently added and 2 the favourites. Clicks and
 * activations are checked through signal spies, and the last test saves pictures of the empty and
 * the filled page.
 */
#include "library/pages/LibraryCards.h"
#include "library/pages/WelcomeView.h"
#include "tests/library/pages/PagesTestKit.h"
#include "tests/support/WindowTestKit.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;
using CorvelaneTest::SeedItem;

namespace {

// The view is given the address of the base fixture's service, so it is created after the base
// SetUp and destroyed before the base TearDown.
class StartPage : public CorvelaneTest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        view = std::make_unique<WelcomeView>();
        view->resize(1400, 900);
        view->setService(&service);
    }
    void TearDown() override
    {
        view.reset();
        PagesTest::TearDown();
    }
    // Index 0 is the logo page of an empty library, 1 the page with the strips.
    int page() { return view->findChild<QStackedLayout*>()->currentIndex(); }
    // Relies on the strips being created in section order, since they share one object name.
    QListView* strip(int section) { return view->findChildren<QListView*>(QStringLiteral("strip")).at(section); }
    QStringList titles(int section)
    {
        QStringList t;
        for (int row = 0; row < strip(section)->model()->rowCount(); ++row)
            t << strip(section)->model()->index(row, 0).data(TitleRole).toString();
        return t;
    }
    QTimer* timer() { return view->findChild<QTimer*>(); }

    std::unique_ptr<WelcomeView> view;
};

}  // namespace

TEST_F(StartPage, RefreshesWhenShownAndOnlyWhileVisible)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(page(), 0) << "an empty library shows the logo page";

    seed({.name = "a.mkv"});
    // The signal only starts the timer; the page switches once it fires, so the test polls for up
    // to 3 seconds.
    emit service.itemsChanged();
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(page(), 0) << "not before the timer";
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return page() == 1; }, 3000));
    EXPECT_EQ(titles(1), QStringList{"a"});

    view->hide();
    // The higher added value puts b ahead of a once the strip is refreshed.
    seed({.name = "b.mkv", .added = 5});
    emit service.thumbnailReady(QStringLiteral("x"));
    QTest::qWait(600);
    EXPECT_EQ(titles(1), QStringList{"a"}) << "no refresh while hidden";
    view->show();
    // There is no wait after show, so the refresh has to happen within the show itself.
    EXPECT_EQ(titles(1), (QStringList{"b", "a"})) << "the next show picks the change up";
}

TEST_F(StartPage, StripsFollowTheirQueries)
{
    // Gives p100 to p119 with rising play times. The strip holds 14, newest first, so it runs from
    // p119 down to p106.
    for (int i = 0; i < 20; ++i)
        seed({.name = "p" + std::to_string(100 + i) + ".mkv", .lastPosition = 100, .lastPlayed = 1000 + i, .added = 1});
    // Has the latest play time and would lead the continue strip, but at 96 of 100 it counts as
    // finished and is left out. Its added value still puts it first in section 1.
    seed({.name = "nearly done.mkv", .duration = 100, .lastPosition = 96, .lastPlayed = 5000, .added = 9000});
    seed({.name = "wide.mkv", .width = 1920, .height = 800, .added = 8000, .hasThumb = true});
    CorvelaneTest::writeImage(videos / "wide.jpg", {160, 90}, Qt::blue);
    // Called directly, so the view needs neither showing nor the timer.
    view->refresh();
    ASSERT_EQ(page(), 1);

    const QStringList continuing = titles(0);
    ASSERT_EQ(continuing.size(), 14);
    EXPECT_EQ(continuing.front(), QStringLiteral("p119"));
    EXPECT_EQ(continuing.back(), QStringLiteral("p106"));
    EXPECT_FALSE(continuing.contains(QStringLiteral("nearly done")));
    EXPECT_EQ(titles(1).mid(0, 2), (QStringList{"nearly done", "wide"}));
    // The strip's parent is checked because an empty section is hidden as a whole.
    EXPECT_TRUE(strip(2)->parentWidget()->isHidden()) << "no favourites";
    EXPECT_FALSE(strip(0)->parentWidget()->isHidden());

    const QModelIndex wide = strip(1)->model()->index(1, 0);
    // The label follows the height, not the width: 1920 by 800 falls short of 1080 lines and reads
    // 720p.
    EXPECT_EQ(wide.data(DetailRole).toString(), QStringLiteral("H.264 · 720p"));
    EXPECT_EQ(wide.data(ThumbnailRole).toString(), QString::fromStdString((videos / "wide.jpg").string()));
    EXPECT_EQ(strip(1)->model()->index(0, 0).data(ThumbnailRole).toString(), QString()) << "no thumbnail flag";
    EXPECT_EQ(wide.data(Qt::ToolTipRole).toString(), plainToolTip(QString::fromStdString(videoPath("wide.mkv"))));
}

TEST_F(StartPage, ClickAndActivationEachPlayAndSeeAllNamesItsSection)
{
    seed({.name = "a.mkv"});
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QSignalSpy plays(view.get(), &WelcomeView::playRequested);
    QSignalSpy seeAll(view.get(), &WelcomeView::seeAllRequested);
    QListView* added = strip(1);
    // The item has no valid rectangle until the list is laid out, and the click needs its centre.
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return added->visualRect(added->model()->index(0, 0)).isValid(); }, 3000));
    const QPoint centre = added->visualRect(added->model()->index(0, 0)).center();
    QTest::mouseClick(added->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(plays.count(), 1);
    // Emitted by hand to cover activation apart from the click; each must add exactly one play
    // request.
    emit added->activated(added->model()->index(0, 0));
    ASSERT_EQ(plays.count(), 2);
    EXPECT_EQ(plays[1][0].toString(), QString::fromStdString(videoPath("a.mkv")));

    // click() also works on buttons in hidden sections, so all three sections answer, in the order
    // of the Section values.
    for (QPushButton* button : view->findChildren<QPushButton*>())
        button->click();
    ASSERT_EQ(seeAll.count(), 3);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(seeAll[s][0].value<WelcomeView::Section>(), static_cast<WelcomeView::Section>(s));
}

TEST_F(StartPage, Screenshots)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    CorvelaneTest::saveArtifact(view->grab().toImage(), QStringLiteral("start-page-empty"));
    const QColor colours[] = {QColor(180, 60, 40), QColor(40, 120, 160), QColor(60, 140, 60)};
    // Fills all the strips: clips 1 to 3 are partly played, clips 1, 4 and 7 are favourites, and
    // the odd-numbered clips get a thumbnail.
    for (int i = 0; i < 7; ++i) {
        const std::string name = "Clip " + std::to_string(i + 1);
        seed({.name = name + ".mkv", .duration = 900.0 + 300 * i, .lastPosition = i < 3 ? 300.0 : 0.0,
              .lastPlayed = i < 3 ? 100 + i : 0, .added = 10 + i, .favorite = i % 3 == 0, .hasThumb = i % 2 == 0});
        if (i % 2 == 0)
            CorvelaneTest::writeImage(videos / (name + ".jpg"), {320, 180}, colours[i % 3]);
    }
    view->refresh();
    // Lets the event loop handle pending layout and paint work before the grab.
    QTest::qWait(100);
    CorvelaneTest::saveArtifact(view->grab().toImage(), QStringLiteral("start-page"));
    EXPECT_EQ(page(), 1);
}
