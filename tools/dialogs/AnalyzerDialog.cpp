#include "tools/dialogs/AnalyzerDialog.h"

namespace CorvelaneVideo {

AnalyzerDialog::AnalyzerDialog(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

}  // namespace CorvelaneVideo
