// The problem report: its input record and the text made from it. The record is a plain value;
// buildReport runs on the GUI thread (it reads the clock and the machine at every call).
#pragma once

#include <string>
#include <vector>

namespace CorvelaneVideo {

struct ProblemReport {
    std::string reason;
    std::string version;
    std::string playback;               // one line on what is playing
    std::vector<std::string> logLines;  // the last lines of "seek.log", oldest first
    std::string crashText;              // lines each ended by "\n"; empty when not about a crash
    std::string comment;
    bool includeFileNames = false;
};

// The whole report text, UTF-8, every line ended by "\n" alone.
std::string buildReport(const ProblemReport& report);

// The System, Processor, Memory and Graphics lines, each ended by "\n".
std::string systemDescription();

// The processor's brand (or "unknown") and " (N threads)".
std::string processorDescription();

}  // namespace CorvelaneVideo
