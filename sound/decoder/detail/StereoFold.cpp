// The stereo fold. FFmpeg's decoders and libswresample refuse streams of more channels than the
// engine's format can describe long before the fold would apply, so until it is joined here the
// fold has nothing to build and blocks pass through unchanged.
#include "sound/decoder/detail/Seams.h"

namespace Corvelane::detail {

void buildStereoFold(AudioFileDecoder::Impl& d)
{
    d.foldLeft.clear();
    d.foldRight.clear();
}

void foldToStereo(AudioFileDecoder::Impl&) {}

}  // namespace Corvelane::detail
