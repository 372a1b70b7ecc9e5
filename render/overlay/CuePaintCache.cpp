/*
 * Keeps painted cues in a list ordered by last use, with a running byte count. A hit moves its
 * entry to the front; storing drops entries from the back until the new one fits.
 */
#include "render/overlay/CuePaintCache.h"

#include <utility>

namespace CorvelaneVideo {

namespace {

// A few cues on screen at once and the ones just before; two full 1080p images' worth of pixels.
constexpr std::size_t maxEntries = 16;
constexpr std::size_t maxBytes = std::size_t(2) * 1920 * 1080 * 4;

}  // namespace

std::size_t CuePaintCache::bytesOf(const CuePaint& paint)
{
    return paint.pixels.size() * sizeof(std::uint32_t);
}

bool CuePaintCache::fits(const QRect& rect)
{
    return static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height()) * sizeof(std::uint32_t)
        <= maxBytes;
}

const CuePaint* CuePaintCache::find(const CuePaintKey& key)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            // Splicing relinks the node without copying it, so the returned pointer holds until a
            // later store drops that entry.
            entries_.splice(entries_.begin(), entries_, it);
            return &entries_.front().paint;
        }
    }
    return nullptr;
}

void CuePaintCache::store(CuePaintKey key, CuePaint paint)
{
    const std::size_t bytes = bytesOf(paint);
    if (bytes > maxBytes)
        return;
    // With 16 entries one goes, leaving room for the new one. An emptied list always has room, as
    // larger paints were turned away above.
    while (!entries_.empty() && (entries_.size() >= maxEntries || bytes_ + bytes > maxBytes)) {
        bytes_ -= bytesOf(entries_.back().paint);
        entries_.pop_back();
    }
    bytes_ += bytes;
    entries_.push_front(Entry{std::move(key), std::move(paint)});
}

}  // namespace CorvelaneVideo
