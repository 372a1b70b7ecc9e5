// The presenter's HLSL program, compiled at device creation: the picture quad (vs), the picture
// stage (ps: Y'CbCr to RGB, HDR tone mapping or PQ scan-out, adjustments) and the overlay stage
// (psOverlay). Constant text; any thread.
#pragma once

#include <string_view>

namespace CorvelaneVideo {

extern const std::string_view presenterShaderSource;

}  // namespace CorvelaneVideo
