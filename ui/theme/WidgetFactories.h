// Small widget makers shared by the window, its panels and dialogs. GUI thread; every widget is
// a child of the parent given.
#pragma once

#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QWidget;

namespace CorvelaneVideo {

QLabel* makeEyebrowLabel(const QString& text, QWidget* parent);
QLabel* makeDetailLabel(QWidget* parent);
QFrame* makeCard(QWidget* parent);
// The row to put into a layout: the box (its own text cleared) and the text beside it, wrapping.
QWidget* wrappedCheck(QCheckBox* box, const QString& text, QWidget* parent);
void fadeIn(QWidget* widget, int milliseconds);

}  // namespace CorvelaneVideo
