// A WAVEFORMATEX as a device reads it, the float mix format of a shared stream and period
// arithmetic, shared by the backings. Pure functions; any thread.
#pragma once

#include "platform/audio/WinTypes.h"

namespace win::detail {

struct AskedFormat {
    WORD tag = 0;  // 0 for PCM and float; an encoded stream's tag; 0xFFFF for an unknown sub-format
    UINT32 rate = 0;
    WORD channels = 0;
    WORD containerBits = 0;
    WORD validBits = 0;
    bool isFloat = false;
    DWORD mask = 0;
    WORD blockAlign = 0;
};

AskedFormat readFormat(const WAVEFORMATEX& format);
bool wellFormed(const AskedFormat& format);
WAVEFORMATEXTENSIBLE floatMixFormat(UINT32 rate, WORD channels, DWORD mask);
UINT32 framesOf(REFERENCE_TIME duration, UINT32 rate);
// Task memory holding FORMAT, as GetMixFormat and closest matches hand it out.
WAVEFORMATEX* taskMemoryFormat(const WAVEFORMATEXTENSIBLE& format);

}  // namespace win::detail
