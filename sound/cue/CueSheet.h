// A parsed CUE sheet: its playable tracks (AUDIO tracks with an INDEX 01) in sheet order. A plain
// copyable value; parse is a pure function, any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Corvelane {

struct CueTrack {
    std::int32_t number = 0;     // as given on its TRACK line, saturated at the 32-bit maximum
    std::filesystem::path file;  // resolved and lexically normal; empty without a FILE line
    std::int64_t index01 = 0;    // start in CD frames of its file, never negative
};

// One track's place in its audio file, in CD frames.
struct CueTrackSource {
    std::filesystem::path file;
    std::int64_t start = 0;
    std::int64_t end = -1;  // -1: to the end of the file
};

struct CueSheet {
    std::vector<CueTrack> tracks;

    // TEXT is UTF-8; relative FILE names are resolved against FOLDER. Lines it does not
    // understand are skipped, never fatal.
    static CueSheet parse(const std::string& text, const std::filesystem::path& folder);

    // The track at INDEX in tracks; past the last one an empty file, start 0 and end -1.
    CueTrackSource trackSource(std::size_t index) const;
};

}  // namespace Corvelane
