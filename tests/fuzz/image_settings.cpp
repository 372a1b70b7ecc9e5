// The "video/image" settings text: whatever the stored text holds, parsing gives values inside
// their ranges, and once written and read again the text form stands (an aspect of 5.9999999999
// is written as "6", which reads as "as in the file", so the first round may still move).
#include "render/settings/ImageSettings.h"
#include "tests/fuzz/FuzzChecks.h"

#include <cstdint>
#include <string>

using namespace CorvelaneVideo;
using namespace CorvelaneFuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ImageSettings s = parseImageSettings(text);
    require(within(s.brightness, -1, 1) && within(s.contrast, 0.5, 1.5) && within(s.saturation, 0, 2));
    require(within(s.gamma, 0.5, 2) && within(s.temperature, -1, 1) && within(s.sharpness, 0, 1));
    require(s.aspect == 0 || (s.aspect > 0.2 && s.aspect < 6));
    require(s.scale >= 0 && s.scale <= 3);
    require(s.rotation == 0 || s.rotation == 90 || s.rotation == 180 || s.rotation == 270);
    require(within(s.cropLeft, 0, 0.4) && within(s.cropTop, 0, 0.4) && within(s.cropRight, 0, 0.4) &&
            within(s.cropBottom, 0, 0.4));
    require(s.preset >= 0 && s.preset <= 4);
    requireTextSettles(s, parseImageSettings, imageSettingsToText);
    return 0;
}
