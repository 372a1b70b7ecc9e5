// Pieces the tool windows share: their push buttons and the track captions. GUI thread.
#pragma once

#include "media/probe/MediaInfo.h"

#include <QString>

#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace CorvelaneVideo {

// A push button with TEXT, the style "kind" KIND, no keyboard focus and the pointing hand.
QPushButton* toolButton(const QString& text, const char* kind, QWidget* parent);

// The tool dialog's frame on DIALOG: margins, the header with EYEBROW and TITLE, then the card
// whose layout is returned for the dialog's controls.
QVBoxLayout* toolCardLayout(QWidget* dialog, const QString& eyebrow, const QString& title);
// A job's thin progress bar of 0..1000 without text.
QProgressBar* jobProgressBar(QWidget* parent);
// A word-wrapped label of the style "hint".
QLabel* hintLabel(QWidget* parent, const QString& text = {});

// The last element of PATH, split by the system's file name rules.
QString fileNameOf(const std::wstring& path);

}  // namespace CorvelaneVideo
