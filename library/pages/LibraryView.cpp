#include "library/pages/LibraryView.h"

#include "i18n/Translate.h"

#include <QLabel>
#include <QVBoxLayout>

namespace CorvelaneVideo {

LibraryView::LibraryView(LibraryService* service, QWidget* parent) : QWidget(parent), service_(service)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 26, 32, 26);
    auto* title = new QLabel(translateUi(QStringLiteral("Library")), this);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    layout->addStretch(1);
}

void LibraryView::setMode(int mode)
{
    if (mode >= 0 && mode <= 5)
        mode_ = mode;
}

void LibraryView::refresh() {}
void LibraryView::updateStatus() {}
void LibraryView::updateThumbnail(const QString&) {}
void LibraryView::focusCards() { setFocus(Qt::OtherFocusReason); }
void LibraryView::setAutoNext(bool on) { autoNext_ = on; }
void LibraryView::setBackButtonVisible(bool) {}
void LibraryView::setFilterButtonsVisible(bool) {}
void LibraryView::setLargeCards(bool on) { largeCards_ = on; }

}  // namespace CorvelaneVideo
