/*
 * Finds how many DSD bytes each channel has by reading only headers, through a callback that the
 * path overload backs with a file stream. A DSF file gives the count at a fixed offset, while a
 * DSDIFF file needs a walk over its chunks. Every failure ends in 0, so callers need only one
 * test.
 */
#include "sound/dsd/DsdHeader.h"

#include <cstring>
#include <fstream>

namespace Corvelane {
namespace {

constexpr std::size_t headerBytes = 80;
constexpr std::size_t smallestHeader = 12;
constexpr std::size_t smallestDsfHeader = 76;
constexpr std::size_t dsfSampleCountOffset = 64;
constexpr std::uint64_t dsdiffFirstChunk = 16;
constexpr std::size_t dsdiffChunkHeader = 12;
// Bounds the walk, so a damaged file full of tiny chunks cannot hold the caller for long.
constexpr int dsdiffChunksVisited = 64;

bool idAt(const std::uint8_t* bytes, const char* id)
{
    return std::memcmp(bytes, id, 4) == 0;
}

std::uint64_t littleEndian64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

std::uint64_t bigEndian64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Walks the top-level chunks of a DSDIFF form up to its "DSD " chunk.
std::uint64_t dsdiffDataBytes(const DsdByteReader& read, std::uint16_t channels)
{
    std::uint64_t position = dsdiffFirstChunk;
    for (int visited = 0; visited < dsdiffChunksVisited; ++visited) {
        std::uint8_t header[dsdiffChunkHeader];
        if (read(position, header, sizeof header) < sizeof header)
            return 0;
        const std::uint64_t size = bigEndian64(header + 4);
        if (idAt(header, "DSD "))
            return size / channels;  // the bytes are interleaved by channel
        if (idAt(header, "DST "))
            return 0;
        // Chunks are padded to an even length that the size field leaves out: a size of 5 steps 5
        // + 1 + 12 = 18 bytes.
        const std::uint64_t step = size + (size & 1) + dsdiffChunkHeader;
        if (step < size || position + step < position)
            return 0;  // a size beyond any file
        position += step;
    }
    return 0;
}

}  // namespace

std::uint64_t dsdDataBytesPerChannel(const DsdByteReader& read, std::uint16_t channels)
{
    if (channels == 0)
        return 0;
    // Zeroed because a read of 12 to 15 bytes passes the length test below, yet the form type is
    // compared at bytes 12 to 15.
    std::uint8_t header[headerBytes] = {};
    const std::size_t got = read(0, header, sizeof header);
    if (got < smallestHeader)
        return 0;
    // The DSF field counts samples per channel, one bit each, so 2822400 samples are 352800 bytes.
    if (got >= smallestDsfHeader && idAt(header, "DSD ") && idAt(header + 28, "fmt "))
        return littleEndian64(header + dsfSampleCountOffset) / 8;
    if (idAt(header, "FRM8") && idAt(header + 12, "DSD "))
        return dsdiffDataBytes(read, channels);
    return 0;
}

std::uint64_t dsdDataBytesPerChannel(const std::filesystem::path& path, std::uint16_t channels)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return 0;
    const DsdByteReader read = [&file](std::uint64_t offset, std::uint8_t* buffer, std::size_t size) -> std::size_t {
        // A short read leaves the stream in a failed state, in which the next seek would fail as
        // well.
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        if (!file)
            return 0;
        file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(file.gcount());
    };
    return dsdDataBytesPerChannel(read, channels);
}

}  // namespace Corvelane
