// The smallest of the last WIDTH values pushed, with 1.0 standing in for those before the first:
// the limiter's gain hold. Plain value owned by one thread; sized once, never allocates after.
// Exact, so any order of taking minima gives the same result as a monotonic queue.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Corvelane {

// Van Herk / Gil-Werman: the stream is cut into chunks of WIDTH; a window is the tail of the
// previous chunk (its suffix minima, taken once per chunk) and the head of the current one (a
// running minimum). Two comparisons per value and no data-dependent branches: a monotonic
// queue's pops mispredict on noise.
class WindowMinimum {
public:
    // Values must be at most 1.0 and never NaN.
    void prepare(std::size_t width)
    {
        width_ = width < 1 ? 1 : width;
        chunk_.assign(width_ + 1, 1.0);
        reset();
    }

    void reset()
    {
        std::fill(chunk_.begin(), chunk_.end(), 1.0);
        position_ = 0;
        prefix_ = 1.0;
    }

    double push(double value)
    {
        // Slot position_ + 1 still holds the previous chunk's suffix minimum; slot position_ is
        // no longer needed and takes the new value for the next chunk's suffixes.
        const double fromPrevious = chunk_[position_ + 1];
        chunk_[position_] = value;
        prefix_ = value < prefix_ ? value : prefix_;
        const double minimum = fromPrevious < prefix_ ? fromPrevious : prefix_;
        if (++position_ == width_)
            closeChunk();
        return minimum;
    }

private:
    void closeChunk()
    {
        // chunk_[width_] stays 1.0: at the chunk's last position the window is the chunk itself.
        for (std::size_t i = width_; i-- > 0;)
            chunk_[i] = chunk_[i + 1] < chunk_[i] ? chunk_[i + 1] : chunk_[i];
        position_ = 0;
        prefix_ = 1.0;
    }

    std::size_t width_ = 1;
    std::vector<double> chunk_{1.0, 1.0};
    std::size_t position_ = 0;
    double prefix_ = 1.0;
};

}  // namespace Corvelane
