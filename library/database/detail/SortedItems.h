// The rows of an item query in the order its sort code asks: gathered as they are read (a title's
// folded key is made while its row is at hand) and put in order in place, so no second list of
// them is made. Used by the thread that runs the query.
#pragma once

#include "library/database/LibraryItem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace CorvelaneVideo::detail {

class SortedItems {
public:
    explicit SortedItems(int sort) : sort(sort) {}

    // Whether add wants the rows' folded titles: to sort by them.
    bool wantsFoldedTitles() const { return sort == 0; }

    // One kept row; FOLDEDTITLE is read only when wantsFoldedTitles.
    void add(LibraryItem&& item, std::string_view foldedTitle);

    // The items in the sort's order (0 title, 1 added, 2 last played, 3 duration, 4 size), rows
    // with equal keys in the order they were added; any other code keeps that order.
    std::vector<LibraryItem> take();

private:
    struct TitleKey {
        // The key's first sixteen bytes as two big-endian numbers (zero-padded, so they order as
        // the bytes do): most comparisons end there.
        std::uint64_t high;
        std::uint64_t low;
        std::size_t begin;
        std::size_t size;
        std::uint32_t row;
    };

    std::vector<std::uint32_t> order();
    std::vector<std::uint32_t> orderByTitle();

    int sort;
    std::vector<LibraryItem> items;
    std::string foldedTitles;
    std::vector<TitleKey> titleKeys;
};

}  // namespace CorvelaneVideo::detail
