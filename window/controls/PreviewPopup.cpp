/*
 * Creates the popup as a frameless tool-tip window of its own that starts out hidden.
 */
#include "window/controls/PreviewPopup.h"

namespace CorvelaneVideo {

PreviewPopup::PreviewPopup(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    hide();
}

void PreviewPopup::setPreview(const QImage&, const QString&) {}

void PreviewPopup::showAt(const QPoint&) {}

}  // namespace CorvelaneVideo
