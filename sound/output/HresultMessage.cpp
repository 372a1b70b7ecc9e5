/*
 * Turns a failed audio call's HRESULT into a sentence for the user. Codes in the table give their
 * fixed text and drop the context; other codes give a generic sentence ending in the hexadecimal
 * code. A separate table maps channel counts to speaker masks.
 */
#include "sound/output/HresultMessage.h"

#include "sound/records/DeviceInUse.h"

#include <cstdio>
#include <iterator>

namespace Corvelane {

namespace {

constexpr char deviceInUseText[] = "The audio device is in use by another program in exclusive mode.";
// Stops the build if the text is reworded so that saysDeviceInUse no longer recognises it.
static_assert(saysDeviceInUse(deviceInUseText));

struct KnownCode {
    std::uint32_t code;
    const char* text;
};

constexpr KnownCode knownCodes[] = {
    {0x80070005u, "Windows denied access to the audio device."},
    {0x80070490u, "The audio device is no longer available (it was unplugged, disabled or reset)."},
    {0x88890004u, "The audio device is no longer available (it was unplugged, disabled or reset)."},
    {0x88890008u, "The audio device does not accept this audio format in WASAPI Shared mode."},
    {0x8889000Au, deviceInUseText},
};

}  // namespace

std::string hresultHex(std::int32_t hr)
{
    char text[16];
    // The cast makes a negative HRESULT print as its bit pattern: -2147024891 becomes 0x80070005.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string hresultMessage(const char* context, std::int32_t hr)
{
    for (const KnownCode& known : knownCodes)
        if (known.code == static_cast<std::uint32_t>(hr))
            return known.text;
    std::string text;
    if (context && *context) {
        text = context;
        text += ' ';
    }
    return text + "The audio device could not be started (error " + hresultHex(hr) + ").";
}

std::uint32_t defaultChannelMask(std::uint16_t channels)
{
    // Differs from standardChannelMask at eight channels, where that gives 0x63F; counts above 8
    // give 0.
    static constexpr std::uint32_t masks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0xFF};
    return channels < std::size(masks) ? masks[channels] : 0;
}

}  // namespace Corvelane
