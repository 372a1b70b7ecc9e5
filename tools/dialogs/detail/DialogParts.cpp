/*
 * Builds the common widgets of the tool dialogs, so that they share one look, and extracts file
 * names from paths. The functions keep no state; the widgets are created with a Qt parent, which
 * owns and deletes them. Object names and the "kind" property are set as handles for styling.
 */
#include "tools/dialogs/detail/DialogParts.h"

#include "i18n/Translate.h"
#include "platform/files/FileNameRules.h"
#include "tools/analysis/AnalysisReport.h"

#include "ui/theme/ThemedDialogs.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace CorvelaneVideo {

QPushButton* toolButton(const QString& text, const char* kind, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // A null kind leaves the property unset, which gives a plain button.
    if (kind)
        button->setProperty("kind", QString::fromLatin1(kind));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QVBoxLayout* toolCardLayout(QWidget* dialog, const QString& eyebrow, const QString& title)
{
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(12);
    outer->addWidget(dialogHeader(eyebrow, title, dialog));
    auto* card = new QFrame(dialog);
    card->setObjectName(QStringLiteral("card"));
    outer->addWidget(card);
    // The layout is installed on the card, so callers can get the card back through parentWidget()
    // and use it as the parent of their controls.
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    return layout;
}

QProgressBar* jobProgressBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // A thousand steps let callers send a fraction times 1000 as a whole number.
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    return bar;
}

QLabel* hintLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("hint"));
    label->setWordWrap(true);
    return label;
}

QString fileNameOf(const std::wstring& path)
{
    const platform::FileNameRules& rules = platform::nativeFileNameRules();
    // Walks back from the end to the last separator. For "a/b.mkv", begin goes from 7 down to 2
    // where '/' separates. A path without a separator is returned whole, and one ending in a
    // separator gives an empty name.
    std::size_t begin = path.size();
    while (begin > 0 && !rules.separates(static_cast<char32_t>(path[begin - 1])))
        --begin;
    return QString::fromStdWString(path.substr(begin));
}


}  // namespace CorvelaneVideo
