#include "tools/dialogs/ConvertDialog.h"

namespace CorvelaneVideo {

ConvertDialog::ConvertDialog(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

}  // namespace CorvelaneVideo
