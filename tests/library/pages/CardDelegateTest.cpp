/*
 * Renders library cards into images in memory and checks them by single pixels or by counting
 * pixels close to a colour. The fixture turns a Card into a one-row model, lets the delegate
 * choose the cell size and paints the cell at the origin, so the tests can probe fixed points
 * around the picture slot. One delegate serves all paints of a test, which lets a test repaint a
 * card after its picture file is gone. The last tests also call the picture loader directly, for
 * the size it returns and for paths that give no picture.
 */
#include "library/pages/CardDelegate.h"
#include "library/pages/LibraryCards.h"
#include "tests/library/pages/PagesTestKit.h"
#include "tests/support/Fifos.h"
#include "ui/theme/ThemeColors.h"

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <fstream>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;

namespace {

// The normal card's picture slot inside a 256x220 cell at the origin.
const QRect slot(14, 14, 224, 126);

// The defaults describe a plain card without picture, badge, progress or star. The screenshot test
// fills this struct by position, so a change in the order of the fields changes its cases.
struct Card {
    QString picture;
    QString badge;
    double progress = 0;
    bool favorite = false;
    QStyle::State state = QStyle::State_Enabled;
    QString title = QStringLiteral("A title");
};

class CardPainting : public CorvelaneTest::PagesTest {
protected:
    QImage paint(const Card& card, bool large = false)
    {
        QStandardItemModel model;
        auto* item = new QStandardItem;
        item->setData(card.picture, ThumbnailRole);
        item->setData(card.badge, BadgeRole);
        item->setData(card.progress, ProgressRole);
        item->setData(card.favorite, FavoriteRole);
        item->setData(card.title, TitleRole);
        item->setData(QStringLiteral("H.264 · 1080p"), DetailRole);
        // The model takes ownership of the item here and deletes it when it goes out of scope.
        model.appendRow(item);
        // Set on every call, because the delegate outlives the call and a large card would
        // otherwise change the next normal one. It has to come before sizeHint, which depends on
        // it.
        delegate.largeCards = large;
        QStyleOptionViewItem option;
        option.font = QApplication::font();
        option.state = card.state;
        option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, model.index(0, 0)));
        QImage image(option.rect.size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so whatever the delegate leaves unpainted needs a
        // known colour.
        image.fill(Qt::black);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        return image;
    }

    // 640x360 has the same 16:9 shape as the 224x126 slot, so the red can fill the slot to its
    // edges without bars or cropping.
    QString redPicture()
    {
        const auto file = dir / "red.png";
        CorvelaneTest::writeImage(file, {640, 360}, Qt::red);
        return QString::fromStdString(file.string());
    }

    CardDelegate delegate;
};

// Each channel is compared on its own: with the default of 8, a wanted red of 11 accepts 3 to 19.
bool near(QRgb pixel, const QColor& want, int tolerance = 8)
{
    return std::abs(qRed(pixel) - want.red()) <= tolerance && std::abs(qGreen(pixel) - want.green()) <= tolerance &&
           std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

// bottom() and right() of a QRect are the last row and column inside it, hence the <= in both
// loops. The wider tolerance of 20 also counts pixels slightly blended at an edge.
int countNear(const QImage& image, const QRect& area, const QColor& want)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(image.pixel(x, y), want, 20) ? 1 : 0;
    return n;
}

// The two colours differ by 31, 26 and 18 in their channels, more than near() allows by default,
// so the triangle can't pass for a bare slot.
const QColor slotColour(11, 12, 14);
const QColor triangleColour(42, 38, 32);

}  // namespace

// The triangle stands for a card that has no picture path at all. A path whose file can't be read
// gives the bare slot instead.
TEST_F(CardPainting, SlotShowsTheTriangleOnlyWithoutAPicturePath)
{
    const QImage empty = paint({});
    EXPECT_TRUE(near(empty.pixel(slot.x() + 10, slot.y() + 10), slotColour));
    EXPECT_TRUE(near(empty.pixel(slot.center()), triangleColour));
    EXPECT_TRUE(near(empty.pixel(10, 60), panelColor())) << "the card around the slot";

    Card unreadable;
    unreadable.picture = QString::fromStdString((dir / "broken.png").string());
    std::ofstream(dir / "broken.png") << "not a picture";
    // Painted twice, so that the look after a failed load is also checked on a repaint.
    for (int repaint = 0; repaint < 2; ++repaint) {
        const QImage image = paint(unreadable);
        EXPECT_TRUE(near(image.pixel(slot.center()), slotColour));
    }

    Card picture;
    picture.picture = redPicture();
    const QImage image = paint(picture);
    EXPECT_TRUE(near(image.pixel(slot.center()), Qt::red));
    EXPECT_TRUE(near(image.pixel(slot.x() + 4, slot.y() + 60), Qt::red));
    EXPECT_FALSE(near(image.pixel(slot.right() + 2, slot.y() + 60), Qt::red)) << "the picture stays in its slot";
}

