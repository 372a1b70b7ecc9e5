#include "window/inspector/Inspector.h"

#include "i18n/Translate.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace CorvelaneVideo {

Inspector::Inspector(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("inspector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("inspectorTabs"));
    layout->addWidget(tabs_);
}

void Inspector::setPanels(QWidget* picture, QWidget* sound, QWidget* subtitles)
{
    // The panels are dialogs of their own; shown here they lose their window flags.
    for (QWidget* panel : {picture, sound, subtitles})
        panel->setWindowFlags(Qt::Widget);
    tabs_->addTab(picture, translateUi(QStringLiteral("Picture")));
    tabs_->addTab(sound, translateUi(QStringLiteral("Sound")));
    tabs_->addTab(subtitles, translateUi(QStringLiteral("Subtitles")));
}

void Inspector::showTab(Tab tab) { tabs_->setCurrentIndex(tab); }

Inspector::Tab Inspector::currentTab() const { return static_cast<Tab>(tabs_->currentIndex()); }

}  // namespace CorvelaneVideo
