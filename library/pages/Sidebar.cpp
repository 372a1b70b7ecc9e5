/*
 * Builds a fixed-width column of page buttons, tool buttons and an About button with the version
 * below it. page_ holds the current page, and checkPage() keeps the buttons' checked state equal
 * to it. A click on a page button emits pageChanged if the page differs and pageRequested in any
 * case, while setPage() emits only pageChanged. Tool and About clicks are passed on as signals and
 * leave page_ alone.
 */
#include "library/pages/Sidebar.h"

#include "i18n/Translate.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace CorvelaneVideo {

namespace {

// The position of a text is cast to Page, and in the next table to Tool, so the order must follow
// those enums and the loop bounds 7 and 6 must follow the tables.
const char* const kPageTexts[] = {"Home", "Recent", "Library", "Playlists", "Favorites", "History", "Movies"};
const char* const kToolTexts[] = {"Analyzer", "Contact sheet", "Trim video", "Converter", "Extract audio", "Multi-View"};

}  // namespace

Sidebar::Sidebar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(220);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 16, 12, 12);
    layout->setSpacing(2);
    layout->addSpacing(14);
    for (int i = 0; i < 7; ++i) {
        QPushButton* button = sidebarButton(translateUi(QString::fromLatin1(kPageTexts[i])), "page");
        button->setCheckable(true);
        pageButtons_.push_back(button);
        connect(button, &QPushButton::clicked, this, [this, i] {
            const Page before = page_;
            // A click on the button already checked would uncheck it; setting all buttons again
            // puts the mark back.
            checkPage(static_cast<Page>(i));
            if (page_ != before)
                emit pageChanged(page_);
            emit pageRequested(page_);
        });
    }
    // The start page is reached from the window's own controls; its button only holds the state.
    checkPage(Home);
    // Hidden but kept in the list, so that index and Page value still agree for the others.
    pageButtons_[Home]->setVisible(false);
    layout->addSpacing(18);
    auto* tools = new QLabel(translateUi(QStringLiteral("TOOLS")), this);
    tools->setObjectName(QStringLiteral("sidebarSection"));
    layout->addWidget(tools);
    layout->addSpacing(4);
    for (int i = 0; i < 6; ++i) {
        QPushButton* button = sidebarButton(translateUi(QString::fromLatin1(kToolTexts[i])), "tool");
        connect(button, &QPushButton::clicked, this, [this, i] { emit toolRequested(static_cast<Tool>(i)); });
    }
    layout->addStretch(1);
    QPushButton* about = sidebarButton(translateUi(QStringLiteral("About")), "footer");
    connect(about, &QPushButton::clicked, this, &Sidebar::aboutRequested);
    version_ = new QLabel(this);
    version_->setObjectName(QStringLiteral("sidebarVersion"));
    layout->addWidget(version_);
}

// Adds the button at the end of the layout, so the layout must exist and the order of calls is the
// order on screen.
QPushButton* Sidebar::sidebarButton(const QString& text, const char* role)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("sidebarItem"));
    button->setProperty("role", QString::fromLatin1(role));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedHeight(34);
    layout()->addWidget(button);
    return button;
}

// Emits no signal of the sidebar, and setChecked() does not trigger clicked, so the click handler
// cannot call itself.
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
    // An empty text clears the label rather than leaving the word "Version" alone.
    version_->setText(text.isEmpty() ? QString() : translateUi(QStringLiteral("Version ")) + text);
}

}  // namespace CorvelaneVideo
