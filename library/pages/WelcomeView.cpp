/*
 * Builds the start page as a stack of two pages: index 0 holds the logo and hint, index 1 a scroll
 * area with one section per kSections entry. refresh() refills each strip from the service and
 * uses the total number of cards to choose the page. It runs from showEvent() and from a
 * single-shot timer that the service's signals restart. The position in kSections, the index into
 * sections_ and the Section value are the same number throughout, so the three must stay in step.
 */
#include "library/pages/WelcomeView.h"

#include "i18n/Translate.h"
#include "library/pages/CardDelegate.h"
#include "library/pages/LibraryCards.h"
#include "library/service/LibraryService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace CorvelaneVideo {

namespace {

// The title is kept untranslated and goes through translateUi() when the section is built; sort
// and filter are passed to queryItems() as they are.
struct SectionQuery {
    const char* title;
    int sort;
    int filter;
};

// In strip order: last played first among those in progress; newest added; favourites by title.
constexpr SectionQuery kSections[] = {
    {"Continue watching", 2, 1},
    {"Recently added", 1, 0},
    {"Favorites", 0, 3},
};

// Caps the cards, not the query: if queryItems() returns 40 items, the strip shows the first 14.
constexpr int kMaxStripCards = 14;

QLabel* centredLabel(const QString& text, const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

WelcomeView::WelcomeView(QWidget* parent) : QWidget(parent)
{
    stack_ = new QStackedLayout(this);
    // The order of these two calls fixes the indexes refresh() switches between: 0 for the empty
    // page, 1 for the strips.
    stack_->addWidget(makeEmptyPage());
    stack_->addWidget(makeStripsPage());
    stack_->setCurrentIndex(0);

    refreshTimer_ = new QTimer(this);
    // Each start() begins the interval anew, so a burst of changes costs one refresh: signals at
    // 0, 100 and 200 ms lead to a single one at about 550 ms.
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(350);
    connect(refreshTimer_, &QTimer::timeout, this, [this] {
        // Skipping the work while hidden loses nothing, since showEvent() refreshes anyway.
        if (isVisible())
            refresh();
    });
}

QWidget* WelcomeView::makeEmptyPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(10);
    auto* logo = new QLabel(page);
    const QPixmap mark(QStringLiteral(":/logo.bmp"));
    if (!mark.isNull())
        logo->setPixmap(mark.scaled(168, 168, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addWidget(centredLabel(translateUi(QStringLiteral("CORVELANE")), "eyebrow", page));
    layout->addWidget(centredLabel(translateUi(QStringLiteral("Video")), "title", page));
    layout->addSpacing(14);
    layout->addWidget(centredLabel(translateUi(QStringLiteral("Drop a file here or press Ctrl+O")), "hint", page));
    return page;
}

QWidget* WelcomeView::makeStripsPage()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("homeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("homeContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(32, 26, 32, 26);
    layout->setSpacing(22);
    for (int s = 0; s < 3; ++s) {
        sections_[s] = makeSection(translateUi(QString::fromLatin1(kSections[s].title)), static_cast<Section>(s), content);
        layout->addWidget(sections_[s].widget);
    }
    layout->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// The returned pointers are plain copies: the parent owns the section widget, which through Qt's
// parent chain owns the rest, so the struct deletes nothing.
WelcomeView::SectionWidgets WelcomeView::makeSection(const QString& title, Section section, QWidget* parent)
{
    SectionWidgets s;
    s.widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(s.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    s.title = new QLabel(title, s.widget);
    s.title->setObjectName(QStringLiteral("sectionTitle"));
    s.seeAll = new QPushButton(translateUi(QStringLiteral("See all")), s.widget);
    s.seeAll->setProperty("kind", QStringLiteral("ghost"));
    s.seeAll->setCursor(Qt::PointingHandCursor);
    s.seeAll->setFocusPolicy(Qt::NoFocus);
    connect(s.seeAll, &QPushButton::clicked, this, [this, section] { emit seeAllRequested(section); });
    header->addWidget(s.title);
    header->addStretch(1);
    header->addWidget(s.seeAll);
    layout->addLayout(header);

    s.strip = new QListView(s.widget);
    s.strip->setObjectName(QStringLiteral("strip"));
    s.model = new QStandardItemModel(s.strip);
    s.strip->setModel(s.model);
    s.strip->setItemDelegate(new CardDelegate(s.strip));
    s.strip->setFlow(QListView::LeftToRight);
    s.strip->setWrapping(false);
    s.strip->setUniformItemSizes(true);
    s.strip->setSelectionMode(QAbstractItemView::NoSelection);
    s.strip->setEditTriggers(QAbstractItemView::NoEditTriggers);
    s.strip->setMouseTracking(true);
    s.strip->setFrameShape(QFrame::NoFrame);
    s.strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s.strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    s.strip->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    s.strip->horizontalScrollBar()->setSingleStep(60);
    s.strip->setFixedHeight(242);
    s.strip->viewport()->setCursor(Qt::PointingHandCursor);
    const auto play = [this](const QModelIndex& index) { emit playRequested(index.data(PathRole).toString()); };
    connect(s.strip, &QListView::clicked, this, play);
    connect(s.strip, &QListView::activated, this, play);
    layout->addWidget(s.strip);

    // Hidden until fillStrip() finds cards for it, so no bare title appears.
    s.widget->hide();
    return s;
}

void WelcomeView::setService(LibraryService* service)
{
    service_ = service;
    if (!service_)
        return;
    const auto restart = [this] { refreshTimer_->start(); };
    // The timer is the context object: the lambda runs in the timer's thread, which
    // QTimer::start() requires, even if the service emits from another one.
    connect(service_, &LibraryService::itemsChanged, refreshTimer_, restart);
    connect(service_, &LibraryService::thumbnailReady, refreshTimer_, restart);
}

void WelcomeView::refresh()
{
    // Without a service the current page stays, which is the empty one set in the constructor
    // until a first fill.
    if (!service_)
        return;
    int cards = 0;
    for (int s = 0; s < 3; ++s)
        cards += fillStrip(sections_[s], static_cast<Section>(s));
    // Strips with 0, 5 and 0 cards add up to 5, so the strips page shows with the middle section
    // alone; only a total of 0 brings back the logo.
    stack_->setCurrentIndex(cards > 0 ? 1 : 0);
}

int WelcomeView::fillStrip(SectionWidgets& section, Section which)
{
    // clear() deletes the old cards, as the model owns them; without it each refresh would append
    // duplicates.
    section.model->clear();
    const SectionQuery& query = kSections[which];
    const std::vector<LibraryItem> items = service_->queryItems({}, query.sort, query.filter);
    const int count = std::min<int>(static_cast<int>(items.size()), kMaxStripCards);
    for (int i = 0; i < count; ++i) {
        const LibraryItem& item = items[i];
        QStandardItem* card = videoCard(item);
        // An item without a thumbnail gets an empty path, and thumbnailPathFor() is not asked.
        card->setData(item.has_thumb ? service_->thumbnailPathFor(item) : QString(), ThumbnailRole);
        card->setData(item.favorite, FavoriteRole);
        card->setToolTip(plainToolTip(QString::fromStdString(item.path)));
        section.model->appendRow(card);
    }
    section.widget->setVisible(count > 0);
    return count;
}

void WelcomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

}  // namespace CorvelaneVideo
