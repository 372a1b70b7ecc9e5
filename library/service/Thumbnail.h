// One thumbnail picture grabbed from a video: a software decoder in the background processing
// mode, a seek to the thumbnail time and the first picture there, fitted into the box. Runs to
// completion on the caller's thread (the scan thread); STOP (may be null) ends the waits early.
#pragma once

#include <QImage>

#include <atomic>
#include <chrono>
#include <filesystem>

namespace CorvelaneVideo {

// 10 % of a duration above 60 s, else 30 % of it (never below 0).
double thumbnailTargetTime(double duration);

// Only a regular file is opened (links followed); anything else gives false at once.
bool grabThumbnail(const std::filesystem::path& path, double duration, int width, int height, QImage& image,
                   const std::atomic<bool>* stop);

// How long a grab waits for its first picture at the target, and then from the start.
struct ThumbnailWaits {
    std::chrono::milliseconds atTarget{8000};
    std::chrono::milliseconds fromStart{4000};
};

namespace seam {
// Shorter waits for tests; the default values restore the real ones.
void setThumbnailWaits(ThumbnailWaits waits);
}  // namespace seam

}  // namespace CorvelaneVideo
