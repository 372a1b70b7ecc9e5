#include "window/inspector/ImagePanel.h"

namespace CorvelaneVideo {

ImagePanel::ImagePanel(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
}

void ImagePanel::setSettings(const ImageSettings& value) { value_ = value; }

}  // namespace CorvelaneVideo
