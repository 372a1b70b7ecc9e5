#include "library/pages/WelcomeView.h"

#include "i18n/Translate.h"

#include <QLabel>
#include <QVBoxLayout>

namespace CorvelaneVideo {

WelcomeView::WelcomeView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* wordmark = new QLabel(QStringLiteral("CORVELANE VIDEO"), this);
    wordmark->setObjectName(QStringLiteral("title"));
    wordmark->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(translateUi(QStringLiteral("Open a file or drop one here to start.")), this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(wordmark);
    layout->addWidget(hint);
    layout->addStretch(1);
}

void WelcomeView::setService(LibraryService* service) { service_ = service; }

void WelcomeView::refresh() {}

}  // namespace CorvelaneVideo
