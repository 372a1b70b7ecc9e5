/*
 * Checks the short texts that describe media: names of codecs, containers and languages, channel
 * layouts, trimmed numbers, whole track lines and the summary of a source. The plain name
 * functions run through one table of keys and expected names, while the line builders are fed
 * streams and subtitle tracks put together by two small helpers. The last test calls the builders
 * from eight threads at once and compares the texts after the threads have joined.
 */
#include "ui/texts/MediaNames.h"
#include "ui/texts/MediaTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using namespace CorvelaneVideo;

namespace {

// One row of the name table. The function is a field, so lookups for codecs, containers and
// languages share one parameter type and one test body.
struct NameCase {
    std::function<QString(const std::string&)> name;
    std::string key;
    QString expected;
};

StreamInfo audioStream(int index, std::string codec, std::string language, std::string title, int channels,
                       int sampleRate)
{
    StreamInfo stream;
    stream.index = index;
    stream.kind = StreamKind::Audio;
    stream.codec = std::move(codec);
    stream.language = std::move(language);
    stream.title = std::move(title);
    stream.channels = channels;
    stream.sampleRate = sampleRate;
    return stream;
}

SubtitleTrackInfo embeddedTrack(int id, std::string codec, std::string language, std::string title, bool forced)
{
    SubtitleTrackInfo track;
    track.id = id;
    track.codec = std::move(codec);
    track.language = std::move(language);
    track.title = std::move(title);
    track.forced = forced;
    return track;
}

}  // namespace

class MediaNamesTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(MediaNamesTable, NameOfKey)
{
    EXPECT_EQ(GetParam().name(GetParam().key), GetParam().expected) << GetParam().key;
}

// Codec keys are matched with their case: H264 comes back unchanged, although h264 is shown as
// H.264 in the summary test. The container mpegtsraw must not be taken for mpegts, which it begins
// with. Languages ignore case, as ENG shows, and a code without a name, such as fin or the
// two-letter en, gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    MediaNames, MediaNamesTable,
    ::testing::Values(NameCase{audioCodecName, "eac3", "E-AC3"}, NameCase{audioCodecName, "wmapro", "WMA Pro"},
                      NameCase{audioCodecName, "pcm_s24le", "PCM"}, NameCase{audioCodecName, "atrac3", "ATRAC3"},
                      NameCase{audioCodecName, "", ""}, NameCase{videoCodecName, "hevc", "H.265"},
                      NameCase{videoCodecName, "wmv1", "WMV"}, NameCase{videoCodecName, "H264", "H264"},
                      NameCase{videoCodecName, "mjpeg", "MJPEG"},
                      NameCase{containerName, "matroska,webm", "Matroska / WebM"},
                      NameCase{containerName, "mov,mp4,m4a,3gp,3g2,mj2", "MP4 / MOV"},
                      NameCase{containerName, "mpeg", "MPEG-PS"}, NameCase{containerName, "mpegts", "MPEG-TS"},
                      NameCase{containerName, "mpegtsraw", "MPEGTSRAW"}, NameCase{containerName, "asf", "ASF / WMV"},
                      NameCase{containerName, "wav", "WAV"}, NameCase{languageName, "ENG", "English"},
                      NameCase{languageName, "ger", "Deutsch"}, NameCase{languageName, "cze", "Čeština"},
                      NameCase{languageName, "en", ""}, NameCase{languageName, "fin", ""},
                      NameCase{languageName, "", ""}));

TEST(MediaNames, ChannelLayouts)
{
    // Zero channels means the count is unknown; the empty text lets a track line drop the part. A
    // count without a layout name, such as 3, is shown as a number.
    EXPECT_EQ(channelLayoutText(0), "");
    EXPECT_EQ(channelLayoutText(1), "Mono");
    EXPECT_EQ(channelLayoutText(2), "Stereo");
    EXPECT_EQ(channelLayoutText(3), "3 ch");
    EXPECT_EQ(channelLayoutText(6), "5.1");
    EXPECT_EQ(channelLayoutText(8), "7.1");
}

TEST(TrimmedNumber, CutsTrailingZerosAndPointInAnyLocale)
{
    // Rounding comes first, cutting second: 23.976 becomes 23.98, and 0.04 with one decimal
    // becomes 0.0 and then 0. Only zeros behind the point go, so 10 and 100 keep theirs.
    EXPECT_EQ(trimmedNumber(48.0, 2), "48");
    EXPECT_EQ(trimmedNumber(44.1, 2), "44.1");
    EXPECT_EQ(trimmedNumber(23.976, 2), "23.98");
    EXPECT_EQ(trimmedNumber(0.04, 1), "0");
    EXPECT_EQ(trimmedNumber(10.0, 1), "10");
    EXPECT_EQ(trimmedNumber(100, 0), "100");
    EXPECT_EQ(trimmedNumber(1000000.5, 1), "1000000.5");
}

