// The short texts that describe a file's streams: codec, container, channel and language names,
// one line per audio or subtitle track, and the lines of the file-details column. Pure; any
// thread (the name tables are built once, on first use).
#pragma once

#include "media/probe/MediaInfo.h"
#include "playback/subtitles/SubtitleTrackInfo.h"

#include <QString>
#include <QStringList>

#include <string>

namespace CorvelaneVideo {

// The lines of the file-details column; an empty text: the probe gave nothing for it.
struct SourceSummary {
    QString container;
    QString video;
    QStringList audio;  // one per audio stream, in file order
};

QString audioCodecName(const std::string& codec);
QString videoCodecName(const std::string& codec);
QString containerName(const std::string& demuxer);
QString channelLayoutText(int channels);
// Empty for a code outside the table (every two-letter code among them).
QString languageName(const std::string& code);
QString audioTrackText(const StreamInfo& stream);
QString subtitleTrackText(const SubtitleTrackInfo& track);
SourceSummary sourceSummary(const MediaInfo& info);

}  // namespace CorvelaneVideo
