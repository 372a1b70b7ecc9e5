// The problem report's text work: the tail of a 200 MB seek log against tail(1), the file-name
// mask over a 10 MB log line by line against perl running the same expression, and one report
// build with 60 log lines of 200 bytes.
#include "bench/support/Bench.h"

#include "reports/LastLines.h"
#include "reports/Masking.h"
#include "reports/ProblemReport.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

volatile std::size_t sink = 0;

std::wstring widePath(const std::filesystem::path& path)
{
    const std::string narrow = path.string();
    return std::wstring(narrow.begin(), narrow.end());
}

std::vector<std::string> linesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::move(line));
    return lines;
}

// Seek-log lines as the controller writes them: time, tab, fields, a path with a media file.
void writeLog(const std::filesystem::path& path, std::uintmax_t bytes)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size >= bytes)
        return;
    std::ofstream out(path, std::ios::binary);
    std::uintmax_t written = 0;
    for (long i = 0; written < bytes; ++i) {
        const std::string line = "2026-12-27 01:00:00\tseek\t" + std::to_string(i) +
                                 ".5\tD:\\Videos\\Holiday 2024\\Some Film 1080p.mkv\tkey\r\n";
        out << line;
        written += line.size();
    }
}

}  // namespace

int main()
{
    using namespace CorvelaneBench;
    const std::filesystem::path bigLog = mediaDir() / "seek-200mb.log";
    const std::filesystem::path smallLog = mediaDir() / "seek-10mb.log";
    writeLog(bigLog, 200'000'000);
    writeLog(smallLog, 10'000'000);

    const double tailOurs = bestSeconds(7, [&] { sink = CorvelaneVideo::readLastLines(widePath(bigLog), 60).size(); });
    const double tailPeer = bestCommandSeconds(7, "tail -n 60 " + quote(bigLog.string()) + " > /dev/null");
    printRatio("report-last-60-lines-200mb-time", tailOurs * 1e3, "tail", tailPeer * 1e3, "ms");

    const std::vector<std::string> lines = linesOf(smallLog);
    const double maskOurs = bestSeconds(3, [&] {
        std::size_t total = 0;
        for (const std::string& l : lines)
            total += CorvelaneVideo::maskFileNames(l).size();
        sink = total;
    });
    const std::string perl = "perl -pe 's/([^\\t\\\\\\/\"<>|*?]+)\\.([A-Za-z0-9]{2,5})(?=$|[\\t\"\\s,;)])/file-00000000.$2/g' " +
                             quote(smallLog.string()) + " > /dev/null";
    const double maskPeer = bestCommandSeconds(3, perl);
    printRatio("report-mask-10mb-log-time", maskOurs * 1e3, "perl", maskPeer * 1e3, "ms");

    CorvelaneVideo::ProblemReport report;
    report.version = "2.2.0";
    report.reason = "sent by the user";
    report.playback = "matroska,webm, video h264 1920x1080 yuv420p, audio ac3 6 ch, duration 5400 s, local drive";
    for (int i = 0; i < 60; ++i)
        report.logLines.push_back(std::string(150, 'x') + "\tD:\\Videos\\Some Film 1080p.mkv\t" + std::to_string(i));
    const double build = bestSeconds(50, [&] { sink = CorvelaneVideo::buildReport(report).size(); });
    printFigure("report-build-60-lines-time", build * 1e3, "ms", 2);
    return 0;
}
