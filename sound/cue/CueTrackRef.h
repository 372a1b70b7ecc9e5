// Track references: the path of a CUE sheet, a vertical bar and a track number of at most 9999,
// e.g. "album.cue|3". Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>

namespace Corvelane {

struct CueTrackRef {
    std::string sheetPath;  // UTF-8, the text before the bar
    std::int32_t track = 0;
    bool valid = false;     // the text was a track reference
};

// Anything that is not a reference ("a.cue|", "|3", "a.cue|3b", "a.cue|10000") gives valid false
// and is opened as a plain path.
CueTrackRef parseCueTrackRef(const std::string& utf8Path);

}  // namespace Corvelane
