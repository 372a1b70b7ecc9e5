#include "window/inspector/SoundPanel.h"

namespace CorvelaneVideo {

SoundPanel::SoundPanel(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
}

void SoundPanel::setSettings(const SoundSettings& value) { value_ = value; }

}  // namespace CorvelaneVideo
