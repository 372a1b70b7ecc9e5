/*
 * Builds modal message boxes out of plain widgets and blocks until the user answers. Both
 * confirmDialog and infoDialog only choose the arguments for showMessageDialog, which stacks a
 * header, the text, an optional hint, an optional check box and a row of buttons, then runs the
 * dialog from its own stack frame. The look hangs on the object names and the "kind" property set
 * here, so renaming one means changing the style sheet too.
 */
#include "ui/theme/ThemedDialogs.h"

#include "i18n/Translate.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace CorvelaneVideo {

namespace {

// Plain text is forced so that a file name or message holding tags appears literally instead of
// being rendered as rich text.
QLabel* plainLabel(const QString& text, const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

// Danger is tested first, so a button that is both dangerous and the default still gets the danger
// look.
QString buttonKind(int index, int defaultButton, int dangerIndex)
{
    if (index == dangerIndex)
        return QStringLiteral("danger");
    if (index == defaultButton)
        return QStringLiteral("primary");
    return QStringLiteral("ghost");
}

}  // namespace

QWidget* dialogHeader(const QString& eyebrow, const QString& title, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    layout->addWidget(plainLabel(eyebrow, "eyebrow", header));
    layout->addWidget(plainLabel(title, "dialogTitle", header));
    return header;
}

int showMessageDialog(QWidget* parent, const QString& title, const QString& text, const QString& hint,
                      const QStringList& buttons, int defaultIndex, int dangerIndex, const QString& checkText,
                      bool checkInitial, bool* checked)
{
    QDialog dialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(translateUi(QStringLiteral("Corvelane Video")));
    dialog.setModal(true);
    dialog.setMinimumWidth(420);
    dialog.setMaximumWidth(560);

    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(26, 22, 26, 20);
    layout->setSpacing(10);
    layout->addWidget(dialogHeader(translateUi(QStringLiteral("CORVELANE VIDEO")), title, &dialog));
    QLabel* textLabel = plainLabel(text, "dialogText", &dialog);
    textLabel->setWordWrap(true);
    layout->addWidget(textLabel);
    if (!hint.isEmpty()) {
        QLabel* hintLabel = plainLabel(hint, "hint", &dialog);
        hintLabel->setWordWrap(true);
        hintLabel->setStyleSheet(QStringLiteral("font-size:10pt;"));
        layout->addWidget(hintLabel);
    }
    QCheckBox* box = nullptr;
    if (!checkText.isEmpty()) {
        box = new QCheckBox(checkText, &dialog);
        box->setChecked(checkInitial);
        box->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(box);
    }
    layout->addSpacing(8);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Only a button's click handler changes this, so every other way of closing leaves -1.
    int result = -1;
    const int defaultButton = defaultIndex < 0 ? 0 : defaultIndex;
    QPushButton* focusButton = nullptr;
    for (int i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(buttons[i], &dialog);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumWidth(92);
        // Buttons inside a QDialog are auto-default unless told otherwise, and a focused one would
        // then take over Enter from the chosen default.
        button->setAutoDefault(false);
        // Set before the dialog is first shown, so the style sheet already sees the property when
        // the button is polished.
        button->setProperty("kind", buttonKind(i, defaultButton, dangerIndex));
        if (i == defaultButton) {
            button->setDefault(true);
            focusButton = button;
        }
        // The references to dialog and result stay valid because exec returns before either goes
        // out of scope; i is copied, as it changes with each pass.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &result, i] {
            result = i;
            dialog.accept();
        });
        row->addWidget(button);
    }
    layout->addLayout(row);
    if (focusButton)
        focusButton->setFocus();

    dialog.exec();
    // Written for every way of closing, so a box ticked before Escape is reported as ticked.
    if (box && checked)
        *checked = box->isChecked();
    return result;
}

bool confirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& hint,
                   const QString& action, bool destructive)
{
    const QStringList buttons{action, translateUi(QStringLiteral("Cancel"))};
    // A destructive question makes Cancel (1) the default and marks the action (0) as danger, so
    // pressing Enter at once declines. Otherwise the action is the default and nothing is marked.
    const int chosen = destructive ? showMessageDialog(parent, title, text, hint, buttons, 1, 0)
                                   : showMessageDialog(parent, title, text, hint, buttons, 0, -1);
    return chosen == 0;
}

void infoDialog(QWidget* parent, const QString& title, const QString& text, const QString& hint)
{
    showMessageDialog(parent, title, text, hint, {translateUi(QStringLiteral("OK"))}, -1, -1);
}

}  // namespace CorvelaneVideo
