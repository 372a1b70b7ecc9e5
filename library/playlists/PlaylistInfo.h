// One playlist as the database lists it: a plain copyable value.
#pragma once

#include <cstdint>
#include <string>

namespace CorvelaneVideo {

struct PlaylistInfo {
    std::int64_t id = 0;
    std::string name;  // UTF-8; a NULL name reads as empty
    std::int32_t count = 0;  // entries
    std::int64_t created = 0;  // Unix seconds
};

}  // namespace CorvelaneVideo
