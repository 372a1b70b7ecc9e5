// Pieces the tool windows share: their push buttons and the track captions. GUI thread.
#pragma once

#include "media/probe/MediaInfo.h"

#include <QString>

class QPushButton;
class QWidget;

namespace CorvelaneVideo {

// A push button with TEXT, the style "kind" KIND, no keyboard focus and the pointing hand.
QPushButton* toolButton(const QString& text, const char* kind, QWidget* parent);

// The caption of a sound track in the tools' lists: "#n · codec · layout · language · title".
QString soundTrackText(const StreamInfo& stream, int number);

}  // namespace CorvelaneVideo
