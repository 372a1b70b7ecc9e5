// Helpers of the tool-engine tests: jobs over fixture files, ffprobe read-outs, and the times
// at which a file's picture first turns bright and its sound first turns loud. Any thread.
#pragma once

#include <filesystem>
#include <string>

namespace ToolTest {

std::wstring wide(const std::filesystem::path& path);

// One ffprobe entry of the file, e.g. ("v:0", "stream=width"); empty when there is none.
std::string probeEntry(const std::filesystem::path& file, const std::string& streams,
                       const std::string& entries);
// Every value of the entries, one line each.
std::string probeLines(const std::filesystem::path& file, const std::string& streams,
                       const std::string& entries, const std::string& extra = "");

// `ffmpeg -v error -i FILE -f null -` prints nothing.
bool decodesCleanly(const std::filesystem::path& file);

// Seconds (on the file's own time line) of the first picture whose mean luma is above 128, and
// of the first sound sample above 0.3 in magnitude; -1 when none.
double firstBrightPicture(const std::filesystem::path& file);
double firstLoudSound(const std::filesystem::path& file);

// The offsets of the file's top-level boxes "moov" and "mdat"; -1 when absent.
long long topLevelBox(const std::filesystem::path& file, const std::string& type);

}  // namespace ToolTest
