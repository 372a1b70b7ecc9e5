/*
 * Checks the plain-text report about a media file, down to its exact wording, spacing and line
 * breaks. Small builders fill stream and file descriptions by hand, so no media file is opened.
 * The text helpers are tested first, one value at a time; then buildAnalysisText is given whole
 * files and its result is compared as one string. Fields a test leaves unset matter as much as
 * those it sets, because the report shows a dash for some and drops the line or part for others.
 */
#include "tools/analysis/AnalysisReport.h"

#include <gtest/gtest.h>

namespace CorvelaneVideo {
namespace {

// Sets only what a video stream needs at least. Frame rate, depth, colour and bit rate keep their
// defaults, so a test sees those lines only after filling the fields.
StreamInfo video(int index, int width, int height)
{
    StreamInfo stream;
    stream.index = index;
    stream.kind = StreamKind::Video;
    stream.codec = "hevc";
    stream.width = width;
    stream.height = height;
    return stream;
}

StreamInfo audio(int index, const char* codec, int channels, int rate)
{
    StreamInfo stream;
    stream.index = index;
    stream.kind = StreamKind::Audio;
    stream.codec = codec;
    stream.channels = channels;
    stream.sampleRate = rate;
    return stream;
}

// Supplies the file values behind the FILE lines: 3725.9 s is 1:02:05 with the fraction cut off,
// 1610612736 bytes are 1.5 * 1024³ and so 1.5 GB, and 4000000 bit/s are 4 Mbit/s.
MediaInfo fileOf(std::vector<StreamInfo> streams)
{
    MediaInfo info;
    info.container = "matroska,webm";
    info.duration = 3725.9;
    info.fileSize = 1610612736;
    info.bitRate = 4000000;
    info.streams = std::move(streams);
    return info;
}

// The playback section for default statistics: dashes for what was not counted, and normal speed.
const QString playbackUncounted = QStringLiteral(
    "\nPLAYBACK\n  Decoder: —\n  Speed: 1×\n  Frames shown / dropped: —\n  Largest picture / sound offset: —\n");

TEST(AnalysisTexts, HelperTablesGiveThePartsExamples)
{
    EXPECT_EQ(fileSizeText(0), QStringLiteral("—"));
    EXPECT_EQ(fileSizeText(1610612736), QStringLiteral("1.5 GB"));
    // One byte below 1024³ still counts in MB, and rounding then shows 1024. The unit is chosen
    // before the rounding, so this does not turn into 1 GB.
    EXPECT_EQ(fileSizeText(1073741823), QStringLiteral("1024 MB"));
    EXPECT_EQ(fileSizeText(300), QStringLiteral("0 MB"));
    EXPECT_EQ(bitrateText(0), QStringLiteral("—"));
    EXPECT_EQ(bitrateText(128000), QStringLiteral("128 kbit/s"));
    // The same rule for bit rates, whose steps are 1000: 999999 stays in kbit/s and rounds up to
    // 1000.
    EXPECT_EQ(bitrateText(999999), QStringLiteral("1000 kbit/s"));
    EXPECT_EQ(bitrateText(1000000), QStringLiteral("1 Mbit/s"));
    // Counts with a usual speaker layout get its name; any other, here 3, is written as a number.
    const std::pair<int, const char*> channels[] = {{1, "mono"}, {2, "stereo"}, {6, "5.1"}, {8, "7.1"}, {3, "3 ch"}};
    for (const auto& [count, text] : channels)
        EXPECT_EQ(channelsText(count), QString::fromUtf8(text)) << count;

    StreamInfo stream = audio(1, "aac", 2, 48000);
    stream.profile = "LC";
    EXPECT_EQ(codecLongName(stream), QStringLiteral("AAC (LC)"));
    // In capitals the name misses the table and falls back to the codec's own text in upper case,
    // as vorbis does below. The result only happens to look like the table's entry.
    stream.codec = "AAC";  // compared exactly
    stream.profile.clear();
    EXPECT_EQ(codecLongName(stream), QStringLiteral("AAC"));
    stream.codec = "vorbis";
    EXPECT_EQ(codecLongName(stream), QStringLiteral("VORBIS"));
    // The picture size plays no part here. The profile is appended in its own brackets even though
    // the codec's name already ends in a pair.
    StreamInfo hevc = video(0, 1, 1);
    hevc.profile = "Main 10";
    EXPECT_EQ(codecLongName(hevc), QStringLiteral("H.265 (HEVC) (Main 10)"));
}

TEST(AnalysisTexts, AspectRatiosAreNamedWithinTwoHundredths)
{
    struct Case {
        int width, height;
        double sampleAspect;
        const char* text;
    };
    // The ratio is width / height times the sample aspect: 1440 / 1080 * 4 / 3 = 1.778, so 16:9. A
    // sample aspect of 0 counts as square. 2520x1080 is 2.333 and matches 21:9, but 2560x1080 is
    // 2.370, which is 0.037 away and is therefore written as a number. Without a width there is no
    // text.
    const Case cases[] = {{1920, 1080, 0.0, "16:9"}, {1440, 1080, 4.0 / 3.0, "16:9"}, {1998, 1080, 1.0, "1.85:1"},
                          {640, 480, 1.0, "4:3"},    {2520, 1080, 1.0, "21:9"}, {2560, 1080, 1.0, "2.37:1"},       {1920, 800, 1.0, "2.4:1"},
                          {1000, 1000, 1.0, "1:1"},  {1920, 1200, 1.0, "16:10"},      {0, 1080, 1.0, ""}};
    for (const Case& c : cases) {
        StreamInfo stream = video(0, c.width, c.height);
        stream.sampleAspect = c.sampleAspect;
        EXPECT_EQ(aspectRatioText(stream), QString::fromUtf8(c.text)) << c.width << "x" << c.height;
    }
}

TEST(AnalysisReport, UnreadableFileGivesThreeLines)
{
    MediaInfo info;
    // An error text replaces all the rest: neither the other file lines nor the playback section
    // follow.
    info.error = "Invalid data found when processing input";
    EXPECT_EQ(buildAnalysisText(info, QStringLiteral("broken.mkv"), {}),
              QStringLiteral("FILE\n  Name: broken.mkv\n  The file could not be read: Invalid data found when "
                             "processing input\n"));
}

TEST(AnalysisReport, FileWithoutStreamsHasFileAndPlayback)
{
    // Nothing is set, so every file value shows a dash, while the sections for video, sound and
    // subtitles vanish completely. Playback is still printed.
    MediaInfo info;
    EXPECT_EQ(buildAnalysisText(info, QStringLiteral("empty.mkv"), {}),
              QStringLiteral("FILE\n  Name: empty.mkv\n  Size: —\n  Container: —\n  Duration: —\n"
                             "  Overall bitrate: —\n")
                  + playbackUncounted);
}

TEST(AnalysisReport, SoundOnlyFileNumbersItsTracksFromOne)
{
    StreamInfo first = audio(1, "aac", 2, 48000);
    first.profile = "LC";
    first.bitRate = 192000;
    first.language = "eng";
    first.isDefault = true;
    // This track has no profile, bit rate, language or default mark, and its line leaves these
    // parts out instead of showing dashes.
    StreamInfo second = audio(2, "flac", 6, 44100);
    second.title = "Commentary";
    StreamInfo cover;
    cover.index = 0;
    // The cover's kind is none of the three the report lists, so it gets no section, although it
    // comes first in the file.
    cover.kind = StreamKind::Other;
    PlaybackStats stats;
    stats.speed = 0.5;
    // A count of 0 that was really set prints 0 / 0, which differs from the dash of an uncounted
    // value.
    stats.framesShown = 0;
    stats.framesDropped = 0;
    // The offset is rounded to whole milliseconds: 12.6 becomes 13.
    stats.maxAvOffsetMs = 12.6;
    EXPECT_EQ(buildAnalysisText(fileOf({cover, first, second}), QStringLiteral("song.mka"), stats),
              QStringLiteral("FILE\n  Name: song.mka\n  Size: 1.5 GB\n  Container: matroska,webm\n"
                             "  Duration: 1:02:05\n  Overall bitrate: 4 Mbit/s\n"
                             "\nSOUND\n  #1 · AAC (LC) · stereo · 48 kHz · 192 kbit/s · eng · default\n"
                             "  #2 · FLAC · 5.1 · 44.1 kHz · Commentary\n"
                             "\nPLAYBACK\n  Decoder: —\n  Speed: 0.5×\n  Frames shown / dropped: 0 / 0\n"
                             "  Largest picture / sound offset: 13 ms\n"));
}

TEST(AnalysisReport, HdrFileWithTwoVideoStreams)
{
    // No bit rate is set for this stream, so the report falls back to the rate of the whole file
    // and says that it is approximate and includes the sound.
    StreamInfo main = video(0, 3840, 2160);
    main.profile = "Main 10";
    main.frameRate = 23.976;
    main.bitDepth = 10;
    main.pixelFormat = "yuv420p10le";
    main.colourSpace = "bt2020nc";
    main.colourPrimaries = "bt2020";
    main.colourTransfer = "smpte2084";
    main.colourRange = "tv";
    main.hdrKind = "HDR10";
    // The three light values go together into the brackets of the HDR line; the HLG stream below
    // has none of them and its line shows the bare kind.
    main.masteringPeak = 1000.0;
    main.maxCll = 1000;
    main.maxFall = 400;
    StreamInfo second = video(3, 1920, 1080);
    // This stream lacks a frame rate and a bit depth, so those lines are absent. Of its colour
    // values only the range is set: the names become one dash and the range still follows.
    second.codec = "h264";
    second.hdrKind = "HLG";
    second.colourRange = "tv";
    second.bitRate = 128000;
    StreamInfo subtitle;
    subtitle.index = 2;
    // The subtitle stands between the two videos in the list but is printed after both, since the
    // report groups streams by kind.
    subtitle.kind = StreamKind::Subtitle;
    subtitle.codec = "subrip";
    subtitle.language = "fre";
    subtitle.title = "Forced";
    PlaybackStats stats;
    stats.decoder = QStringLiteral("hevc (software)");
    stats.speed = 1.25;
    stats.framesShown = 250;
    stats.framesDropped = 3;
    // A measured offset of zero prints 0 ms, unlike the dash shown when nothing was measured.
    stats.maxAvOffsetMs = 0.0;
    EXPECT_EQ(buildAnalysisText(fileOf({main, subtitle, second}), QStringLiteral("hdr.mkv"), stats),
              QStringLiteral("FILE\n  Name: hdr.mkv\n  Size: 1.5 GB\n  Container: matroska,webm\n"
                             "  Duration: 1:02:05\n  Overall bitrate: 4 Mbit/s\n"
                             "\nVIDEO (stream 0)\n  Codec: H.265 (HEVC) (Main 10)\n  Resolution: 3840×2160 (16:9)\n"
                             "  Frame rate: 23.976 fps\n  Colour depth: 10 bit (yuv420p10le)\n"
                             "  Colour: bt2020nc / bt2020 / smpte2084, range tv\n"
                             "  HDR: HDR10 (mastered up to 1000 nits, MaxCLL 1000, MaxFALL 400)\n"
                             "  Display: brightness and colour are adapted to a normal screen (tone mapping)\n"
                             "  Bitrate: about 4 Mbit/s (with the sound)\n"
                             "\nVIDEO (stream 3)\n  Codec: H.264\n  Resolution: 1920×1080 (16:9)\n"
                             "  Colour: —, range tv\n  HDR: HLG\n"
                             "  Display: brightness and colour are adapted to a normal screen (tone mapping)\n"
                             "  Bitrate: 128 kbit/s\n"
                             "\nSUBTITLES (inside the file)\n  · SUBRIP · fre · Forced\n"
                             "\nPLAYBACK\n  Decoder: hevc (software)\n  Speed: 1.25×\n"
                             "  Frames shown / dropped: 250 / 3\n  Largest picture / sound offset: 0 ms\n"));
}

}  // namespace
}  // namespace CorvelaneVideo