TEST(MediaNames, AudioTrackLines)
{
    // A known language or title heads the line in place of the track number. With neither, the
    // line starts with Track and the stream's index.
    EXPECT_EQ(audioTrackText(audioStream(2, "ac3", "ger", "Commentary", 6, 48000)),
              "Deutsch · Commentary · AC3 · 5.1 · 48 kHz");
    EXPECT_EQ(audioTrackText(audioStream(1, "aac", "", "", 2, 44100)), "Track 1 · AAC · Stereo · 44.1 kHz");
    // A two-letter tag is not in the table; no channels and no rate leave their parts out.
    EXPECT_EQ(audioTrackText(audioStream(3, "pcm_s16le", "en", "", 0, 0)), "Track 3 · PCM");
    // The codec part stays even when empty.
    EXPECT_EQ(audioTrackText(audioStream(4, "", "eng", "", 0, 0)), "English · ");
}

TEST(MediaNames, SubtitleTrackLines)
{
    // The mark "forced only" is left out when the title already says it, in capitals or not: Signs
    // gets the mark, Forced and all FORCED lines do not.
    EXPECT_EQ(subtitleTrackText(embeddedTrack(3, "subrip", "eng", "", false)), "English · SubRip");
    EXPECT_EQ(subtitleTrackText(embeddedTrack(4, "hdmv_pgs_subtitle", "ger", "Signs", true)),
              "Deutsch · Signs · forced only · PGS");
    EXPECT_EQ(subtitleTrackText(embeddedTrack(5, "ass", "", "Forced", true)), "Track 5 · Forced · ASS");
    EXPECT_EQ(subtitleTrackText(embeddedTrack(6, "mov_text", "", "all FORCED lines", true)),
              "Track 6 · all FORCED lines · MP4 text");

    // A subtitle file is headed File and shows its title but not its codec, so the text behind the
    // dot stays empty until a title is set.
    SubtitleTrackInfo file;
    file.id = firstSubtitleFileId;
    file.external = true;
    file.codec = "srt";
    EXPECT_EQ(subtitleTrackText(file), "File · ");
    file.title = "Film.en.srt";
    file.usable = false;
    EXPECT_EQ(subtitleTrackText(file), "File · Film.en.srt (not supported)");

    SubtitleTrackInfo broken = embeddedTrack(7, "dvd_subtitle", "pol", "", false);
    broken.usable = false;
    EXPECT_EQ(subtitleTrackText(broken), "Polski · DVD (not supported)");
}

TEST(MediaNames, SourceSummaryTakesTheFirstVideoLineThatSaysSomething)
{
    MediaInfo info;
    info.container = "matroska,webm";
    // This stream has nothing but its kind, so it gives no text and the summary has to pass over
    // it.
    StreamInfo empty;
    empty.kind = StreamKind::Video;
    StreamInfo video;
    video.kind = StreamKind::Video;
    video.codec = "h264";
    video.width = 1920;
    video.height = 1080;
    video.frameRate = 24000.0 / 1001.0;
    video.bitRate = 8500000;
    // A second complete video stream: H.265 must not appear, since only the first usable line is
    // taken.
    StreamInfo second = video;
    second.codec = "hevc";
    StreamInfo subtitle;
    subtitle.kind = StreamKind::Subtitle;
    subtitle.codec = "subrip";
    info.streams = {empty, video, audioStream(2, "aac", "", "", 2, 48000), subtitle, second,
                    audioStream(5, "opus", "jpn", "", 1, 48000)};

    // Audio lines keep the order of the streams, and Track 2 is the stream's own index, not its
    // place among the audio streams.
    const SourceSummary summary = sourceSummary(info);
    EXPECT_EQ(summary.container, "Matroska / WebM");
    EXPECT_EQ(summary.video, "H.264 · 1920×1080 · 23.98 fps · 8.5 Mbit/s");
    EXPECT_EQ(summary.audio, QStringList({"Track 2 · AAC · Stereo · 48 kHz", "日本語 · Opus · Mono · 48 kHz"}));

    const SourceSummary nothing = sourceSummary(MediaInfo());
    EXPECT_TRUE(nothing.container.isEmpty());
    EXPECT_TRUE(nothing.video.isEmpty());
    EXPECT_TRUE(nothing.audio.isEmpty());
}

// The analyzer's worker calls these while the window does: the tables are built once, whole.
TEST(MediaNames, TablesAreSafeAcrossThreads)
{
    std::vector<std::thread> threads;
    // Each thread writes only the slot of its own index and the vector keeps its size, so no lock
    // is needed.
    std::vector<QString> results(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &results] {
            QString text;
            for (int round = 0; round < 200; ++round)
                text = audioTrackText(audioStream(i, "truehd", "fre", "", 8, 48000)) + videoCodecName("prores") +
                       containerName("flv") + trimmedNumber(i + 0.25, 2);
            results[i] = text;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(results[i], QStringLiteral("Français · TrueHD · 7.1 · 48 kHzProResFLV%1.25").arg(i));
}
