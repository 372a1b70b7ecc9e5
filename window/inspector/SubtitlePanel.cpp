#include "window/inspector/SubtitlePanel.h"

namespace CorvelaneVideo {

SubtitlePanel::SubtitlePanel(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
}

void SubtitlePanel::setAppearance(const SubtitleAppearance& value) { value_ = value; }

}  // namespace CorvelaneVideo
