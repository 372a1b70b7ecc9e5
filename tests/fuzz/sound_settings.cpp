// The "audio/sound" settings text: whatever the stored text holds, parsing gives values inside
// their ranges, and once written and read again the text form stands.
#include "playback/settings/SoundSettings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace CorvelaneVideo;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool within(double v, double lo, double hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SoundSettings s = parseSoundSettings(text);
    require(s.mode <= 2);
    require(within(s.cfAmount, 0, 1) && s.cfMode >= 0 && s.cfMode <= 2);
    for (double gain : s.eqGains)
        require(within(gain, -12, 12));
    require(s.compPreset >= 0 && s.compPreset <= 6 && within(s.boost, 0, 18));
    require(std::isfinite(makeEqState(s).preGainDb));
    const std::string settled = soundSettingsToText(parseSoundSettings(soundSettingsToText(s)));
    require(soundSettingsToText(parseSoundSettings(settled)) == settled);
    return 0;
}
