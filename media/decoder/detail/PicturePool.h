// The pictures a video decoder has handed out and their last holder has let go, kept for its next
// pictures: a new picture's planes would be zeroed only to be overwritten. The decode thread
// takes; whichever thread drops a picture's last reference gives it back; one mutex guards the
// shelf. A picture that outlives its pool is simply freed.
#pragma once

#include "media/picture/VideoFrame.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace CorvelaneVideo {

class PicturePool : public std::enable_shared_from_this<PicturePool> {
public:
    static constexpr std::size_t kept = 2;

    PicturePool();

    // A picture with every field at its default. KEEP_PLANES: its planes keep their bytes (the
    // caller overwrites every one of them); otherwise they are empty, as in a new picture.
    std::shared_ptr<VideoFrame> take(bool keepPlanes);

private:
    void giveBack(VideoFrame* picture) noexcept;

    std::mutex mutex_;
    std::vector<std::unique_ptr<VideoFrame>> shelf_;  // at most `kept`, room reserved up front
};

}  // namespace CorvelaneVideo
