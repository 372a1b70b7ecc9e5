/*
 * Turns the two wave-format records into their byte forms and back, one field at a time. A small
 * writer and a matching reader each walk a raw pointer through the bytes, and one shared pair of
 * functions handles the 18-byte head that both records begin with. The cursors check no bounds, so
 * the public functions fix or test the size before making one. The field order must be the same in
 * both directions.
 */
#include "platform/audio/WaveFormat.h"

#include <cstring>

namespace win {
namespace {

class ByteWriter {
public:
    explicit ByteWriter(std::uint8_t* out) : out_(out) {}
    void put16(WORD value) { put(value, 2); }
    void put32(DWORD value) { put(value, 4); }
    void putBytes(const std::uint8_t* bytes, std::size_t count)
    {
        std::memcpy(out_, bytes, count);
        out_ += count;
    }

private:
    void put(DWORD value, int count)
    {
        // Lowest byte first: the tag 0xFFFE goes out as FE, then FF.
        for (int i = 0; i < count; ++i)
            *out_++ = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::uint8_t* out_;
};

class ByteReader {
public:
    explicit ByteReader(const std::uint8_t* in) : in_(in) {}
    WORD get16() { return static_cast<WORD>(get(2)); }
    DWORD get32() { return get(4); }
    void getBytes(std::uint8_t* bytes, std::size_t count)
    {
        std::memcpy(bytes, in_, count);
        in_ += count;
    }

private:
    DWORD get(int count)
    {
        DWORD value = 0;
        // Each byte is widened before the shift, because 0x80 shifted by 24 would not fit a signed
        // int.
        for (int i = 0; i < count; ++i)
            value |= static_cast<DWORD>(*in_++) << (8 * i);
        return value;
    }
    const std::uint8_t* in_;
};

// Writes 2+2+4+4+2+2+2 = 18 bytes and leaves the cursor where the extensible fields start.
void write(ByteWriter& out, const WAVEFORMATEX& format)
{
    out.put16(format.wFormatTag);
    out.put16(format.nChannels);
    out.put32(format.nSamplesPerSec);
    out.put32(format.nAvgBytesPerSec);
    out.put16(format.nBlockAlign);
    out.put16(format.wBitsPerSample);
    out.put16(format.cbSize);
}

void read(ByteReader& in, WAVEFORMATEX& format)
{
    format.wFormatTag = in.get16();
    format.nChannels = in.get16();
    format.nSamplesPerSec = in.get32();
    format.nAvgBytesPerSec = in.get32();
    format.nBlockAlign = in.get16();
    format.wBitsPerSample = in.get16();
    format.cbSize = in.get16();
}

}  // namespace

bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3
           && std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::array<std::uint8_t, 18> waveFormatBytes(const WAVEFORMATEX& format)
{
    std::array<std::uint8_t, 18> bytes{};
    ByteWriter out(bytes.data());
    write(out, format);
    return bytes;
}

std::array<std::uint8_t, 40> waveFormatBytes(const WAVEFORMATEXTENSIBLE& format)
{
    std::array<std::uint8_t, 40> bytes{};
    ByteWriter out(bytes.data());
    write(out, format.Format);
    // The union's members are all WORDs at one offset, so these two bytes carry whichever of them
    // was set.
    out.put16(format.Samples.wValidBitsPerSample);
    out.put32(format.dwChannelMask);
    out.put32(format.SubFormat.Data1);
    out.put16(format.SubFormat.Data2);
    out.put16(format.SubFormat.Data3);
    // Data4 is a plain byte array with no byte order, so it is copied as it stands.
    out.putBytes(format.SubFormat.Data4, sizeof format.SubFormat.Data4);
    return bytes;
}

bool waveFormatFromBytes(std::span<const std::uint8_t> bytes, WAVEFORMATEX& format)
{
    // On a short input the caller's record stays untouched; bytes past the record are ignored.
    if (bytes.size() < sizeof(WAVEFORMATEX))
        return false;
    ByteReader in(bytes.data());
    read(in, format);
    return true;
}

bool waveFormatFromBytes(std::span<const std::uint8_t> bytes, WAVEFORMATEXTENSIBLE& format)
{
    if (bytes.size() < sizeof(WAVEFORMATEXTENSIBLE))
        return false;
    ByteReader in(bytes.data());
    read(in, format.Format);
    format.Samples.wValidBitsPerSample = in.get16();
    format.dwChannelMask = in.get32();
    format.SubFormat.Data1 = in.get32();
    format.SubFormat.Data2 = in.get16();
    format.SubFormat.Data3 = in.get16();
    in.getBytes(format.SubFormat.Data4, sizeof format.SubFormat.Data4);
    return true;
}

}  // namespace win
