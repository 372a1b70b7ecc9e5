#include "library/pages/Sidebar.h"

#include "i18n/Translate.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace CorvelaneVideo {

namespace {

const char* const kPageTexts[] = {"Home", "Recent", "Library", "Playlists", "Favorites", "History", "Movies"};
const char* const kToolTexts[] = {"Analyzer", "Contact sheet", "Trim video", "Converter", "Extract audio", "Multi-View"};

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sidebarSection"));
    return label;
}

}  // namespace

Sidebar::Sidebar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(220);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 18, 12, 14);
    layout->setSpacing(2);
    layout->addWidget(sectionLabel(translateUi(QStringLiteral("LIBRARY")), this));
    for (int i = 0; i < 7; ++i) {
        QPushButton* button = sidebarButton(translateUi(QString::fromLatin1(kPageTexts[i])), "page");
        button->setCheckable(true);
        button->setVisible(i != Home);
        pageButtons_.push_back(button);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, i] {
            const Page before = page_;
            checkPage(static_cast<Page>(i));
            if (page_ != before)
                emit pageChanged(page_);
            emit pageRequested(page_);
        });
    }
    layout->addSpacing(16);
    layout->addWidget(sectionLabel(translateUi(QStringLiteral("TOOLS")), this));
    for (int i = 0; i < 6; ++i) {
        QPushButton* button = sidebarButton(translateUi(QString::fromLatin1(kToolTexts[i])), "tool");
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, i] { emit toolRequested(static_cast<Tool>(i)); });
    }
    layout->addStretch(1);
    QPushButton* about = sidebarButton(translateUi(QStringLiteral("About")), "footer");
    layout->addWidget(about);
    connect(about, &QPushButton::clicked, this, &Sidebar::aboutRequested);
    version_ = new QLabel(this);
    version_->setObjectName(QStringLiteral("sidebarVersion"));
    layout->addWidget(version_);
    checkPage(Home);
}

QPushButton* Sidebar::sidebarButton(const QString& text, const char* role)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("sidebarItem"));
    button->setProperty("role", QString::fromLatin1(role));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedHeight(34);
    return button;
}

void Sidebar::checkPage(Page page)
{
    page_ = page;
    for (std::size_t i = 0; i < pageButtons_.size(); ++i)
        pageButtons_[i]->setChecked(static_cast<int>(i) == page);
}

void Sidebar::setPage(Page page)
{
    const Page before = page_;
    checkPage(page);
    if (page != before)
        emit pageChanged(page);
}

void Sidebar::setVersion(const QString& text)
{
    version_->setText(text.isEmpty() ? QString() : translateUi(QStringLiteral("Version ")) + text);
}

}  // namespace CorvelaneVideo
