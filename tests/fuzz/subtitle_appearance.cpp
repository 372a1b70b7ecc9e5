// The "video/subtitleLook" text: whatever the stored text holds, parsing gives values inside their
// ranges, and once written and read again the text form stands (nine significant digits may
// move a number on the first round).
#include "render/settings/SubtitleAppearance.h"
#include "tests/fuzz/FuzzChecks.h"

#include <cstdint>
#include <string>

using namespace CorvelaneVideo;
using namespace CorvelaneFuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SubtitleAppearance a = parseSubtitleAppearance(text);
    require(within(a.size, 0.5, 2.5) && within(a.lift, -0.2, 0.4));
    require(a.colour <= 0xFFFFFFu && a.background >= 0 && a.background <= 100);
    requireTextSettles(a, parseSubtitleAppearance, subtitleAppearanceToText);
    return 0;
}
