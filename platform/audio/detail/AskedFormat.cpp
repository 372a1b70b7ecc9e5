/*
 * Reduces a wave format header to one flat record that can be checked and compared, and does the
 * small format and period sums its callers share. A header goes through readFormat first and
 * wellFormed then judges the result, since reading rejects nothing.
 */
#include "platform/audio/detail/AskedFormat.h"

#include "platform/audio/Com.h"

#include <cmath>

namespace win::detail {

AskedFormat readFormat(const WAVEFORMATEX& format)
{
    AskedFormat asked;
    asked.rate = format.nSamplesPerSec;
    asked.channels = format.nChannels;
    asked.containerBits = format.wBitsPerSample;
    asked.validBits = format.wBitsPerSample;
    asked.blockAlign = format.nBlockAlign;
    // The longer struct may be read only when cbSize says its extra bytes are there. An extensible
    // tag with too small a cbSize falls to the last branch and keeps its own tag, so it does not
    // pass as PCM.
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= WAVEFORMATEXTENSIBLE_EXTRA) {
        const auto& ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
        asked.validBits = ext.Samples.wValidBitsPerSample;
        asked.mask = ext.dwChannelMask;
        asked.isFloat = ext.SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
        if (!asked.isFloat && !(ext.SubFormat == KSDATAFORMAT_SUBTYPE_PCM))
            asked.tag = 0xFFFF;
    } else if (format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        asked.isFloat = true;
    } else if (format.wFormatTag != WAVE_FORMAT_PCM) {
        asked.tag = format.wFormatTag;
    }
    return asked;
}

bool wellFormed(const AskedFormat& f)
{
    // Two channels of 16 bits need a blockAlign of 2 * 16 / 8 = 4.
    return f.rate > 0 && f.channels > 0 && f.containerBits > 0 && f.containerBits % 8 == 0 &&
           f.validBits <= f.containerBits && f.blockAlign == f.channels * f.containerBits / 8;
}

WAVEFORMATEXTENSIBLE floatMixFormat(UINT32 rate, WORD channels, DWORD mask)
{
    WAVEFORMATEXTENSIBLE mix{};
    mix.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    mix.Format.nChannels = channels;
    mix.Format.nSamplesPerSec = rate;
    mix.Format.wBitsPerSample = 32;
    mix.Format.nBlockAlign = static_cast<WORD>(channels * 4);
    mix.Format.nAvgBytesPerSec = mix.Format.nBlockAlign * rate;
    mix.Format.cbSize = WAVEFORMATEXTENSIBLE_EXTRA;
    mix.Samples.wValidBitsPerSample = 32;
    mix.dwChannelMask = mask;
    mix.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    return mix;
}

UINT32 framesOf(REFERENCE_TIME duration, UINT32 rate)
{
    // Durations count 100 ns units, so 100000 at 48000 Hz gives 480 frames; fractions round to the
    // nearest frame.
    return static_cast<UINT32>(std::llround(static_cast<double>(duration) * rate / 1e7));
}

WAVEFORMATEX* taskMemoryFormat(const WAVEFORMATEXTENSIBLE& format)
{
    auto* copy = static_cast<WAVEFORMATEXTENSIBLE*>(CoTaskMemAlloc(sizeof(WAVEFORMATEXTENSIBLE)));
    if (!copy)
        return nullptr;
    *copy = format;
    // Format is the first member, so this is also the address of the whole block, which the caller
    // frees with CoTaskMemFree.
    return &copy->Format;
}

}  // namespace win::detail
