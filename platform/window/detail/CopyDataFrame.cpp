/*
 * Converts a WM_COPYDATA message and its reply to and from bytes by shifting, so the host's byte
 * order does not matter. The sender encodes the frame and decodes the reply; the receiver decodes
 * the header and collects the data itself. The decoders check no length, so the caller must supply
 * 13 or 8 bytes.
 */
#include "platform/window/detail/CopyDataFrame.h"

namespace win::detail {

namespace {

void putLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t getLittle(const std::uint8_t* bytes, int count)
{
    std::uint64_t value = 0;
    // Widened before the shift, because a promoted int cannot be shifted by 32 or more.
    for (int i = 0; i < count; ++i)
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

std::vector<std::uint8_t> encodeCopyDataFrame(const COPYDATASTRUCT& data)
{
    std::vector<std::uint8_t> out;
    const bool hasData = data.lpData != nullptr;
    const std::uint32_t size = hasData ? data.cbData : 0;
    out.reserve(kFrameHeaderSize + size);
    putLittle(out, data.dwData, 8);
    // Written as given even when lpData is null; the next byte tells the reader that no data
    // follows.
    putLittle(out, data.cbData, 4);
    out.push_back(hasData ? 1 : 0);
    if (hasData) {
        const auto* bytes = static_cast<const std::uint8_t*>(data.lpData);
        out.insert(out.end(), bytes, bytes + size);
    }
    return out;
}

FrameHeader decodeFrameHeader(const std::uint8_t* bytes)
{
    FrameHeader header;
    header.dwData = getLittle(bytes, 8);
    header.cbData = static_cast<std::uint32_t>(getLittle(bytes + 8, 4));
    header.hasData = bytes[12] != 0;
    return header;
}

std::vector<std::uint8_t> encodeReply(std::int64_t result)
{
    std::vector<std::uint8_t> out;
    // A negative result survives the trip: -1 travels as eight 0xFF bytes.
    putLittle(out, static_cast<std::uint64_t>(result), 8);
    return out;
}

std::int64_t decodeReply(const std::uint8_t* bytes)
{
    return static_cast<std::int64_t>(getLittle(bytes, 8));
}

}  // namespace win::detail
