#include "window/inspector/Inspector.h"

#include "i18n/Translate.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace CorvelaneVideo {

Inspector::Inspector(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("inspector"));
    setFixedWidth(500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("inspectorTabs"));
    tabs->setDocumentMode(true);
    tabs->tabBar()->setExpanding(false);
    tabs->tabBar()->setDrawBase(false);
    tabs->tabBar()->setCursor(Qt::PointingHandCursor);
    layout->addWidget(tabs);

    auto* close = new QPushButton(translateUi(QStringLiteral("✕")), tabs);
    close->setProperty("kind", QStringLiteral("ghost"));
    close->setCursor(Qt::PointingHandCursor);
    close->setFocusPolicy(Qt::NoFocus);
    close->setToolTip(translateUi(QStringLiteral("Close")));
    close->setFixedSize(34, 30);
    close->setStyleSheet(QStringLiteral("font-size:15px;"));
    tabs->setCornerWidget(close, Qt::TopRightCorner);
    connect(close, &QPushButton::clicked, this, &Inspector::closeRequested);
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { emit tabChanged(static_cast<Tab>(index)); });
}

Inspector::~Inspector() = default;

void Inspector::setPanels(QWidget* picture, QWidget* sound, QWidget* subtitles)
{
    wrapInScrollArea(picture, translateUi(QStringLiteral("Picture")));
    wrapInScrollArea(sound, translateUi(QStringLiteral("Sound")));
    wrapInScrollArea(subtitles, translateUi(QStringLiteral("Subtitles")));
}

QScrollArea* Inspector::wrapInScrollArea(QWidget* page, const QString& title)
{
    auto* area = new QScrollArea(tabs);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area takes its place in the tabs while it is empty: under the application's style
    // sheet a widget moved to a new parent is polished again with everything below it, and the
    // page is polished once it is shown in the area.
    tabs->addTab(area, title);
    // The pages are dialogs of their own; here they become plain children.
    page->setParent(area);
    page->setWindowFlags(Qt::Widget);
    page->setMinimumWidth(0);
    area->setWidget(page);
    // The area turns filling on for its widget; the page shows the inspector's own background.
    page->setAutoFillBackground(false);
    page->show();
    return area;
}

Inspector::Tab Inspector::currentTab() const { return static_cast<Tab>(tabs->currentIndex()); }

void Inspector::setCurrentTab(Tab tab) { tabs->setCurrentIndex(tab); }

}  // namespace CorvelaneVideo
