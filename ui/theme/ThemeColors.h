// The theme's named colours, for widgets that paint themselves. Pure, GUI thread.
#pragma once

#include <QColor>

namespace CorvelaneVideo {

QColor accentColor();
QColor accentLightColor();
QColor textColor();
QColor mutedTextColor();
// Dim and disabled text.
QColor dimTextColor();
QColor panelColor();
QColor borderColor();

}  // namespace CorvelaneVideo
