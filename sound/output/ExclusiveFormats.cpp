/*
 * Builds the ordered list of formats to try on a device for one source and converts an entry to
 * its Windows header or to text. The list is the product of channel choices, sample layouts and
 * speaker masks, in that nesting, so a change of channel count is the last resort and a change of
 * mask the first. The sample rate is the source's own throughout. A source without a rate or
 * channels gives an empty list.
 */
#include "sound/output/ExclusiveFormats.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace Corvelane {

namespace {

// Zero valid bits count as 16, so that the choice of layouts has a width to compare.
std::uint16_t sourceBits(const SourceFormat& request)
{
    return request.validBits == 0 ? 16 : request.validBits;
}

// A plain header can carry this layout: 32-bit floats, or integers that fill their container.
bool fitsPlainHeader(const SampleLayout& layout)
{
    return layout.isFloat ? layout.containerBits == 32 : layout.containerBits == layout.validBits;
}

void addOnce(std::vector<ExclusiveCandidate>& list, const ExclusiveCandidate& candidate)
{
    if (std::find(list.begin(), list.end(), candidate) == list.end())
        list.push_back(candidate);
}

}  // namespace

// Exact layouts come first and requantised ones after them. A 24-bit integer source gives 24, 24
// in 32, 32 and 32-bit float, all exact; a 32-bit one gives 32, then the inexact 24 in 32, 24 and
// float.
std::vector<SampleLayout> sampleLayoutsFor(const SourceFormat& request)
{
    const std::uint16_t b = sourceBits(request);
    std::vector<SampleLayout> layouts;
    if (request.isFloat) {
        if (b >= 64) {
            layouts.push_back({64, 64, true, true});
            layouts.push_back({32, 32, true, false});
        } else {
            layouts.push_back({32, 32, true, true});
        }
        layouts.push_back({32, 32, false, false});
        layouts.push_back({32, 24, false, false});
        layouts.push_back({24, 24, false, false});
        return layouts;
    }
    static constexpr SampleLayout integerLayouts[] = {
        {16, 16, false, true}, {24, 24, false, true}, {32, 24, false, true}, {32, 32, false, true}};
    for (const SampleLayout& layout : integerLayouts)
        if (layout.validBits >= b)
            layouts.push_back(layout);
    // A 32-bit float has a 24-bit significand, so it holds integers of up to 24 bits unchanged and
    // has to round wider ones.
    if (b <= 24) {
        layouts.push_back({32, 32, true, true});
    } else {
        layouts.push_back({32, 24, false, false});
        layouts.push_back({24, 24, false, false});
        layouts.push_back({32, 32, true, false});
    }
    return layouts;
}

std::uint32_t standardChannelMask(std::uint16_t channels)
{
    // Indexed by channel count; zero channels and counts above 8 give 0, which channelMasksFor
    // takes as no standard mask.
    static constexpr std::uint32_t masks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
    return channels < std::size(masks) ? masks[channels] : 0;
}

// Masks in the order to try them, without duplicates: six channels with a request mask of 0x60F
// give 0x60F, 0x3F, 0.
std::vector<std::uint32_t> channelMasksFor(std::uint16_t channels, std::uint32_t requestMask)
{
    std::vector<std::uint32_t> masks;
    auto add = [&masks](std::uint32_t mask) {
        if (std::find(masks.begin(), masks.end(), mask) == masks.end())
            masks.push_back(mask);
    };
    // A mask needs one bit per channel; one with another bit count is passed over in favour of the
    // standard mask.
    if (requestMask != 0 && std::popcount(requestMask) == channels)
        add(requestMask);
    if (std::uint32_t standard = standardChannelMask(channels))
        add(standard);
    if (channels == 4)
        add(0x603);
    if (channels == 6)
        add(0x60F);
    if (channels == 8)
        add(0xFF);
    // Zero comes last, and it keeps the list from being empty for channel counts that have no
    // standard mask.
    add(0);
    return masks;
}

