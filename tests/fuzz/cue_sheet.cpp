// Outside text through the CUE sheet reader: the byte decoding, the parser and the track
// reference syntax. Invariants: every kept track has a time of at least 0 and a normal file
// path, track sources stay inside the sheet's tracks, and a reference that parses names a track
// of 0 to 9999 with text on both sides of its bar.
#include "sound/cue/CueSheet.h"
#include "sound/cue/CueText.h"
#include "sound/cue/CueTrackRef.h"

#include <cstdlib>
#include <string>

using namespace Corvelane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const CueSheet sheet = CueSheet::parse(decodeCueText(bytes), "/music/album");
    for (std::size_t i = 0; i <= sheet.tracks.size(); ++i) {
        const CueTrackSource source = sheet.trackSource(i);
        if (i == sheet.tracks.size()) {
            if (!source.file.empty() || source.start != 0 || source.end != -1)
                std::abort();
            break;
        }
        const CueTrack& track = sheet.tracks[i];
        if (track.index01 < 0 || track.number < 0 || source.start != track.index01)
            std::abort();
        if (source.end != -1 && source.end <= source.start)
            std::abort();
        if (!track.file.empty() && track.file != track.file.lexically_normal())
            std::abort();
    }

    const CueTrackRef ref = parseCueTrackRef(bytes);
    if (ref.valid) {
        if (ref.track < 0 || ref.track > 9999 || ref.sheetPath.empty())
            std::abort();
        if (bytes.compare(0, ref.sheetPath.size(), ref.sheetPath) != 0 || bytes[ref.sheetPath.size()] != '|')
            std::abort();
    }
    return 0;
}