struct BarCase {
    double progress;
    int filled;  // pixels of accent from the slot's left edge; 0 = no bar at all
};

class ResumeBar : public CardPainting, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ResumeBar, WidthFollowsTheProgressUpToTheSlot)
{
    const BarCase c = GetParam();
    Card card;
    card.progress = c.progress;
    const QImage image = paint(card);
    // slot.bottom() is 14 + 126 - 1 = 139, so this row, 138, crosses the bar at the foot of the
    // slot.
    const int row = slot.bottom() - 1;
    if (c.filled == 0) {
        EXPECT_TRUE(near(image.pixel(slot.x() + 50, row), slotColour));
        return;
    }
    // For 112 filled pixels the probes are at offsets 111, still accent, and 113, no longer
    // accent. The pixel between them is left out, so the exact end may be blended.
    EXPECT_TRUE(near(image.pixel(slot.x() + c.filled - 1, row), accentColor()));
    if (c.filled < slot.width()) {
        EXPECT_FALSE(near(image.pixel(slot.x() + c.filled + 1, row), accentColor(), 40));
        // The tolerance is tightened to 6 because the bar's ground differs from the bare slot by
        // only 8 to 10 in each channel.
        EXPECT_TRUE(near(image.pixel(slot.right() - 2, row), QColor(3, 3, 4), 6)) << "the bar's dark ground";
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ResumeBar,
                         ::testing::Values(BarCase{0.5, 112}, BarCase{0.25, 56}, BarCase{1.7, 224}, BarCase{0, 0}));

TEST_F(CardPainting, BadgeEndsSixPixelsInsideTheSlotAndGrowsLeftward)
{
    Card card;
    card.picture = redPicture();
    card.badge = QStringLiteral("1:30");
    const QImage shortBadge = paint(card);
    // The row lies 13 pixels above the slot's bottom, within the height of the badge. Its right
    // end is near x = 237 - 6 = 231, so the probes at 229 and 233 fall on either side of it.
    const int y = slot.bottom() - 22 + 9;
    EXPECT_LT(qRed(shortBadge.pixel(slot.right() - 8, y)), 120) << "inside the badge";
    EXPECT_TRUE(near(shortBadge.pixel(slot.right() - 4, y), Qt::red)) << "right of the badge";

    // The picture is pure red, so the first pixel from the left whose red is below 120 belongs to
    // the badge's dark ground; -1 means there was none.
    const auto leftEdge = [&](const QImage& image) {
        for (int x = slot.x(); x < slot.right(); ++x) {
            if (qRed(image.pixel(x, y)) < 120)
                return x;
        }
        return -1;
    };
    card.badge = QStringLiteral("10:00:00");
    const QImage longBadge = paint(card);
    EXPECT_LT(leftEdge(longBadge), leftEdge(shortBadge) - 10);
    EXPECT_LT(qRed(longBadge.pixel(slot.right() - 8, y)), 120);
}

TEST_F(CardPainting, StarOnlyForFavourites)
{
    Card card;
    card.picture = redPicture();
    // The picture under this corner is red, so accent pixels found here can only come from the
    // star.
    const QRect star(slot.right() - 28, slot.y() + 4, 24, 22);
    EXPECT_EQ(countNear(paint(card), star, accentColor()), 0);
    card.favorite = true;
    EXPECT_GT(countNear(paint(card), star, accentColor()), 10);
}

TEST_F(CardPainting, OutlineShowsSelectionOverHover)
{
    // x = 6 lies on the card's left border, well outside the slot that starts at 14, so neither
    // picture nor slot colour disturbs the outline.
    const QPoint edge(6, 110);
    Card card;
    card.state = QStyle::State_Enabled | QStyle::State_MouseOver;
    const QImage hovered = paint(card);
    // The hover bit stays set, so both states hold at once and the accent outline has to win.
    card.state |= QStyle::State_Selected;
    const QImage selected = paint(card);
    card.state = QStyle::State_Enabled;
    const QImage plain = paint(card);

    EXPECT_TRUE(near(selected.pixel(edge), accentColor(), 30));
    EXPECT_TRUE(near(selected.pixel(edge.x() - 1, edge.y()), accentColor(), 30)) << "two pixels wide";
    EXPECT_FALSE(near(hovered.pixel(edge), accentColor(), 30));
    EXPECT_GT(qRed(hovered.pixel(edge)), qRed(plain.pixel(edge)) + 10) << "the hover outline is warmer";
    // The selected title is in the light accent.
    EXPECT_GT(countNear(selected, QRect(16, slot.bottom() + 8, 120, 30), accentLightColor()), 5);
    EXPECT_EQ(countNear(plain, QRect(16, slot.bottom() + 8, 120, 30), accentLightColor()), 0);
}

TEST_F(CardPainting, LargeCardsUseTheLargeGeometryAndReuseCachedPictures)
{
    QStyleOptionViewItem option;
    EXPECT_EQ(delegate.sizeHint(option, {}), QSize(256, 220));
    Card card;
    card.picture = redPicture();
    paint(card);
    // With the file gone, the red in the large card can only come from what the normal card's
    // paint had loaded.
    std::filesystem::remove(dir / "red.png");
    const QImage large = paint(card, true);
    EXPECT_EQ(large.size(), QSize(384, 330));
    const QRect largeSlot(14, 14, 344, 193);
    EXPECT_TRUE(near(large.pixel(largeSlot.right() - 3, largeSlot.bottom() - 10), Qt::red)) << "from the cache";
    EXPECT_FALSE(near(large.pixel(largeSlot.right() + 3, largeSlot.bottom() - 10), Qt::red));
}

TEST_F(CardPainting, EightCasesAsAScreenshot)
{
    const QString picture = redPicture();
    std::ofstream(dir / "broken.png") << "x";
    const QString broken = QString::fromStdString((dir / "broken.png").string());
    // Besides plain cards, these mix an unreadable picture, progress beyond 1, hover without a
    // picture, selection together with hover, a title too long for two lines and a wide badge.
    const Card cases[] = {
        {},
        {broken},
        {picture, QStringLiteral("1:42:07"), 0.4},
        {picture, QStringLiteral("3:05"), 1.7, true},
        {QString(), QStringLiteral("0:45"), 0, false, QStyle::State_MouseOver},
        {picture, QString(), 0.8, true, QStyle::State_Selected | QStyle::State_MouseOver},
        {QString(), QString(), 0, false, QStyle::State_Enabled,
         QStringLiteral("A very long title that needs two lines and then still more words to be elided")},
        {picture, QStringLiteral("10:00:00"), 0.05},
    };
    QImage sheet(4 * 256, 2 * 220, QImage::Format_RGB32);
    sheet.fill(QColor(0x0e, 0x0f, 0x11));
    QPainter painter(&sheet);
    // Column i % 4 and row i / 4: case 5 goes to x = 256, y = 220.
    for (int i = 0; i < 8; ++i)
        painter.drawImage((i % 4) * 256, (i / 4) * 220, paint(cases[i]));
    painter.end();
    CorvelaneTest::saveArtifact(sheet, QStringLiteral("cards"));
    // The first case sits at the sheet's origin, so the slot's coordinates hold there unchanged.
    EXPECT_TRUE(near(sheet.pixel(slot.center()), triangleColour));
}

TEST_F(CardPainting, LargePostersAreReadAtTheSlotSize)
{
    const auto file = dir / "poster.png";
    CorvelaneTest::writeImage(file, {4000, 3000}, Qt::green);
    Card card;
    card.picture = QString::fromStdString(file.string());
    const QImage image = paint(card);
    EXPECT_TRUE(near(image.pixel(slot.center()), Qt::green));
    // The result has the large slot's size even though the picture is 4:3 and would be 258 high at
    // that width. A scale of 2.0 doubles both sides.
    EXPECT_EQ(loadCardPicture(card.picture, 1.0).size(), QSize(344, 193));
    EXPECT_EQ(loadCardPicture(card.picture, 2.0).size(), QSize(688, 386));
    const auto small = dir / "small.png";
    CorvelaneTest::writeImage(small, {100, 50}, Qt::green);
    // A picture smaller than the slot keeps its own size and isn't enlarged on loading.
    EXPECT_EQ(loadCardPicture(QString::fromStdString(small.string()), 1.0).size(), QSize(100, 50));
    EXPECT_TRUE(loadCardPicture(QString::fromStdString((dir / "none.png").string()), 1.0).isNull());
}

// Pictures lie in folders outside the program's control: a FIFO or a folder at a picture's name
// gives no picture, and the FIFO is never opened (that would hold the GUI thread).
TEST_F(CardPainting, AFifoOrAFolderAtThePicturesNameGivesNoPicture)
{
    CorvelaneTest::FifoFeeder fifo(dir / "cover.jpg");
    std::filesystem::create_directories(dir / "folder.jpg");
    EXPECT_TRUE(loadCardPicture(QString::fromStdString((dir / "cover.jpg").string()), 1.0).isNull());
    EXPECT_TRUE(loadCardPicture(QString::fromStdString((dir / "folder.jpg").string()), 1.0).isNull());
    // The null picture alone wouldn't show this: a loader that opened the FIFO and found no image
    // in it would return the same.
    EXPECT_EQ(fifo.readersFed(), 0);
}
