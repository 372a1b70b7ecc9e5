#include "window/main/SnapshotWriter.h"

#include "media/export/FrameToRgb.h"
#include "media/export/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace CorvelaneVideo {

namespace {

constexpr double kLongestSide = 16384.0;
constexpr double kMostPixels = 8192.0 * 8192.0;
// Sample aspects past these only ever come from broken files; the bound keeps the sums finite.
constexpr double kFewestSamples = 1e-9;
constexpr double kMostSamples = 1e9;

}  // namespace

QSize snapshotSize(const VideoFrame& frame)
{
    // VideoFrame::displaySize's arithmetic, kept in doubles until the bound is applied, so that an
    // absurd aspect can neither overflow nor reach the integer conversion.
    const double aspect = std::isfinite(frame.sampleAspect) && frame.sampleAspect > 0.0
                              ? std::clamp(frame.sampleAspect, kFewestSamples, kMostSamples)
                              : 1.0;
    double w = std::max(frame.width, 1) * aspect;
    double h = std::max(frame.height, 1);
    if ((frame.rotation / 90) % 2 != 0)
        std::swap(w, h);
    const double scale = std::min({1.0, kLongestSide / w, kLongestSide / h, std::sqrt(kMostPixels / (w * h))});
    return {static_cast<int>(std::max(1L, std::lround(w * scale))), static_cast<int>(std::max(1L, std::lround(h * scale)))};
}

bool writeSnapshot(const VideoFrame& frame, const QString& path)
{
    const QSize size = snapshotSize(frame);
    try {
        std::vector<std::uint8_t> pixels;
        return frameToRgb(frame, size.width(), size.height(), pixels) &&
               writePng(path.toStdU16String(), size.width(), size.height(), pixels.data());
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

}  // namespace CorvelaneVideo
