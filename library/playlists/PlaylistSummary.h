// What a playlist's card shows of the library's items among its entries: a plain value.
#pragma once

#include <optional>
#include <string>

namespace CorvelaneVideo {

struct PlaylistSummary {
    double duration = 0.0;    // the durations of the entries in the library, summed in playlist order
    std::optional<std::string> pictureItem;  // the path of the first such entry whose item has a thumbnail
};

}  // namespace CorvelaneVideo
