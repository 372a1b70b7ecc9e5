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

    // Replaces each of COUNT values, in order, by the minimum of its window.
    void push(double* values, std::size_t count)
    {
        double* chunk = chunk_.data();
        std::size_t position = position_;
        double prefix = prefix_;
        for (std::size_t i = 0; i < count; ++i) {
            // Slot position + 1 still holds the previous chunk's suffix minimum; slot position
            // is no longer needed and takes the new value for the next chunk's suffixes.
            const double value = values[i];
            const double fromPrevious = chunk[position + 1];
            chunk[position] = value;
            prefix = value < prefix ? value : prefix;
            values[i] = fromPrevious < prefix ? fromPrevious : prefix;
            if (++position == width_) {
                closeChunk();
                position = 0;
                prefix = 1.0;
            }
        }
        position_ = position;
        prefix_ = prefix;
    }

private:
    void closeChunk()
    {
        // chunk_[width_] stays 1.0: at the chunk's last position the window is the chunk itself.
        for (std::size_t i = width_; i-- > 0;)
            chunk_[i] = chunk_[i + 1] < chunk_[i] ? chunk_[i + 1] : chunk_[i];
    }

    std::size_t width_ = 1;
    std::vector<double> chunk_{1.0, 1.0};
    std::size_t position_ = 0;
    double prefix_ = 1.0;
};

}  // namespace Corvelane
