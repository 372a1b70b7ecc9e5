#include "tools/dialogs/TrimDialog.h"

namespace CorvelaneVideo {

TrimDialog::TrimDialog(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

void TrimDialog::setMode(int mode) { mode_ = mode; }

}  // namespace CorvelaneVideo