std::vector<ExclusiveCandidate> exclusiveCandidates(const SourceFormat& request)
{
    std::vector<ExclusiveCandidate> list;
    if (request.sampleRate == 0 || request.channels == 0)
        return list;
    const std::vector<SampleLayout> layouts = sampleLayoutsFor(request);
    std::vector<ChannelChoice> choices = {{request.channels, request.channelMask, false}};
    // Mono and multichannel sources also get stereo, tried after every layout in their own channel
    // count. Its mask is 0 because the source's mask does not describe the mix.
    if (request.channels == 1 || request.channels > 2)
        choices.push_back({2, 0, true});
    for (const ChannelChoice& choice : choices)
        for (const SampleLayout& layout : layouts)
            for (std::uint32_t mask : channelMasksFor(choice.channels, choice.channelMask)) {
                ExclusiveCandidate candidate{request.sampleRate, choice.channels, layout.containerBits,
                                             layout.validBits, layout.isFloat, mask, true,
                                             layout.exact, choice.channelsMixed};
                list.push_back(candidate);
                // A plain header has no field for a mask, so it is offered only where the mask is
                // absent or the standard one.
                if (choice.channels <= 2 && fitsPlainHeader(layout) &&
                    (mask == 0 || mask == standardChannelMask(choice.channels))) {
                    candidate.channelMask = 0;
                    candidate.extensible = false;
                    // Stereo comes here with mask 0x3 and again with 0. With the mask cleared both
                    // plain candidates compare equal, so the second is dropped.
                    addOnce(list, candidate);
                }
            }
    return list;
}

win::WAVEFORMATEXTENSIBLE toWaveFormat(const ExclusiveCandidate& candidate)
{
    win::WAVEFORMATEXTENSIBLE format{};
    format.Format.nChannels = candidate.channels;
    format.Format.nSamplesPerSec = candidate.sampleRate;
    format.Format.wBitsPerSample = candidate.containerBits;
    // 24-bit stereo gives 2 * 24 / 8 = 6 bytes per frame, and at 48000 Hz 288000 bytes per second.
    format.Format.nBlockAlign = static_cast<win::WORD>(candidate.channels * candidate.containerBits / 8);
    format.Format.nAvgBytesPerSec = candidate.sampleRate * format.Format.nBlockAlign;
    if (candidate.extensible) {
        format.Format.wFormatTag = win::WAVE_FORMAT_EXTENSIBLE;
        format.Format.cbSize = win::WAVEFORMATEXTENSIBLE_EXTRA;
        format.Samples.wValidBitsPerSample = candidate.validBits;
        format.dwChannelMask = candidate.channelMask;
        format.SubFormat = candidate.isFloat ? win::KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : win::KSDATAFORMAT_SUBTYPE_PCM;
    } else {
        format.Format.wFormatTag = candidate.isFloat ? win::WAVE_FORMAT_IEEE_FLOAT : win::WAVE_FORMAT_PCM;
        format.Format.cbSize = 0;
    }
    return format;
}

std::string ExclusiveCandidate::describe() const
{
    std::string text = std::to_string(sampleRate) + " Hz, " + std::to_string(channels) + " ch, ";
    if (isFloat)
        text += std::to_string(containerBits) + "-bit float";
    else if (validBits != containerBits)
        text += std::to_string(validBits) + "-bit in " + std::to_string(containerBits) + "-bit container";
    else
        text += std::to_string(validBits) + "-bit";
    if (!extensible)
        text += ", plain header";
    if (channelMask != 0) {
        char mask[16];
        std::snprintf(mask, sizeof mask, "%X", static_cast<unsigned>(channelMask));
        text += ", mask 0x";
        text += mask;
    }
    if (!exact)
        text += ", values requantised";
    if (channelsMixed)
        text += ", channels mixed";
    return text;
}

}  // namespace Corvelane
