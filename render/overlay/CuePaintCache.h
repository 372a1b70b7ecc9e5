// The pixels one text cue painted onto transparency, kept so that a later painting of the same
// cue in the same setting lays them down again instead of laying out, stroking and filling.
// Owned by the thread that paints (renderSubtitleOverlay keeps one per thread): no locks. Bounded
// in entries and bytes; the least recently used entry goes first.
#pragma once

#include "media/subtitles/SubtitleTrack.h"
#include "render/overlay/SubtitleOverlay.h"
#include "render/settings/SubtitleAppearance.h"

#include <QRect>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace CorvelaneVideo {

// Everything a text cue's painting depends on.
struct CuePaintKey {
    std::string text;
    bool assStyled = false;
    SubtitleStyle style;
    SubtitleAppearance appearance;
    PixelRect area;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    double sx = 0.0;
    double sy = 0.0;
    double bottomStack = 0.0;  // the stacks as the cue found them
    double topStack = 0.0;
    double bottomLimit = 0.0;  // the lowest bottom a bottom cue may have, area coordinates

    bool operator==(const CuePaintKey&) const = default;
};

// What the cue's painting left.
struct CuePaint {
    bool drew = false;
    double bottomStack = 0.0;  // the stacks after the cue
    double topStack = 0.0;
    QRect rect;                          // the image pixels it may have changed
    std::vector<std::uint32_t> pixels;   // rect's pixels painted onto transparency, row by row
};

class CuePaintCache {
public:
    // The entry of KEY, now the most recently used; null when there is none.
    const CuePaint* find(const CuePaintKey& key);
    // Keeps PAINT for KEY unless it alone is larger than the whole budget.
    void store(CuePaintKey key, CuePaint paint);
    // Whether the pixels of RECT fit the budget at all.
    static bool fits(const QRect& rect);

private:
    struct Entry {
        CuePaintKey key;
        CuePaint paint;
    };

    static std::size_t bytesOf(const CuePaint& paint);

    std::list<Entry> entries_;  // most recently used first
    std::size_t bytes_ = 0;
};

}  // namespace CorvelaneVideo
