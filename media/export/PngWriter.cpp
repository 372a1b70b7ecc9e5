/*
 * Turns rows of four-byte pixels into a PNG and, on request, writes it to disk. encodePng filters
 * the rows into one buffer, compresses that buffer in a single call and wraps the result in chunks
 * behind the signature. writePng encodes completely before it opens the path, so a refused size or
 * a failed compression leaves an existing file alone.
 */
#include "media/export/PngWriter.h"

#include "platform/files/WinFiles.h"

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace CorvelaneVideo {

namespace {

constexpr std::array<std::uint8_t, 8> pngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t subFilter = 1;
constexpr int compressionLevel = 6;

// Most significant byte first, the order PNG uses for lengths, sizes and checksums: 258 becomes 0,
// 0, 1, 2.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
                 std::size_t size)
{
    appendBigEndian(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    // The CRC covers the type and the data.
    uLong crc = crc32(0L, nullptr, 0);
    crc = crc32_z(crc, out.data() + typeAt, 4 + size);
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Each row: the Sub filter byte, then R, G, B each minus the same byte of the pixel to its left.
std::vector<std::uint8_t> filteredRows(int width, int height, const std::uint8_t* pixels)
{
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
    std::vector<std::uint8_t> filtered(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * width * 4;
        std::uint8_t* out = filtered.data() + static_cast<std::size_t>(y) * rowBytes;
        *out++ = subFilter;
        // The first pixel of a row has no left neighbour, so it is stored unchanged; resetting
        // here keeps each row independent of the one above.
        std::uint8_t left[3] = {0, 0, 0};
        for (int x = 0; x < width; ++x, in += 4) {
            const std::uint8_t rgb[3] = {in[2], in[1], in[0]};
            for (int c = 0; c < 3; ++c) {
                *out++ = static_cast<std::uint8_t>(rgb[c] - left[c]);
                // The unfiltered value is kept, since a decoder adds to restored bytes: reds 10,
                // 13, 8 are stored as 10, 3, 251, the last wrapping modulo 256.
                left[c] = rgb[c];
            }
        }
    }
    return filtered;
}

}  // namespace

bool encodePng(int width, int height, const std::uint8_t* pixels, std::vector<std::uint8_t>& file)
{
    if (width < 1 || height < 1 || !pixels)
        return false;
    const std::vector<std::uint8_t> filtered = filteredRows(width, height, pixels);
    // The bound covers the worst case, and compress2 then lowers compressedSize to the real
    // length. The vector keeps its larger size, so the IDAT chunk must take compressedSize.
    uLongf compressedSize = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<std::uint8_t> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, filtered.data(),
                  static_cast<uLong>(filtered.size()), compressionLevel) != Z_OK)
        return false;

    std::vector<std::uint8_t> out(pngSignature.begin(), pngSignature.end());
    std::vector<std::uint8_t> header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // depth 8, truecolour, deflate, filter 0, no interlace
    appendChunk(out, "IHDR", header.data(), header.size());
    appendChunk(out, "IDAT", compressed.data(), compressedSize);
    appendChunk(out, "IEND", nullptr, 0);
    file = std::move(out);
    return true;
}

bool writePng(const std::u16string& path, int width, int height, const std::uint8_t* pixels)
{
    std::vector<std::uint8_t> file;
    if (!encodePng(width, height, pixels, file))
        return false;
    FILE* out = win::_wfopen(path.c_str(), u"wb");
    if (!out)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Closed even after a short write, so the handle is released. The result counts because
    // buffered bytes may reach the disk only here, and fail then.
    const bool closed = std::fclose(out) == 0;
    return written && closed;
}

}  // namespace CorvelaneVideo
