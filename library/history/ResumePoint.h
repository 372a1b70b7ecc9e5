// Where a file that opens resumes and which streams it had chosen: a plain value.
#pragma once

#include <cstdint>

namespace CorvelaneVideo {

struct ResumePoint {
    double resume = 0.0;  // seconds; 0 = from the beginning
    std::int32_t audioStream = -1;    // -1 = the default stream
    std::int32_t subtitleTrack = -2;  // -2 = automatic choice
};

}  // namespace CorvelaneVideo
