/*
 * Maps a Windows-1251 byte to its code point: ASCII directly, the letters from C0 up by a fixed
 * distance, and the range between through a table built at compile time from a short list.
 */
#include "media/subtitles/detail/Cp1251.h"

#include <array>

namespace CorvelaneVideo::detail {

namespace {

struct Mapping {
    unsigned char byte;
    std::uint16_t codePoint;
};

constexpr Mapping kUpperHalf[] = {
    {0x85, 0x2026}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D},
    {0x96, 0x2013}, {0x97, 0x2014}, {0xA0, 0x00A0}, {0xA1, 0x040E}, {0xA2, 0x045E},
    {0xA5, 0x0490}, {0xB4, 0x0491}, {0xA8, 0x0401}, {0xB8, 0x0451}, {0xAA, 0x0404},
    {0xBA, 0x0454}, {0xAB, 0x00AB}, {0xBB, 0x00BB}, {0xAF, 0x0407}, {0xBF, 0x0457},
    {0xB2, 0x0406}, {0xB3, 0x0456}, {0xB9, 0x2116}, {0xBD, 0x0405}, {0xBE, 0x0455},
};

constexpr std::array<std::uint16_t, 0x40> makeTable()
{
    std::array<std::uint16_t, 0x40> table{};
    // Bytes missing from the list keep the replacement character.
    for (auto& entry : table)
        entry = 0xFFFD;
    for (const Mapping& m : kUpperHalf)
        table[m.byte - 0x80] = m.codePoint;
    return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::uint32_t subtitleCp1251CodePoint(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    // The two ranges run in parallel: C0 becomes U+0410 and FF becomes U+044F.
    if (byte >= 0xC0)
        return byte + 0x350u;
    return kTable[byte - 0x80];
}

}  // namespace CorvelaneVideo::detail
