/*
 * Turns the codec, container and language identifiers of a probed file into short display texts.
 * Fixed tables map known identifiers to names; a codec or container outside them is shown in upper
 * case, while an unknown language gives an empty text that the track lines replace with a track
 * number. sourceSummary walks the streams and hands them to videoLine or audioTrackText, which
 * collect the parts that have a value and join them with one separator. The tables hold
 * untranslated text, and translateUi is applied when a line is built, so nothing translated is
 * kept in static storage.
 */
#include "ui/texts/MediaNames.h"

#include "i18n/Translate.h"
#include "ui/texts/MediaTexts.h"

#include <QHash>

#include <utility>

namespace CorvelaneVideo {

namespace {

using NameTable = QHash<QString, QString>;

// Lookups are exact, so keys have to be spelled in lower case just as the probe reports them. The
// table is a function-local static: C++ builds it once even when several threads arrive together,
// and after that it is only read.
const NameTable& audioCodecs()
{
    static const NameTable table = {
        {QStringLiteral("ac3"), QStringLiteral("AC3")},       {QStringLiteral("eac3"), QStringLiteral("E-AC3")},
        {QStringLiteral("dts"), QStringLiteral("DTS")},       {QStringLiteral("truehd"), QStringLiteral("TrueHD")},
        {QStringLiteral("aac"), QStringLiteral("AAC")},       {QStringLiteral("mp3"), QStringLiteral("MP3")},
        {QStringLiteral("mp2"), QStringLiteral("MP2")},       {QStringLiteral("opus"), QStringLiteral("Opus")},
        {QStringLiteral("vorbis"), QStringLiteral("Vorbis")}, {QStringLiteral("flac"), QStringLiteral("FLAC")},
        {QStringLiteral("alac"), QStringLiteral("ALAC")},     {QStringLiteral("wmav2"), QStringLiteral("WMA")},
        {QStringLiteral("wmapro"), QStringLiteral("WMA Pro")},
    };
    return table;
}

// Several keys may share one name, as the three wmv versions do; the lookup runs from identifier
// to name and never back.
const NameTable& videoCodecs()
{
    static const NameTable table = {
        {QStringLiteral("h264"), QStringLiteral("H.264")},         {QStringLiteral("hevc"), QStringLiteral("H.265")},
        {QStringLiteral("av1"), QStringLiteral("AV1")},            {QStringLiteral("vp9"), QStringLiteral("VP9")},
        {QStringLiteral("vp8"), QStringLiteral("VP8")},            {QStringLiteral("mpeg2video"), QStringLiteral("MPEG-2")},
        {QStringLiteral("mpeg4"), QStringLiteral("MPEG-4")},       {QStringLiteral("mpeg1video"), QStringLiteral("MPEG-1")},
        {QStringLiteral("vc1"), QStringLiteral("VC-1")},           {QStringLiteral("prores"), QStringLiteral("ProRes")},
        {QStringLiteral("dnxhd"), QStringLiteral("DNxHD")},        {QStringLiteral("theora"), QStringLiteral("Theora")},
        {QStringLiteral("wmv3"), QStringLiteral("WMV")},           {QStringLiteral("wmv2"), QStringLiteral("WMV")},
        {QStringLiteral("wmv1"), QStringLiteral("WMV")},
    };
    return table;
}

// A language's name and whether it goes through the interface lookup.
struct LanguageEntry {
    // When translated is true this is also the text handed to translateUi, so changing it changes
    // the lookup key.
    QString name;
    bool translated = false;
};

// A language with two three-letter codes needs a row for each, such as deu and ger, with equal
// contents, or the same language would be named differently from file to file. Keys must be lower
// case because languageName lowers the code before searching.
const QHash<QString, LanguageEntry>& languages()
{
    static const QHash<QString, LanguageEntry> table = {
        {QStringLiteral("rus"), {QStringLiteral("Russian"), true}},
        {QStringLiteral("eng"), {QStringLiteral("English"), false}},
        {QStringLiteral("ukr"), {QStringLiteral("Ukrainian"), true}},
        {QStringLiteral("deu"), {QStringLiteral("Deutsch"), false}},
        {QStringLiteral("ger"), {QStringLiteral("Deutsch"), false}},
        {QStringLiteral("fra"), {QStringLiteral("Français"), true}},
        {QStringLiteral("fre"), {QStringLiteral("Français"), true}},
        {QStringLiteral("spa"), {QStringLiteral("Español"), true}},
        {QStringLiteral("ita"), {QStringLiteral("Italiano"), false}},
        {QStringLiteral("por"), {QStringLiteral("Português"), true}},
        {QStringLiteral("tur"), {QStringLiteral("Türkçe"), true}},
        {QStringLiteral("jpn"), {QStringLiteral("日本語"), true}},
        {QStringLiteral("kor"), {QStringLiteral("한국어"), true}},
        {QStringLiteral("zho"), {QStringLiteral("中文"), true}},
        {QStringLiteral("chi"), {QStringLiteral("中文"), true}},
        {QStringLiteral("ces"), {QStringLiteral("Čeština"), true}},
        {QStringLiteral("cze"), {QStringLiteral("Čeština"), true}},
        {QStringLiteral("nld"), {QStringLiteral("Nederlands"), false}},
        {QStringLiteral("dut"), {QStringLiteral("Nederlands"), false}},
        {QStringLiteral("swe"), {QStringLiteral("Svenska"), false}},
        {QStringLiteral("ara"), {QStringLiteral("العربية"), true}},
        {QStringLiteral("pol"), {QStringLiteral("Polski"), false}},
        {QStringLiteral("hin"), {QStringLiteral("हिन्दी"), true}},
    };
    return table;
}

// A format without a row still gets a text through lookUpOrUpper: "ass" is shown as "ASS".
const NameTable& subtitleFormats()
{
    static const NameTable table = {
        {QStringLiteral("subrip"), QStringLiteral("SubRip")},
        {QStringLiteral("mov_text"), QStringLiteral("MP4 text")},
        {QStringLiteral("hdmv_pgs_subtitle"), QStringLiteral("PGS")},
        {QStringLiteral("dvd_subtitle"), QStringLiteral("DVD")},
    };
    return table;
}

QString utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// An identifier missing from the table is shown in upper case, so "cook" gives "COOK"; an empty
// key gives an empty text.
QString lookUpOrUpper(const NameTable& table, const std::string& key)
{
    const QString name = utf8(key);
    return table.value(name, name.toUpper());
}

// The separator itself goes through translateUi, so every line built here changes with it. A
// single part comes back without a separator.
QString joined(const QStringList& parts)
{
    return parts.join(translateUi(QStringLiteral(" · ")));
}

// The language name, else "Track N".
QString languageOrTrack(const std::string& language, int number)
{
    const QString name = languageName(language);
    // The number is filled in after the translation, so a translated text must keep its %1 but may
    // place it anywhere.
    return name.isEmpty() ? translateUi(QStringLiteral("Track %1")).arg(number) : name;
}

// The codec is the first part in every case; size, frame rate and bit rate are added only when
// positive, as zero means there is nothing to show. With untranslated texts, h264 at 1920 by 1080,
// 23.976 frames and 8000000 bits per second gives "H.264 · 1920×1080 · 23.98 fps · 8 Mbit/s".
QString videoLine(const StreamInfo& stream)
{
    QStringList parts{videoCodecName(stream.codec)};
    if (stream.width > 0 && stream.height > 0)
        parts << translateUi(QStringLiteral("%1×%2")).arg(stream.width).arg(stream.height);
    if (stream.frameRate > 0)
        parts << translateUi(QStringLiteral("%1 fps")).arg(trimmedNumber(stream.frameRate, 2));
    if (stream.bitRate > 0)
        parts << translateUi(QStringLiteral("%1 Mbit/s")).arg(trimmedNumber(stream.bitRate / 1000000.0, 1));
    return joined(parts);
}

}  // namespace

QString audioCodecName(const std::string& codec)
{
    // The call to rfind with position 0 is a prefix test. All sample formats, such as pcm_s16le
    // and pcm_s24le, collapse into "PCM", unless the table has a row of its own for one, which
    // wins.
    if (!audioCodecs().contains(utf8(codec)) && codec.rfind("pcm_", 0) == 0)
        return QStringLiteral("PCM");
    return lookUpOrUpper(audioCodecs(), codec);
}

QString videoCodecName(const std::string& codec)
{
    return lookUpOrUpper(videoCodecs(), codec);
}

QString containerName(const std::string& demuxer)
{
    static const std::pair<const char*, const char*> exact[] = {
        {"avi", "AVI"}, {"mpegts", "MPEG-TS"}, {"mpeg", "MPEG-PS"}, {"asf", "ASF / WMV"},
        {"flv", "FLV"}, {"ogg", "Ogg"},
    };
    // Matroska and MP4 names are tested by prefix because the demuxer may report a comma-separated
    // list, such as "matroska,webm". The names in the array must match as a whole, which keeps
    // "mpegts" apart from "mpeg".
    if (demuxer.rfind("matroska", 0) == 0)
        return QStringLiteral("Matroska / WebM");
    if (demuxer.rfind("mov,mp4", 0) == 0)
        return QStringLiteral("MP4 / MOV");
    for (const auto& [name, text] : exact) {
        if (demuxer == name)
            return QString::fromLatin1(text);
    }
    return utf8(demuxer).toUpper();
}

// The text depends on the count alone, so six channels read "5.1" whatever their arrangement, and
// four read "4 ch". Zero gives an empty text, which audioTrackText leaves out.
QString channelLayoutText(int channels)
{
    switch (channels) {
    case 0:
        return {};
    case 1:
        return translateUi(QStringLiteral("Mono"));
    case 2:
        return translateUi(QStringLiteral("Stereo"));
    case 6:
        return QStringLiteral("5.1");
    case 8:
        return QStringLiteral("7.1");
    default:
        return translateUi(QStringLiteral("%1 ch")).arg(channels);
    }
}

QString languageName(const std::string& code)
{
    // Both calls of languages() return the same static table, so the iterator and the end it is
    // compared with belong together.
    const auto found = languages().constFind(utf8(code).toLower());
    if (found == languages().constEnd())
        return {};
    return found->translated ? translateUi(found->name) : found->name;
}

// Language or track number and codec are always added, the rest only when known. An English ac3
// stream without a title, with 6 channels at 48000 Hz, gives "English · AC3 · 5.1 · 48 kHz" with
// untranslated texts.
QString audioTrackText(const StreamInfo& stream)
{
    QStringList parts{languageOrTrack(stream.language, stream.index)};
    if (!stream.title.empty())
        parts << utf8(stream.title);
    parts << audioCodecName(stream.codec);
    const QString layout = channelLayoutText(stream.channels);
    if (!layout.isEmpty())
        parts << layout;
    // Dividing by a double keeps the fraction: 44100 gives "44.1", where an integer division would
    // give 44.
    if (stream.sampleRate > 0)
        parts << translateUi(QStringLiteral("%1 kHz")).arg(trimmedNumber(stream.sampleRate / 1000.0, 2));
    return joined(parts);
}

QString subtitleTrackText(const SubtitleTrackInfo& track)
{
    QStringList parts;
    // An external track is described by its title alone; its language, codec and forced flag are
    // not shown.
    if (track.external) {
        parts << translateUi(QStringLiteral("File")) << utf8(track.title);
    } else {
        parts << languageOrTrack(track.language, track.id);
        const QString title = utf8(track.title);
        if (!title.isEmpty())
            parts << title;
        // A title that already contains the translated word, in whatever case, makes the extra
        // part redundant, so it is left out.
        if (track.forced && !title.contains(translateUi(QStringLiteral("forced")), Qt::CaseInsensitive))
            parts << translateUi(QStringLiteral("forced only"));
        parts << lookUpOrUpper(subtitleFormats(), track.codec);
    }
    QString text = joined(parts);
    // Added after joining, so no separator precedes it; the text brings its own leading space.
    if (!track.usable)
        text += translateUi(QStringLiteral(" (not supported)"));
    return text;
}

SourceSummary sourceSummary(const MediaInfo& info)
{
    SourceSummary summary;
    if (!info.container.empty())
        summary.container = containerName(info.container);
    for (const StreamInfo& stream : info.streams) {
        // The filled text doubles as the mark that a video stream was taken: later video streams
        // fail this test and then the audio test, and are skipped.
        if (stream.kind == StreamKind::Video && summary.video.isEmpty())
            summary.video = videoLine(stream);
        else if (stream.kind == StreamKind::Audio)
            summary.audio << audioTrackText(stream);
    }
    return summary;
}

}  // namespace CorvelaneVideo
