#include "library/service/Thumbnail.h"

#include "media/decoder/VideoDecoder.h"
#include "media/export/FrameToRgb.h"

#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace CorvelaneVideo {

namespace {

constexpr std::chrono::milliseconds pollInterval{3};
constexpr double seekThreshold = 0.5;

std::mutex waitsMutex;
ThumbnailWaits currentWaits;

ThumbnailWaits waits()
{
    std::lock_guard lock(waitsMutex);
    return currentWaits;
}

bool stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

// True as soon as a picture is queued; false at the decoder's end, a stop or the deadline.
bool waitForFrame(VideoDecoder& decoder, std::chrono::milliseconds limit, const std::atomic<bool>* stop)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (stopped(stop))
            return false;
        if (decoder.frontFrame())
            return true;
        if (decoder.atEnd())
            return false;
        std::this_thread::sleep_for(pollInterval);
    }
    return !stopped(stop) && decoder.frontFrame();
}

// Opening a FIFO blocks until a writer comes, and neither the stop flag nor FFmpeg's interrupt
// callback can end that open: an item whose file became a FIFO or a device would hold the scan
// thread, and the close that joins it, for ever. Its type is read without opening it (links
// followed, as the scan follows them).
bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool hasPicture(const VideoFrame& frame)
{
    return frame.width > 0 && frame.height > 0 && !frame.luma.empty() && !frame.chroma.empty();
}

bool toImage(const VideoFrame& frame, int width, int height, QImage& image)
{
    std::vector<std::uint8_t> pixels;
    if (!hasPicture(frame) || !frameToRgb(frame, width, height, pixels))
        return false;
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return false;
    // B, G, R, A bytes are Format_RGB32's own memory order on this little-endian machine.
    for (int row = 0; row < height; ++row)
        std::memcpy(picture.scanLine(row), pixels.data() + static_cast<std::size_t>(row) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    image = std::move(picture);
    return true;
}

}  // namespace

namespace seam {
void setThumbnailWaits(ThumbnailWaits newWaits)
{
    std::lock_guard lock(waitsMutex);
    currentWaits = newWaits;
}
}  // namespace seam

double thumbnailTargetTime(double duration)
{
    const double target = duration > 60.0 ? duration * 0.10 : duration * 0.30;
    return target < 0.0 ? 0.0 : target;
}

bool grabThumbnail(const std::filesystem::path& path, double duration, int width, int height, QImage& image,
                   const std::atomic<bool>* stop)
{
    if (width < 1 || height < 1 || !isRegularFile(path))
        return false;
    VideoDecoder decoder;
    decoder.setHardwareMode(0);
    // The scan thread may have been started from a real-time thread; its decoder must not be.
    decoder.setBackgroundMode(true);
    std::string error;
    if (!decoder.open(path, error))
        return false;
    decoder.start();
    const ThumbnailWaits limits = waits();
    const double target = thumbnailTargetTime(duration);
    const bool sought = target > seekThreshold;
    if (sought)
        decoder.seek(target);
    bool found = waitForFrame(decoder, limits.atTarget, stop);
    if (!found && sought && !stopped(stop)) {
        decoder.seek(0.0);
        found = waitForFrame(decoder, limits.fromStart, stop);
    }
    if (!found)
        return false;
    const std::shared_ptr<VideoFrame> frame = decoder.frontFrame();
    return frame && toImage(*frame, width, height, image);
}

}  // namespace CorvelaneVideo
