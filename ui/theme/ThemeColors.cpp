/*
 * Builds each theme colour from a hex literal at the moment of the call; there is no shared state,
 * and the caller gets a QColor of its own.
 */
#include "ui/theme/ThemeColors.h"

namespace CorvelaneVideo {

QColor accentColor() { return QColor(QStringLiteral("#d6a46d")); }
QColor accentLightColor() { return QColor(QStringLiteral("#f0c18d")); }
QColor textColor() { return QColor(QStringLiteral("#efe9df")); }
QColor mutedTextColor() { return QColor(QStringLiteral("#9b9690")); }
QColor dimTextColor() { return QColor(QStringLiteral("#6e675f")); }
QColor panelColor() { return QColor(QStringLiteral("#14161a")); }
QColor borderColor() { return QColor(QStringLiteral("#2a2620")); }

}  // namespace CorvelaneVideo
