/*
 * Builds the report as one text: a fixed head, then a section for each part that has content.
 * Playback and comment lose only the user name; crash text and log lines go through
 * maskReportText, which also masks file names unless the record allows them.
 */
#include "reports/ProblemReport.h"

#include "reports/Masking.h"

#include "platform/sysinfo/SystemInfo.h"

#include <ctime>

namespace CorvelaneVideo {

namespace {

std::string timeText()
{
    const std::tm local = platform::localTimeNow();
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The text so far ends in "\n", so the leading one makes a blank line before HEAD.
void appendSection(std::string& out, const char* head, const std::string& body)
{
    out.append("\n").append(head).append("\n").append(body).append("\n");
}

}  // namespace

std::string buildReport(const ProblemReport& report)
{
    std::string out = "CORVELANE VIDEO REPORT\n";
    out.append("Version: ").append(report.version).append("\n");
    out.append("Reason: ").append(report.reason).append("\n");
    out.append("Time: ").append(timeText()).append("\n");
    // No "\n" is added here, because each line of the description brings its own.
    out.append(systemDescription());
    if (!report.playback.empty())
        appendSection(out, "PLAYBACK", maskUserName(report.playback));
    if (!report.crashText.empty())
        appendSection(out, "CRASH", maskReportText(report.crashText, report.includeFileNames));
    if (!report.logLines.empty()) {
        out.append("\nLOG (the last lines of seek.log)\n");
        for (const std::string& line : report.logLines)
            out.append(maskReportText(line, report.includeFileNames)).append("\n");
    }
    if (!report.comment.empty())
        appendSection(out, "COMMENT", maskUserName(report.comment));
    return out;
}

}  // namespace CorvelaneVideo
