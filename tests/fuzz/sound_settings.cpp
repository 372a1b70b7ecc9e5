// The "audio/sound" settings text: whatever the stored text holds, parsing gives values inside
// their ranges, and once written and read again the text form stands.
#include "playback/settings/SoundSettings.h"
#include "tests/fuzz/FuzzChecks.h"

#include <cmath>
#include <cstdint>
#include <string>

using namespace CorvelaneVideo;
using namespace CorvelaneFuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SoundSettings s = parseSoundSettings(text);
    require(static_cast<unsigned>(s.mode) <= 2);
    require(within(s.cfAmount, 0, 1) && s.cfMode >= 0 && s.cfMode <= 2);
    for (double gain : s.eqGains)
        require(within(gain, -12, 12));
    require(s.compPreset >= 0 && s.compPreset <= 6 && within(s.boost, 0, 18));
    require(std::isfinite(makeEqState(s).preGainDb));
    requireTextSettles(s, parseSoundSettings, soundSettingsToText);
    return 0;
}
