// The Windows wave-format records (WAVEFORMATEX, WAVEFORMATEXTENSIBLE) as the audio client takes
// them: packed, little-endian, 18 and 40 bytes, with their byte forms for captures and tests.
// Plain values; any thread may use them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/text/WinTypes.h"

namespace win {

#pragma pack(push, 1)
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    std::uint8_t Data4[8];
};

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
};
#pragma pack(pop)

static_assert(sizeof(GUID) == 16);
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

inline constexpr WORD WAVE_FORMAT_PCM = 0x0001;
inline constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr WORD WAVE_FORMAT_DTS = 0x0008;
inline constexpr WORD WAVE_FORMAT_DOLBY_AC3_SPDIF = 0x0092;
inline constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// cbSize of a WAVEFORMATEXTENSIBLE: the bytes that follow the 18-byte WAVEFORMATEX.
inline constexpr WORD WAVEFORMATEXTENSIBLE_EXTRA = 22;

// Sub-formats: the format tag in the first field, then the fixed media-type suffix.
inline constexpr GUID KSDATAFORMAT_SUBTYPE_PCM =
    {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT =
    {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL =
    {0x00000092, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IEC61937_DTS =
    {0x00000008, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

bool operator==(const GUID& a, const GUID& b);

// Little-endian byte forms, whatever the host's byte order.
std::array<std::uint8_t, 18> waveFormatBytes(const WAVEFORMATEX& format);
std::array<std::uint8_t, 40> waveFormatBytes(const WAVEFORMATEXTENSIBLE& format);

// The record read back from its byte form; false when BYTES is shorter than the record.
bool waveFormatFromBytes(std::span<const std::uint8_t> bytes, WAVEFORMATEX& format);
bool waveFormatFromBytes(std::span<const std::uint8_t> bytes, WAVEFORMATEXTENSIBLE& format);

}  // namespace win
