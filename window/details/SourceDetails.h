// The file-details column: what the open file holds, the decoder in use and the subtitle
// tracks. GUI thread; told everything through its setters.
#pragma once

#include "media/probe/MediaInfo.h"

#include <QFrame>
#include <QStringList>

class QLabel;

namespace CorvelaneVideo {

class SourceDetails : public QFrame {
    Q_OBJECT

public:
    explicit SourceDetails(QWidget* parent = nullptr);

    void setSource(const MediaInfo& info);
    void setSubtitles(const QStringList& lines);
    void setDecoderHint(const QString& hint);

private:
    QLabel* summary_ = nullptr;
    QLabel* decoder_ = nullptr;
    QLabel* subtitles_ = nullptr;
};

}  // namespace CorvelaneVideo
