// The stereo fold of the decoder's blocks (decoded PCM or converted DSD) for streams with more
// channels than the engine's format can describe.
#include "sound/decoder/detail/Seams.h"
#include "sound/fold/StereoFold.h"

namespace Corvelane::detail {

void buildStereoFold(AudioFileDecoder::Impl& d)
{
    Corvelane::buildStereoFold(d.channels, d.foldLeft, d.foldRight);
}

void foldToStereo(AudioFileDecoder::Impl& d)
{
    const std::uint64_t frameBytes = std::uint64_t{8} * d.channels;
    const std::uint64_t frames = d.output.size() / frameBytes;
    Corvelane::foldToStereo(d.output.samples(), frames, d.foldLeft, d.foldRight);
    d.output.setSize(frames * 2 * sizeof(double));
    d.output.rewindReading();
}

}  // namespace Corvelane::detail
