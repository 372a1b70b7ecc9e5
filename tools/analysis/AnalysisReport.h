// The media analysis report: a plain-text account of a probed file and of its playback. Pure
// functions over copied records; any thread (the analyzer builds the report on its worker).
#pragma once

#include "media/probe/MediaInfo.h"

#include <QString>

#include <cstdint>

namespace CorvelaneVideo {

// The playback figures the window gives the analyzer; the defaults mean "not counted".
struct PlaybackStats {
    QString decoder;  // empty when the file has no video
    double speed = 1.0;
    std::int64_t framesShown = -1;
    std::int64_t framesDropped = -1;
    double maxAvOffsetMs = -1.0;
};

QString buildAnalysisText(const MediaInfo& info, const QString& fileName, const PlaybackStats& stats);

QString fileSizeText(std::int64_t bytes);
QString bitrateText(std::int64_t bitsPerSecond);
QString channelsText(int channels);
QString codecLongName(const StreamInfo& stream);
// Empty when the stream has no picture size.
QString aspectRatioText(const StreamInfo& stream);

}  // namespace CorvelaneVideo
