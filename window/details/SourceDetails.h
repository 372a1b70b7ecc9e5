// The file-details column: SOURCE, VIDEO (with the decoder in use), SOUND and SUBTITLES of the
// open file. GUI thread; told everything through its setters, no signals. It owns its labels.
#pragma once

#include "media/probe/MediaInfo.h"

#include <QFrame>
#include <QStringList>

class QLabel;
class QVBoxLayout;

namespace CorvelaneVideo {

class SourceDetails : public QFrame {
    Q_OBJECT

public:
    explicit SourceDetails(QWidget* parent = nullptr);
    ~SourceDetails() override;

    void setSource(const MediaInfo& info);
    // One line per subtitle track, as the window words them.
    void setSubtitles(const QStringList& lines);
    // Hidden while empty.
    void setDecoderHint(const QString& hint);

private:
    QVBoxLayout* addLineBox(QVBoxLayout* layout);
    void fillLines(QVBoxLayout* box, const QStringList& lines);

    QLabel* sourceLabel_ = nullptr;
    QLabel* videoLabel_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    QVBoxLayout* soundLines_ = nullptr;
    QVBoxLayout* subtitleLines_ = nullptr;
};

}  // namespace CorvelaneVideo
