/*
 * Finds the files to play before and after the current one. A queue that holds the current file
 * decides alone, even when it yields no neighbour; otherwise the library's items are cut down to
 * the file's folder, sorted, and searched for it. Either side may come back empty.
 */
#include "window/main/Neighbours.h"

#include "window/main/NaturalOrder.h"

#include <algorithm>

namespace CorvelaneVideo {

namespace {

// The first entry of QUEUE from AT on in DIRECTION that exists on disk.
std::string queueNeighbour(const std::vector<std::string>& queue, long at, int direction,
                           const std::function<bool(const std::string&)>& exists)
{
    const long size = static_cast<long>(queue.size());
    // Stops at both ends without wrapping round. From index 1 of 4 going forward, a missing entry
    // 2 leads to entry 3. DIRECTION must not be 0, or a missing entry would be tested for ever.
    for (long i = at + direction; i >= 0 && i < size; i += direction) {
        const std::string& entry = queue[static_cast<std::size_t>(i)];
        if (exists(entry))
            return entry;
    }
    return {};
}

}  // namespace

Neighbours neighboursOf(const std::string& current, const std::vector<std::string>& queue,
                        const std::function<std::vector<LibraryItem>()>& libraryItems,
                        const std::function<bool(const std::string&)>& exists)
{
    if (!queue.empty()) {
        // When the file is queued twice, the first place counts.
        const auto found = std::find(queue.begin(), queue.end(), current);
        if (found != queue.end()) {
            const long at = found - queue.begin();
            return {queueNeighbour(queue, at, -1, exists), queueNeighbour(queue, at, +1, exists)};
        }
    }
    std::vector<LibraryItem> items = itemsOfFolder(libraryItems(), current);
    sortByNaturalPath(items.begin(), items.end());
    const auto found = std::find_if(items.begin(), items.end(), [&](const LibraryItem& item) { return item.path == current; });
    if (found == items.end())
        return {};
    Neighbours both;
    if (found != items.begin())
        both.previous = (found - 1)->path;
    if (found + 1 != items.end())
        both.next = (found + 1)->path;
    return both;
}

}  // namespace CorvelaneVideo
