/*
 * Splits a path at its first bar into sheet path and track number; the result is filled only after
 * the whole number has passed, so a refusal returns the defaults.
 */
#include "sound/cue/CueTrackRef.h"

namespace Corvelane {

constexpr std::int32_t largestCueTrackNumber = 9999;

CueTrackRef parseCueTrackRef(const std::string& utf8Path)
{
    CueTrackRef ref;
    const std::size_t bar = utf8Path.find('|');
    if (bar == std::string::npos || bar == 0 || bar + 1 == utf8Path.size())
        return ref;
    std::int32_t track = 0;
    for (std::size_t i = bar + 1; i < utf8Path.size(); ++i) {
        const char c = utf8Path[i];
        if (c < '0' || c > '9')
            return ref;
        track = track * 10 + (c - '0');
        // Checked after each digit, so track never exceeds 99999 and cannot overflow.
        if (track > largestCueTrackNumber)
            return ref;
    }
    ref.sheetPath = utf8Path.substr(0, bar);
    ref.track = track;
    ref.valid = true;
    return ref;
}

}  // namespace Corvelane
