// The grid's card model makes a card only when it is asked for: showing a grid of 100 000 cards
// makes those in view, a keyboard search in the grid makes none, and a path is found without
// making its card.
#include "library/pages/CardDelegate.h"
#include "library/pages/CardListModel.h"
#include "tests/library/pages/PagesTestKit.h"

#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;

namespace {

// Sets up a grid over 100 000 rows whose cards come from a callback that counts its calls in made,
// so each test can tell how many cards an action cost.
class CardModel : public CorvelaneTest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        grid.setModel(&model);
        grid.setViewMode(QListView::IconMode);
        grid.setResizeMode(QListView::Adjust);
        grid.setMovement(QListView::Static);
        // With uniform sizes the view can lay out all rows from one size hint instead of asking
        // for every item's.
        grid.setUniformItemSizes(true);
        // The view doesn't take ownership of a delegate; its parent, the grid, deletes it.
        grid.setItemDelegate(new CardDelegate(&grid));
        grid.resize(1200, 800);
        // The first callback builds a whole card, the second gives only a row's path and leaves
        // the count alone.
        model.reset(
            kRows,
            [this](int row) {
                ++made;
                CardData card;
                card.setRole(PathRole, pathOf(row));
                card.setRole(TitleRole, QStringLiteral("card %1").arg(row));
                card.toolTip = QStringLiteral("tip %1").arg(row);
                return card;
            },
            [this](int row) { return pathOf(row); });
    }
    static QString pathOf(int row) { return QStringLiteral("/v/%1.mkv").arg(row); }

    static constexpr int kRows = 100000;
    // Cards of 256x220 in 1200x800: four rows of four, and a row more while scrolling.
    static constexpr int kInView = 40;
    // Declared before the grid, so that it is destroyed after it and the view doesn't outlive its
    // model.
    CardListModel model;
    QListView grid;
    int made = 0;
};

}  // namespace

TEST_F(CardModel, MakesOnlyTheCardsInView)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Grabbing paints the viewport at once, which is what asks for the cards.
    grid.viewport()->grab();
    EXPECT_GT(made, 0);
    EXPECT_LE(made, kInView);
    EXPECT_EQ(model.index(7, 0).data(TitleRole).toString(), QStringLiteral("card 7"));

    const int beforeSearch = made;
    grid.setFocus();
    QTest::keyClicks(&grid, QStringLiteral("zq"));
    EXPECT_EQ(made, beforeSearch) << "a search asks for display texts, which no card carries";

    // The jump to the end must make only the last screen's cards, not those passed over.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    grid.viewport()->grab();
    EXPECT_LE(made, 2 * kInView);
    EXPECT_EQ(model.index(kRows - 1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("tip 99999"));
}

TEST_F(CardModel, FindsAPathWithoutMakingItsCardAndSetsARoleOnAnyCard)
{
    EXPECT_EQ(model.rowOfPath(QStringLiteral("/v/54321.mkv")), 54321);
    EXPECT_EQ(model.rowOfPath(QStringLiteral("/v/none.mkv")), -1);
    // Reading the path role uses the path callback too, so made is still 0 afterwards.
    EXPECT_EQ(model.index(3, 0).data(PathRole).toString(), QStringLiteral("/v/3.mkv"));
    EXPECT_EQ(made, 0);

    int changedRow = -1;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex&) { changedRow = from.row(); });
    // No card exists for this row yet. The value set must survive beside the title that the
    // callback supplies later.
    model.setCardRole(54321, ThumbnailRole, QStringLiteral("/t/x.bmp"));
    EXPECT_EQ(changedRow, 54321);
    EXPECT_EQ(model.index(54321, 0).data(ThumbnailRole).toString(), QStringLiteral("/t/x.bmp"));
    EXPECT_EQ(model.index(54321, 0).data(TitleRole).toString(), QStringLiteral("card 54321"));
    EXPECT_FALSE(model.index(54321, 0).data(FavoriteRole).isValid()) << "a role the card does not carry";
    // The three reads above share one card, made once and then kept.
    EXPECT_EQ(made, 1);

    // With no rows there is nothing to ask the callbacks for, so both may be null; paths of the
    // old rows must no longer be found.
    model.reset(0, nullptr, nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.rowOfPath(QStringLiteral("/v/3.mkv")), -1);
}
