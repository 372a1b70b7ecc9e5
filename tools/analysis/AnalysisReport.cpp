/*
 * Turns the record of a probed file and its playback figures into one plain-text report.
 * buildAnalysisText gathers the lines in a list, file and video first, then sound, subtitles and
 * playback, and joins them at the end. The helpers keep no state: they append to that list or
 * return a line. Fixed words go through translateUi, while texts from the file are inserted as
 * they are.
 */
#include "tools/analysis/AnalysisReport.h"

#include "i18n/Translate.h"
#include "ui/texts/MediaTexts.h"
#include "ui/texts/TimeTexts.h"

#include <QStringList>

#include <cmath>

namespace CorvelaneVideo {

namespace {

// The literals are read as UTF-8, which signs such as × and · need. Leading blanks are part of the
// text looked up, so changing them changes what translateUi receives.
QString ui(const char* text) { return translateUi(QString::fromUtf8(text)); }
QString fromFile(const std::string& text) { return QString::fromStdString(text); }
QString dash() { return ui("—"); }

void addFileSection(QStringList& lines, const MediaInfo& info, const QString& fileName)
{
    // The brackets around each choice are needed: + binds more tightly than ?:, so without them
    // the label would become part of the condition.
    lines << ui("FILE") << ui("  Name: ") + fileName << ui("  Size: ") + fileSizeText(info.fileSize)
          << ui("  Container: ") + (info.container.empty() ? dash() : fromFile(info.container))
          << ui("  Duration: ") + (info.duration > 0.0 ? formatTime(info.duration) : dash())
          << ui("  Overall bitrate: ") + bitrateText(info.bitRate);
}

QString colourLine(const StreamInfo& stream)
{
    QStringList names;
    // Empty names are skipped before joining, so a stream with only a space and a transfer gives
    // "bt2020nc / smpte2084" with no gap between.
    for (const std::string* name : {&stream.colourSpace, &stream.colourPrimaries, &stream.colourTransfer}) {
        if (!name->empty())
            names << fromFile(*name);
    }
    QString line = ui("  Colour: ") + (names.isEmpty() ? dash() : names.join(ui(" / ")));
    if (!stream.colourRange.empty())
        line += ui(", range ") + fromFile(stream.colourRange);
    return line;
}

void addHdrLines(QStringList& lines, const StreamInfo& stream)
{
    if (stream.hdrKind.empty())
        return;
    // Holds only the figures that are known: a peak of 1000 and a MaxCLL of 800 give "(mastered up
    // to 1000 nits, MaxCLL 800)". With none, the brackets are left out too.
    QStringList details;
    if (stream.masteringPeak > 0.0)
        details << ui("mastered up to %1 nits").arg(std::llround(stream.masteringPeak));
    if (stream.maxCll > 0)
        details << ui("MaxCLL %1").arg(stream.maxCll);
    if (stream.maxFall > 0)
        details << ui("MaxFALL %1").arg(stream.maxFall);
    QString line = ui("  HDR: ") + fromFile(stream.hdrKind);
    if (!details.isEmpty())
        line += ui(" (") + details.join(ui(", ")) + ui(")");
    lines << line << ui("  Display: brightness and colour are adapted to a normal screen (tone mapping)");
}

void addVideoSection(QStringList& lines, const StreamInfo& stream, std::int64_t overallBitRate)
{
    lines << QString() << ui("VIDEO (stream %1)").arg(stream.index) << ui("  Codec: ") + codecLongName(stream);
    if (stream.width > 0) {
        QString line = ui("  Resolution: ") + ui("%1×%2").arg(QString::number(stream.width), QString::number(stream.height));
        const QString aspect = aspectRatioText(stream);
        if (!aspect.isEmpty())
            line += ui(" (") + aspect + ui(")");
        lines << line;
    }
    if (stream.frameRate > 0.0)
        lines << ui("  Frame rate: ") + trimmedNumber(stream.frameRate, 3) + ui(" fps");
    if (stream.bitDepth > 0)
        lines << ui("  Colour depth: %1 bit (%2)").arg(QString::number(stream.bitDepth), fromFile(stream.pixelFormat));
    lines << colourLine(stream);
    addHdrLines(lines, stream);
    // The stream's own rate is preferred. Otherwise the rate of the whole file stands in, marked
    // as approximate because it includes the sound; with neither, there is no line.
    if (stream.bitRate > 0)
        lines << ui("  Bitrate: ") + bitrateText(stream.bitRate);
    else if (overallBitRate > 0)
        lines << ui("  Bitrate: about ") + bitrateText(overallBitRate) + ui(" (with the sound)");
}

QString audioLine(const StreamInfo& stream, int number)
{
    // One arg call fills all four places in a single pass, so a percent sign followed by a digit
    // in a codec name is not replaced again. The rate is turned from Hz into kHz: 44100 gives
    // 44.1.
    QString line = ui("  #%1 · %2 · %3 · %4 kHz")
                       .arg(QString::number(number), codecLongName(stream), channelsText(stream.channels),
                            trimmedNumber(stream.sampleRate / 1000.0, 1));
    if (stream.bitRate > 0)
        line += ui(" · ") + bitrateText(stream.bitRate);
    if (!stream.language.empty())
        line += ui(" · ") + fromFile(stream.language);
    if (!stream.title.empty())
        line += ui(" · ") + fromFile(stream.title);
    if (stream.isDefault)
        line += ui(" · default");
    return line;
}

QString subtitleLine(const StreamInfo& stream)
{
    QString line = ui("  · %1").arg(fromFile(stream.codec).toUpper());
    if (!stream.language.empty())
        line += ui(" · ") + fromFile(stream.language);
    if (!stream.title.empty())
        line += ui(" · ") + fromFile(stream.title);
    return line;
}

void addPlaybackSection(QStringList& lines, const PlaybackStats& stats)
{
    lines << QString() << ui("PLAYBACK") << ui("  Decoder: ") + (stats.decoder.isEmpty() ? dash() : stats.decoder)
          << ui("  Speed: ") + trimmedNumber(stats.speed, 2) + ui("×");
    // A negative count means not counted and gives a dash, while 0 is a real count and is printed.
    // The dropped frames appear only together with the shown ones.
    lines << ui("  Frames shown / dropped: ")
                 + (stats.framesShown < 0 ? dash()
                                          : QString::number(stats.framesShown) + ui(" / ")
                                                + QString::number(stats.framesDropped));
    lines << ui("  Largest picture / sound offset: ")
                 + (stats.maxAvOffsetMs >= 0.0 ? QString::number(std::llround(stats.maxAvOffsetMs)) + ui(" ms")
                                               : dash());
}

}  // namespace

QString buildAnalysisText(const MediaInfo& info, const QString& fileName, const PlaybackStats& stats)
{
    // After a failed probe the report is just the name and the reason, without the playback
    // section.
    if (!info.error.empty())
        return ui("FILE\n  Name: %1\n  The file could not be read: %2\n").arg(fileName, fromFile(info.error));
    QStringList lines;
    addFileSection(lines, info, fileName);
    // Sound and subtitle lines are held back while video lines go straight into the report, so the
    // sections keep their order however the streams are mixed in the file. Sound tracks are
    // numbered from 1 among themselves, not by stream index.
    QStringList audio;
    QStringList subtitles;
    for (const StreamInfo& stream : info.streams) {
        if (stream.kind == StreamKind::Video)
            addVideoSection(lines, stream, info.bitRate);
        else if (stream.kind == StreamKind::Audio)
            audio << audioLine(stream, static_cast<int>(audio.size()) + 1);
        else if (stream.kind == StreamKind::Subtitle)
            subtitles << subtitleLine(stream);
    }
    // The heading is written only when there are tracks; the empty string before it becomes the
    // blank line between sections.
    if (!audio.isEmpty())
        lines << QString() << ui("SOUND") << audio;
    if (!subtitles.isEmpty())
        lines << QString() << ui("SUBTITLES (inside the file)") << subtitles;
    addPlaybackSection(lines, stats);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace CorvelaneVideo
