/*
 * Checks the column that describes the open file, reading its visible labels from top to bottom
 * and comparing them with a full expected list, so a missing, extra or misplaced line fails as
 * well as a wrong word. The second test fills one widget twice, because a refill has to clear what
 * the first source left.
 */
#include "window/details/SourceDetails.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;

namespace {

// The texts of the column's labels top to bottom, captions included, hidden ones left out.
QStringList shownTexts(SourceDetails& details)
{
    // Lays the column out first: it is never shown here, so the labels might otherwise have no
    // final positions to sort by.
    details.adjustSize();
    QList<QLabel*> labels = details.findChildren<QLabel*>();
    std::sort(labels.begin(), labels.end(), [&](QLabel* a, QLabel* b) {
        return a->mapTo(&details, QPoint()).y() < b->mapTo(&details, QPoint()).y();
    });
    QStringList texts;
    for (QLabel* label : labels) {
        // Asks whether the label would show if the column did; isVisible would be false for each
        // label of a column that is not shown.
        if (label->isVisibleTo(&details))
            texts << label->text();
    }
    return texts;
}

}  // namespace

TEST(SourceDetails, EmptySourceShowsDashes)
{
    SourceDetails details;
    EXPECT_EQ(details.objectName(), "card");
    EXPECT_EQ(details.width(), 280);
    // SUBTITLES stands without a dash because setSubtitles has not run; the next test gets the
    // dash by passing an empty list.
    EXPECT_EQ(shownTexts(details),
              QStringList({"SOURCE", "—", "VIDEO", "—", "SOUND", "—", "SUBTITLES"}));
}

TEST(SourceDetails, FillsAndRefillsItsSections)
{
    SourceDetails details;
    MediaInfo info;
    info.container = "mov,mp4,m4a,3gp,3g2,mj2";
    StreamInfo video;
    video.kind = StreamKind::Video;
    video.codec = "av1";
    video.width = 3840;
    video.height = 2160;
    video.frameRate = 25;
    StreamInfo audio;
    audio.index = 1;
    audio.kind = StreamKind::Audio;
    audio.codec = "eac3";
    audio.language = "eng";
    audio.channels = 6;
    audio.sampleRate = 48000;
    StreamInfo second = audio;
    second.index = 2;
    second.language = "ita";
    second.channels = 2;
    info.streams = {video, audio, second};
    details.setSource(info);
    details.setSubtitles({"English · SubRip", "File · Film.srt"});
    details.setDecoderHint("software (dav1d)");
    EXPECT_EQ(shownTexts(details),
              QStringList({"SOURCE", "MP4 / MOV", "VIDEO", "AV1 · 3840×2160 · 25 fps", "software (dav1d)", "SOUND",
                           "English · E-AC3 · 5.1 · 48 kHz", "Italiano · E-AC3 · Stereo · 48 kHz", "SUBTITLES",
                           "English · SubRip", "File · Film.srt"}));

    // A new file replaces every line; an empty hint hides its line.
    info.container.clear();
    info.streams = {second};
    details.setSource(info);
    details.setSubtitles({});
    details.setDecoderHint("");
    EXPECT_EQ(shownTexts(details), QStringList({"SOURCE", "—", "VIDEO", "—", "SOUND",
                                                "Italiano · E-AC3 · Stereo · 48 kHz", "SUBTITLES", "—"}));
    // Four captions, source, video, hint and one line in each box: the old lines are gone.
    EXPECT_EQ(details.findChildren<QLabel*>().size(), 9);
}
