// Subtitle reading against FFmpeg on the same files: parsing a 100k-cue SRT, a 10 MB ASS and a
// 10 MB MicroDVD file (ours: decode the bytes and parse; peer: ffprobe -show_packets), a full
// extraction of an embedded track (peer: ffmpeg stream copy to null), and the peak memory of
// extracting a 1500-cue PGS track against its raw pixel size.
#include "bench/support/Bench.h"

#include "media/subtitles/EmbeddedSubtitles.h"
#include "media/subtitles/SubtitleParser.h"
#include "media/subtitles/SubtitleText.h"
#include "tests/support/PgsWriter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace {

using namespace CorvelaneBench;
using namespace CorvelaneVideo;

std::vector<char> readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector, not an error, because the iterators then
    // meet the end at once.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Linux reports ru_maxrss in KiB, so dividing by 1024 gives MiB. The value is a high-water mark
// that never falls when memory is freed, so a caller can only measure growth beyond every earlier
// peak.
double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One formatted line appended to TEXT.
template <typename... Args>
void appendLine(std::string& text, const char* format, Args... args)
{
    char line[256];
    const int n = std::snprintf(line, sizeof line, format, args...);
    // snprintf returns the length the full text would have had, or a negative number on error. The
    // clamp keeps append inside the buffer: 300 becomes 255, dropping the terminator, and -1
    // becomes 0, adding nothing.
    text.append(line, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
}

std::string srtText()
{
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        // Cue i starts 0.1 s into second 2i and lasts 1.8 s, so cues never overlap. For i = 1800,
        // s is 3600 and the line reads 01:00:00,100 --> 01:00:01,900.
        const int s = i * 2;
        appendLine(text, "%d\n%02d:%02d:%02d,100 --> %02d:%02d:%02d,900\n<i>Cue</i> number %d\nsecond line\n\n", i + 1,
                   s / 3600, s / 60 % 60, s % 60, (s + 1) / 3600, (s + 1) / 60 % 60, (s + 1) % 60, i);
    }
    return text;
}

std::string assText()
{
    std::string text = "[Script Info]\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
                       "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Alignment, MarginV\n";
    // Defines s0 to s49, the names the dialogue lines pick with i % 50; change both counts
    // together or lines will name styles that do not exist.
    for (int i = 0; i < 50; ++i)
        appendLine(text, "Style: s%d,Arial,40,&H00FFFFFF,0,2,30\n", i);
    text += "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    // The size is tested before each append, so the text ends on a whole line, at or slightly past
    // 10,000,000 bytes.
    for (int i = 0; text.size() < 10 * 1000 * 1000; ++i) {
        appendLine(text,
                   "Dialogue: 0,%d:%02d:%02d.10,%d:%02d:%02d.90,s%d,,0,0,0,,{\\i1}Dialogue line %d{\\i0}, with a "
                   "comma\\Nand a second line\n",
                   i / 3600, i / 60 % 60, i % 60, i / 3600, i / 60 % 60, i % 60, i % 50, i);
    }
    return text;
}

std::string microDvdText()
{
    // MicroDVD times are frame numbers, and this first cue carries the frame rate. At 25 frames
    // per second cue i starts at second i, and its 20 frames last 0.8 s.
    std::string text = "{1}{1}25\n";
    for (int i = 0; text.size() < 10 * 1000 * 1000; ++i)
        appendLine(text, "{%d}{%d}{y:i}Line %d|second line\n", i * 25, i * 25 + 20, i);
    return text;
}

std::filesystem::path writeInput(const std::string& name, std::string (*make)())
{
    const auto file = mediaDir() / name;
    // An existing file is reused by its name alone, so a change to a generator shows only after
    // the old file is deleted or the name changes.
    if (!std::filesystem::exists(file)) {
        const std::string text = make();
        std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    return file;
}

// Measured first, while the process is still small.
void pgsPeakMemory()
{
    std::vector<CorvelaneTest::PgsPicture> pictures;
    double rawBytes = 0;
    for (int i = 0; i < 1500; ++i) {
        pictures.push_back({i * 2.0 + 1.0, i * 2.0 + 2.5, 100, 900, 600, 60, i});
        // Four bytes per pixel: 600 x 60 x 4 is 144,000 bytes a cue, or about 206 MiB for all
        // 1500.
        rawBytes += 600.0 * 60.0 * 4.0;
    }
    const auto file = mediaDir() / "subtitles-1500.sup";
    if (!std::filesystem::exists(file)) {
        const auto bytes = CorvelaneTest::writePgs(1920, 1080, pictures);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // Taken after the pictures and any newly built file bytes, so their share of the peak is
    // subtracted and only growth during extraction counts.
    const double before = peakMiB();
    SubtitleTrackData track;
    std::string error;
    // A callback as the player's: every partial result is a copy of the track so far.
    ExtractProgress progress = [](const SubtitleTrackData&, double, double, bool) {};
    if (!extractEmbeddedSubtitles(file, 0, 0.0, track, error, nullptr, progress, nullptr))
        std::fprintf(stderr, "bench: %s\n", error.c_str());
    const double peak = peakMiB() - before;
    const double raw = rawBytes / (1024.0 * 1024.0);
    std::printf("pgs-1500-cues-peak-memory: ratio %.2f (ours %.1f MiB, raw pixels %.1f MiB)\n", peak / raw, peak, raw);
}

void parseAgainstFfprobe(const std::string& name, const std::filesystem::path& file, const std::string& format)
{
    const double ours = bestSeconds(3, [&] {
        // Reading, decoding and parsing are all timed, and each run fills a fresh track so that no
        // run adds to the cues of the last.
        SubtitleTrackData track;
        parseSubtitleText(decodeSubtitleBytes(readFile(file)), track);
    });
    const double theirs =
        bestCommandSeconds(3, "ffprobe -v error -f " + format + " -show_packets " + quote(file.string()));
    printRatio(name, ours, "ffprobe -show_packets", theirs, "s");
}

}  // namespace

int main()
{
    // Has to stay ahead of the other measurements: the large texts and tracks they build would
    // raise the process peak and hide what the extraction adds.
    pgsPeakMemory();

    const auto srt = writeInput("subtitles-100k.srt", srtText);
    const auto ass = writeInput("subtitles-10mb.ass", assText);
    const auto micro = writeInput("subtitles-10mb.sub", microDvdText);
    parseAgainstFfprobe("srt-100k-cues-time", srt, "srt");
    parseAgainstFfprobe("ass-10mb-time", ass, "ass");
    parseAgainstFfprobe("microdvd-10mb-time", micro, "microdvd");

    // Built from the SRT file written above, so that step must come first. The shell expands $OUT,
    // which makeInput sets.
    const auto mkv = makeInput("subtitles-100k.mkv", "ffmpeg -nostdin -y -i " + quote(srt.string())
                                                         + " -c:s srt -f matroska \"$OUT\"");
    const double ours = bestSeconds(3, [&] {
        SubtitleTrackData track;
        std::string error;
        // No progress callback is given here, unlike in the memory measurement, so this times the
        // extraction without handing out partial tracks.
        extractEmbeddedSubtitles(mkv, 0, 0.0, track, error, nullptr, {}, nullptr);
    });
    const double theirs =
        bestCommandSeconds(3, "ffmpeg -nostdin -v error -i " + quote(mkv.string()) + " -map 0:s -c copy -f null -");
    printRatio("extract-100k-cue-track-time", ours, "ffmpeg -c copy -f null", theirs, "s");
    return 0;
}
