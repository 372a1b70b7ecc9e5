#include "media/decoder/detail/PicturePool.h"

#include <utility>

namespace CorvelaneVideo {

PicturePool::PicturePool()
{
    shelf_.reserve(kept);
}

std::shared_ptr<VideoFrame> PicturePool::take(bool keepPlanes)
{
    std::unique_ptr<VideoFrame> picture;
    {
        std::lock_guard lock(mutex_);
        if (!shelf_.empty()) {
            picture = std::move(shelf_.back());
            shelf_.pop_back();
        }
    }
    if (!picture) {
        picture = std::make_unique<VideoFrame>();
    } else {
        std::vector<std::uint8_t> luma = std::move(picture->luma);
        std::vector<std::uint8_t> chroma = std::move(picture->chroma);
        if (!keepPlanes) {
            luma.clear();
            chroma.clear();
        }
        *picture = VideoFrame();
        picture->luma = std::move(luma);
        picture->chroma = std::move(chroma);
    }
    // Should the shared pointer fail to allocate, it hands the picture to the deleter itself.
    const std::weak_ptr<PicturePool> pool = weak_from_this();
    return std::shared_ptr<VideoFrame>(picture.release(), [pool](VideoFrame* p) {
        if (const std::shared_ptr<PicturePool> owner = pool.lock())
            owner->giveBack(p);
        else
            delete p;
    });
}

void PicturePool::giveBack(VideoFrame* picture) noexcept
{
    std::unique_ptr<VideoFrame> owned(picture);  // freed after the lock when the shelf is full
    std::lock_guard lock(mutex_);
    if (shelf_.size() < kept)
        shelf_.push_back(std::move(owned));  // never allocates: the room is reserved
}

}  // namespace CorvelaneVideo
