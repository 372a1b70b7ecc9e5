/*
 * Holds the operations on a finished or growing track: ordering its cues, emptying it, supplying
 * the default style and dropping repeated cues. Sorting comes before the removal of duplicates,
 * which compares cues only inside runs of equal start. Duplicates are found by a hash first and
 * confirmed by full equality, so a hash collision cannot lose a cue.
 */
#include "media/subtitles/SubtitleTrack.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace CorvelaneVideo {

bool SubtitleCue::isBitmap() const
{
    // The product in 64 bits: two int32 sizes from a broken stream must not wrap to a small count.
    return width > 0 && height > 0
        && static_cast<std::uint64_t>(pixels.size())
            == static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

void SubtitleTrackData::sortCues()
{
    // Stable, so cues with the same start keep the order in which they were read.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; });
    // A cue still shown at time t starts no earlier than t - maxCueDuration. A cue whose end lies
    // before its start counts as 0.
    maxCueDuration = 0.0;
    for (const SubtitleCue& cue : cues)
        maxCueDuration = std::max(maxCueDuration, cue.end - cue.start);
}

void SubtitleTrackData::clear()
{
    styles.clear();
    cues.clear();
    playResX = 0;
    playResY = 0;
    maxCueDuration = 0.0;
}

SubtitleStyle defaultSubtitleStyle()
{
    SubtitleStyle style;
    style.name = "Default";
    style.fontName = "Segoe UI";
    style.fontSize = 48.0;
    style.primaryColour = 0xFFFFFFu;
    style.outlineColour = 0;
    // Alpha 0x80 in 0xAABBGGRR: black, about half transparent.
    style.backColour = 0x80000000u;
    style.outline = 2.0;
    style.shadow = 1.0;
    style.alignment = 2;
    style.marginL = 20;
    style.marginR = 20;
    style.marginV = 30;
    return style;
}

namespace {

// The seed is shifted as well as added, so the result depends on the order in which values are
// mixed in.
std::size_t mix(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// Uses only fields that operator== compares, so equal cues get equal hashes. The start is left out
// because the cues of a group share it.
std::size_t cueHash(const SubtitleCue& cue)
{
    std::size_t h = std::hash<double>{}(cue.end);
    h = mix(h, std::hash<std::string>{}(cue.text));
    h = mix(h, static_cast<std::size_t>(cue.styleIndex) * 2 + (cue.assStyled ? 1 : 0));
    // Both go through uint32 first: a negative y would otherwise be sign-extended over the half
    // that holds x.
    h = mix(h, (static_cast<std::size_t>(static_cast<std::uint32_t>(cue.x)) << 32)
                   ^ static_cast<std::uint32_t>(cue.y));
    h = mix(h, (static_cast<std::size_t>(static_cast<std::uint32_t>(cue.width)) << 32)
                   ^ static_cast<std::uint32_t>(cue.height));
    std::string_view bytes(reinterpret_cast<const char*>(cue.pixels.data()),
                           cue.pixels.size() * sizeof(std::uint32_t));
    return mix(h, std::hash<std::string_view>{}(bytes));
}

}  // namespace

// The first of several equal cues stays and the order is kept: A, B, A at one start become A, B.
// In an unsorted list, equal cues that are not neighbours by start would both remain.
void removeDuplicateCues(std::vector<SubtitleCue>& cues)
{
    std::vector<SubtitleCue> kept;
    kept.reserve(cues.size());
    // Hash of a kept cue -> its places in `kept`; only the current same-start group is held.
    std::unordered_multimap<std::size_t, std::size_t> group;
    std::size_t i = 0;
    while (i < cues.size()) {
        std::size_t groupEnd = i + 1;
        while (groupEnd < cues.size() && cues[groupEnd].start == cues[i].start)
            ++groupEnd;
        // A cue alone at its start has nothing to be compared with, so its text and pixels are not
        // hashed.
        if (groupEnd - i == 1) {
            kept.push_back(std::move(cues[i]));
            i = groupEnd;
            continue;
        }
        group.clear();
        for (; i < groupEnd; ++i) {
            std::size_t hash = cueHash(cues[i]);
            auto [first, last] = group.equal_range(hash);
            bool repeated = std::any_of(first, last,
                                        [&](const auto& entry) { return kept[entry.second] == cues[i]; });
            if (repeated)
                continue;
            // Taken before the push, kept.size() is the place the cue is about to get.
            group.emplace(hash, kept.size());
            kept.push_back(std::move(cues[i]));
        }
    }
    cues = std::move(kept);
}

}  // namespace CorvelaneVideo
