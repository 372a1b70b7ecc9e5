#include "sound/dsp/CrossCorrelator.h"

extern "C" {
#include <libavcodec/avfft.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <new>

namespace Corvelane {

namespace {

float* allocateFloats(std::size_t count)
{
    void* memory = av_malloc(count * sizeof(float));
    if (!memory)
        throw std::bad_alloc();
    return static_cast<float*>(memory);
}

}  // namespace

CrossCorrelator::~CrossCorrelator()
{
    release();
}

void CrossCorrelator::release()
{
    av_rdft_end(forward_);
    av_rdft_end(inverse_);
    av_free(reference_);
    av_free(sequence_);
    forward_ = inverse_ = nullptr;
    reference_ = sequence_ = nullptr;
    size_ = 0;
}

void CrossCorrelator::prepare(std::size_t maxLength)
{
    int bits = 4;  // the smallest transform FFmpeg offers
    while ((std::size_t{1} << bits) < maxLength)
        ++bits;
    if (size_ == (std::size_t{1} << bits))
        return;
    release();
    forward_ = av_rdft_init(bits, DFT_R2C);
    inverse_ = av_rdft_init(bits, IDFT_C2R);
    if (!forward_ || !inverse_) {
        release();
        throw std::bad_alloc();
    }
    size_ = std::size_t{1} << bits;
    reference_ = allocateFloats(size_);
    sequence_ = allocateFloats(size_);
}

void CrossCorrelator::correlate(const double* reference, std::size_t points,
                                const double* sequence, std::size_t count, double* out)
{
    const std::size_t length = count + points - 1;
    // Zero padding past both signals keeps the circular correlation free of wrap-around for
    // every offset asked for.
    std::fill(reference_, reference_ + size_, 0.0f);
    std::fill(sequence_, sequence_ + size_, 0.0f);
    std::copy(reference, reference + points, reference_);
    std::copy(sequence, sequence + length, sequence_);
    av_rdft_calc(forward_, reference_);
    av_rdft_calc(forward_, sequence_);

    // Packed spectra: [0] is the DC term, [1] the Nyquist term, then re/im pairs. The product
    // with the conjugated reference spectrum is the spectrum of the correlation.
    sequence_[0] *= reference_[0];
    sequence_[1] *= reference_[1];
    for (std::size_t k = 2; k < size_; k += 2) {
        const float ar = reference_[k], ai = reference_[k + 1];
        const float br = sequence_[k], bi = sequence_[k + 1];
        sequence_[k] = ar * br + ai * bi;
        sequence_[k + 1] = ar * bi - ai * br;
    }
    av_rdft_calc(inverse_, sequence_);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = sequence_[i];
}

}  // namespace Corvelane
