// The decoder's speed stage: decoded PCM goes through the decoder's TimeStretcher whenever the
// speed is not 1; DSD plays at speed 1 and passthrough never reaches here.
#include "sound/decoder/detail/Seams.h"

namespace Corvelane::detail {

namespace {

// The stretcher's output becomes the block to hand out, read from its start.
void deliverStretched(AudioFileDecoder::Impl& d)
{
    d.output.clear();
    d.output.append(reinterpret_cast<const std::uint8_t*>(d.stretched.data()),
                    d.stretched.size() * sizeof(double));
}

}  // namespace

void prepareSpeed(AudioFileDecoder::Impl& d)
{
    d.stretcher.prepare(static_cast<double>(d.sourceRate), d.format.channels);
    d.stretchActive = false;
}

void applySpeed(AudioFileDecoder::Impl& d)
{
    const double speed = d.speed.load(std::memory_order_relaxed);
    if (!d.isDsd && d.format.blockAlign != 0 && !TimeStretcher::passesThrough(speed)) {
        d.stretchActive = true;
        d.stretcher.setSpeed(speed);
        d.stretched.clear();
        d.stretcher.process(d.output.samples(), d.output.size() / d.format.blockAlign, d.stretched);
        deliverStretched(d);
        return;
    }
    resetSpeed(d);
}

void resetSpeed(AudioFileDecoder::Impl& d)
{
    if (d.stretchActive)
        d.stretcher.reset();
    d.stretchActive = false;
}

bool finishSpeed(AudioFileDecoder::Impl& d)
{
    if (!d.stretchActive)
        return false;
    d.stretchActive = false;
    d.stretched.clear();
    d.stretcher.finish(d.stretched);
    deliverStretched(d);
    return !d.stretched.empty();
}

}  // namespace Corvelane::detail
