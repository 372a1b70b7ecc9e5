// What the inspector's three settings pages share: their finishing walk, their value labels and
// their signed number text. GUI thread; every widget made is a child of the parent given.
#pragma once

#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QSlider;
class QVBoxLayout;
class QWidget;

namespace CorvelaneVideo {

// Values below 1 as a plain number (0, -35), others with a plus sign (+12).
QString signedNumber(int value);

// A value shown by a slider in hundredths, rounded.
int hundredths(double value);

// A card's layouts: a column of rows, or a grid whose middle column stretches.
QVBoxLayout* makeCardColumn(QFrame* card);
QGridLayout* makeCardGrid(QFrame* card);

// Every combo box child sized by ten characters of contents and free to shrink sideways; every
// text label child wraps.
void finishPage(QWidget* page);

// A value label at the end of a slider row: at least MINIMUMWIDTH wide, right-aligned.
QLabel* makeValueLabel(int minimumWidth, QWidget* parent);

// A row of GRID: LABEL, a horizontal slider of MINIMUM..MAXIMUM and a value label (set into
// VALUE); every widget a child of the grid's widget.
QSlider* addSliderRow(QGridLayout* grid, int row, const QString& label, int minimum, int maximum,
                      int valueWidth, QLabel** value);

}  // namespace CorvelaneVideo
