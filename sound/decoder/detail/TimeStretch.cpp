// The decoder's speed stage. Until the time stretcher is joined here the sound plays at its own
// speed whatever the setting: blocks pass through unchanged.
#include "sound/decoder/detail/Seams.h"

namespace Corvelane::detail {

void prepareSpeed(AudioFileDecoder::Impl& d)
{
    d.stretchActive = false;
}

void applySpeed(AudioFileDecoder::Impl&) {}

void resetSpeed(AudioFileDecoder::Impl& d)
{
    d.stretchActive = false;
}

}  // namespace Corvelane::detail
