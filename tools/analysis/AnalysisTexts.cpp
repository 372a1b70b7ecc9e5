/*
 * Formats file sizes, bit rates, channel counts, codec names and picture shapes as short texts.
 * The functions keep no state and do not depend on one another; two constant tables hold the codec
 * names and the named ratios. Sizes and rates of zero or less become a dash, and a codec or ratio
 * without a table entry falls back to text made from the value itself.
 */
#include "tools/analysis/AnalysisReport.h"

#include "i18n/Translate.h"
#include "ui/texts/MediaTexts.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace CorvelaneVideo {

QString fileSizeText(std::int64_t bytes)
{
    if (bytes <= 0)
        return translateUi(QStringLiteral("—"));
    // Sizes use binary units under the labels GB and MB: 1610612736 bytes is 1.5 here, while
    // 524288000 bytes stays below 1.0 and is shown as 500 MB.
    const double gigabytes = static_cast<double>(bytes) / 1073741824.0;
    if (gigabytes >= 1.0)
        return trimmedNumber(gigabytes, 1) + translateUi(QStringLiteral(" GB"));
    return trimmedNumber(static_cast<double>(bytes) / 1048576.0, 1) + translateUi(QStringLiteral(" MB"));
}

QString bitrateText(std::int64_t bitsPerSecond)
{
    if (bitsPerSecond <= 0)
        return translateUi(QStringLiteral("—"));
    // Rates use decimal units, unlike the sizes above. The branch is chosen before rounding, so
    // 999999 gives 1000 kbit/s, not 1 Mbit/s.
    if (bitsPerSecond < 1000000)
        return QString::number(std::llround(static_cast<double>(bitsPerSecond) / 1000.0))
               + translateUi(QStringLiteral(" kbit/s"));
    return trimmedNumber(static_cast<double>(bitsPerSecond) / 1000000.0, 1)
           + translateUi(QStringLiteral(" Mbit/s"));
}

QString channelsText(int channels)
{
    switch (channels) {
    case 1: return translateUi(QStringLiteral("mono"));
    case 2: return translateUi(QStringLiteral("stereo"));
    case 6: return translateUi(QStringLiteral("5.1"));
    case 8: return translateUi(QStringLiteral("7.1"));
    default: return translateUi(QStringLiteral("%1 ch")).arg(channels);
    }
}

namespace {

struct CodecName {
    const char* codec;
    const char* display;
};

constexpr CodecName codecNames[] = {
    {"h264", "H.264"},          {"hevc", "H.265 (HEVC)"},
    {"av1", "AV1"},             {"vp9", "VP9"},
    {"vp8", "VP8"},             {"mpeg2video", "MPEG-2"},
    {"mpeg4", "MPEG-4"},        {"aac", "AAC"},
    {"ac3", "Dolby Digital (AC-3)"}, {"eac3", "Dolby Digital Plus (E-AC-3)"},
    {"dts", "DTS"},             {"truehd", "Dolby TrueHD"},
    {"flac", "FLAC"},           {"opus", "Opus"},
};

struct NamedRatio {
    const char* name;
    double value;
};

constexpr NamedRatio namedRatios[] = {
    {"16:9", 16.0 / 9.0}, {"4:3", 4.0 / 3.0}, {"21:9", 7.0 / 3.0}, {"1:1", 1.0}, {"16:10", 1.6},
};

}  // namespace

QString codecLongName(const StreamInfo& stream)
{
    // The upper-cased name is the fallback for codecs missing from the table; the search itself
    // compares the original spelling.
    QString name = QString::fromStdString(stream.codec).toUpper();
    for (const CodecName& entry : codecNames) {
        if (stream.codec == entry.codec) {
            name = translateUi(QString::fromUtf8(entry.display));
            break;
        }
    }
    if (!stream.profile.empty())
        name += translateUi(QStringLiteral(" (")) + QString::fromStdString(stream.profile)
                + translateUi(QStringLiteral(")"));
    return name;
}

QString aspectRatioText(const StreamInfo& stream)
{
    if (stream.width < 1 || stream.height < 1)
        return {};
    const double sampleAspect = stream.sampleAspect > 0.0 ? stream.sampleAspect : 1.0;
    // For example, 720 by 576 with a sample aspect of 64/45 gives 1024 / 576, about 1.778, which
    // is named 16:9.
    const double ratio = stream.width * sampleAspect / stream.height;
    for (const NamedRatio& named : namedRatios) {
        // The closest table entries, 16:10 and 16:9, lie about 0.18 apart, so at most one can
        // match and their order does not matter. 2560 by 1080 is 2.37, too far from 7/3 for 21:9.
        if (std::abs(named.value - ratio) < 0.02)
            return QString::fromLatin1(named.name);
    }
    return trimmedNumber(ratio, 2) + translateUi(QStringLiteral(":1"));
}

}  // namespace CorvelaneVideo
