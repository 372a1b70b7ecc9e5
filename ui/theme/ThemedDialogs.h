// The themed modal dialogs that stand in for the platform's message boxes. GUI thread; each
// runs its own event loop and returns when closed. Texts given are shown as passed (plain
// text); only the dialogs' own texts are translated here.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace CorvelaneVideo {

// The index of the clicked button, or -1 when closed otherwise (Escape, the close button). A
// default index below 0 makes button 0 the default; one beyond the list makes none default.
// When CHECKED is given and a check box was shown, the box's final state is written there.
int showMessageDialog(QWidget* parent, const QString& title, const QString& text, const QString& hint,
                      const QStringList& buttons, int defaultIndex, int dangerIndex,
                      const QString& checkText = QString(), bool checkInitial = false, bool* checked = nullptr);

// True only when the action button was clicked.
bool confirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& hint,
                   const QString& action, bool destructive);

void infoDialog(QWidget* parent, const QString& title, const QString& text, const QString& hint);

// The eyebrow caption above the title, for a dialog's layout.
QWidget* dialogHeader(const QString& eyebrow, const QString& title, QWidget* parent);

}  // namespace CorvelaneVideo
