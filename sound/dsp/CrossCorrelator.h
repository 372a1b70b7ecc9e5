// Sliding dot products of a short reference against a longer sequence, all at once through real
// FFTs (single precision, as a similarity measure needs no more). Owned and used by one thread;
// prepare allocates, correlate does not.
#pragma once

#include <cstddef>

struct RDFTContext;

namespace Corvelane {

class CrossCorrelator {
public:
    CrossCorrelator() = default;
    ~CrossCorrelator();
    CrossCorrelator(const CrossCorrelator&) = delete;
    CrossCorrelator& operator=(const CrossCorrelator&) = delete;

    // Room for sequences of up to MAXLENGTH samples.
    void prepare(std::size_t maxLength);

    // out[i] = s * sum over j < POINTS of reference[j] * sequence[i + j] for i < COUNT, with one
    // positive factor s for all i; SEQUENCE holds COUNT + POINTS - 1 samples.
    void correlate(const double* reference, std::size_t points, const double* sequence,
                   std::size_t count, double* out);

private:
    void release();

    std::size_t size_ = 0;
    RDFTContext* forward_ = nullptr;
    RDFTContext* inverse_ = nullptr;
    float* reference_ = nullptr;
    float* sequence_ = nullptr;
};

}  // namespace Corvelane
