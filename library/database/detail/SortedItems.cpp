#include "library/database/detail/SortedItems.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace CorvelaneVideo::detail {

namespace {

// Sixteen bytes of KEY from its start (zero-padded) as two big-endian numbers.
std::pair<std::uint64_t, std::uint64_t> prefixOf(std::string_view key)
{
    unsigned char bytes[16] = {};
    std::memcpy(bytes, key.data(), std::min(key.size(), sizeof bytes));
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (int i = 0; i < 8; ++i) {
        high = (high << 8) | bytes[i];
        low = (low << 8) | bytes[i + 8];
    }
    return {high, low};
}

template <typename Key>
void orderNewestFirst(std::vector<std::uint32_t>& order, const Key& key)
{
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) > key(b); });
}

// Moves every item to its place along the cycles of ORDER (ORDER[i] is the row that goes to i),
// in place: a second list of the items would be as large as the first, its pages all fresh.
void placeInOrder(std::vector<LibraryItem>& items, std::vector<std::uint32_t>& order)
{
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        LibraryItem held = std::move(items[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            items[at] = std::move(items[from]);
            order[at] = static_cast<std::uint32_t>(at);
            at = from;
        }
        items[at] = std::move(held);
        order[at] = static_cast<std::uint32_t>(at);
    }
}

}  // namespace

void SortedItems::add(LibraryItem&& item, std::string_view foldedTitle)
{
    if (wantsFoldedTitles()) {
        const auto [high, low] = prefixOf(foldedTitle);
        titleKeys.push_back({high, low, foldedTitles.size(), foldedTitle.size(), static_cast<std::uint32_t>(items.size())});
        foldedTitles.append(foldedTitle);
    }
    items.push_back(std::move(item));
}

// Unsigned byte order, a prefix first, rows of equal keys in their order: the stable sort of the
// folded titles.
std::vector<std::uint32_t> SortedItems::orderByTitle()
{
    const std::string_view all(foldedTitles);
    std::sort(titleKeys.begin(), titleKeys.end(), [&](const TitleKey& a, const TitleKey& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        const int order = all.substr(a.begin, a.size).compare(all.substr(b.begin, b.size));
        return order != 0 ? order < 0 : a.row < b.row;
    });
    std::vector<std::uint32_t> order;
    order.reserve(titleKeys.size());
    for (const TitleKey& key : titleKeys)
        order.push_back(key.row);
    return order;
}

std::vector<std::uint32_t> SortedItems::order()
{
    if (sort == 0)
        return orderByTitle();
    std::vector<std::uint32_t> order(items.size());
    for (std::uint32_t row = 0; row < order.size(); ++row)
        order[row] = row;
    const auto item = [&](std::uint32_t row) -> const LibraryItem& { return items[row]; };
    if (sort == 1)
        orderNewestFirst(order, [&](std::uint32_t row) { return item(row).added; });
    else if (sort == 2)
        orderNewestFirst(order, [&](std::uint32_t row) { return item(row).last_played; });
    else if (sort == 3)
        orderNewestFirst(order, [&](std::uint32_t row) { return item(row).duration; });
    else
        orderNewestFirst(order, [&](std::uint32_t row) { return item(row).size; });
    return order;
}

std::vector<LibraryItem> SortedItems::take()
{
    if (sort >= 0 && sort <= 4) {
        std::vector<std::uint32_t> places = order();
        placeInOrder(items, places);
    }
    return std::move(items);
}

}  // namespace CorvelaneVideo::detail
