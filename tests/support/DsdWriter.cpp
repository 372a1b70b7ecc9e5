/*
 * Builds DSD test files in memory and writes each out in one go. modulateTones turns sine tones
 * into one-bit streams, one per channel, with the earliest bit in the top bit of each byte.
 * writeDsf stores them little-endian, with the bits of each byte reversed and the channels
 * alternating in blocks; writeDsdiff stores them big-endian, bits unchanged, the channels
 * alternating byte by byte. Both take the length from the first channel, so the other channels
 * must be at least as long.
 */
#include "tests/support/DsdWriter.h"

#include <cmath>
#include <fstream>
#include <numbers>

namespace CorvelaneTest {
namespace {

constexpr std::uint32_t dsfBlockBytes = 4096;

// Appends the low BYTES bytes of the value, lowest first: 28 in 8 bytes is 1C followed by seven
// zeros.
void putLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putBig(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Byte by byte, as the numbers go: GCC 12 takes a range insert into the still empty vector,
// inlined under ThreadSanitizer, for a write past its end (-Wstringop-overflow).
void putId(std::vector<std::uint8_t>& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(id[i]));
}

// Bit 0 moves to bit 7 and so on, so 0xB0 (10110000) becomes 0x0D (00001101).
std::uint8_t reversed(std::uint8_t byte)
{
    std::uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
        out = static_cast<std::uint8_t>(out | ((byte >> bit) & 1) << (7 - bit));
    return out;
}

// A big-endian chunk: id, 64-bit size, body, a pad byte after an odd body.
void putChunk(std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& body)
{
    putId(out, id);
    // The size leaves out both the 12-byte header and the pad byte. A 19-byte body is recorded as
    // 19 but takes 32 bytes in the file, and an enclosing chunk counts all 32.
    putBig(out, body.size(), 8);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        out.push_back(0);
}

// Written here rather than through the fixture helpers, so that the benchmarks can use the writer.
void save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::vector<DsdChannel> modulateTones(std::uint32_t dsdRate, std::uint64_t bytes, const std::vector<double>& frequencies,
                                      double amplitude)
{
    std::vector<DsdChannel> channels;
    for (const double frequency : frequencies) {
        DsdChannel out(bytes, 0);
        // The loop's state starts afresh for each channel, so equal frequencies give identical
        // streams.
        double first = 0.0;
        double second = 0.0;
        double feedback = 1.0;
        const double step = 2.0 * std::numbers::pi * frequency / dsdRate;
        for (std::uint64_t n = 0; n < 8 * bytes; ++n) {
            const double x = amplitude * std::sin(step * static_cast<double>(n));
            // Two running sums collect the difference between the tone and the bits already sent,
            // and the sign of the second picks the next bit. The share of ones therefore follows
            // the tone: near 75 % where x is 0.5. The bits cannot average beyond 1 or -1, so the
            // amplitude has to stay below 1.
            first += x - feedback;
            second += first - feedback;
            feedback = second >= 0.0 ? 1.0 : -1.0;
            // Bit n = 10 lands in byte 1 under the mask 0x20. Zeros need no write, as the buffer
            // starts cleared.
            if (feedback > 0)
                out[n / 8] = static_cast<std::uint8_t>(out[n / 8] | 0x80 >> (n % 8));
        }
        channels.push_back(std::move(out));
    }
    return channels;
}

void writeDsf(const std::filesystem::path& path, std::uint32_t dsdRate, const std::vector<DsdChannel>& channels)
{
    const std::uint64_t bytes = channels.empty() ? 0 : channels[0].size();
    // Rounds up to whole blocks: 50000 bytes per channel need 13 blocks, or 53248 bytes.
    const std::uint64_t blocks = (bytes + dsfBlockBytes - 1) / dsfBlockBytes;
    const std::uint64_t dataBytes = blocks * dsfBlockBytes * channels.size();
    // The three fixed parts are the opening chunk, the format chunk and the header of the data
    // chunk.
    const std::uint64_t fileBytes = 28 + 52 + 12 + dataBytes;
    std::vector<std::uint8_t> out;
    putId(out, "DSD ");
    putLittle(out, 28, 8);
    putLittle(out, fileBytes, 8);
    putLittle(out, 0, 8);  // no metadata
    putId(out, "fmt ");
    putLittle(out, 52, 8);
    putLittle(out, 1, 4);  // format version
    putLittle(out, 0, 4);  // raw DSD
    putLittle(out, channels.size() == 2 ? 2 : channels.size() == 1 ? 1 : 7, 4);
    putLittle(out, channels.size(), 4);
    putLittle(out, dsdRate, 4);
    putLittle(out, 1, 4);  // bits per sample: least significant bit first
    // Counts the real bits per channel without the padding, 400000 for 50000 bytes, so a reader
    // can tell where the sound ends inside the last block.
    putLittle(out, bytes * 8, 8);
    putLittle(out, dsfBlockBytes, 4);
    putLittle(out, 0, 4);
    putId(out, "data");
    // Here the size includes the chunk's own 12-byte header, unlike the sizes that putChunk
    // writes.
    putLittle(out, 12 + dataBytes, 8);
    for (std::uint64_t block = 0; block < blocks; ++block) {
        for (const DsdChannel& channel : channels) {
            // Every channel fills its whole block before the next one begins. Past the end of the
            // sound the block is filled with zeros: with 50000 bytes the 13th holds 848 real bytes
            // and 3248 zeros.
            for (std::uint64_t i = block * dsfBlockBytes; i < (block + 1) * dsfBlockBytes; ++i)
                out.push_back(i < bytes ? reversed(channel[i]) : 0);
        }
    }
    save(path, out);
}

void writeDsdiff(const std::filesystem::path& path, std::uint32_t dsdRate, const std::vector<DsdChannel>& channels,
                 std::uint64_t extraChunkBytes)
{
    const std::uint64_t bytes = channels.empty() ? 0 : channels[0].size();
    std::vector<std::uint8_t> version;
    putBig(version, 0x01050000, 4);

    std::vector<std::uint8_t> rate;
    putBig(rate, dsdRate, 4);
    std::vector<std::uint8_t> layout;
    putBig(layout, channels.size(), 2);
    static const char* const names[] = {"SLFT", "SRGT", "MLFT", "MRGT", "LS  ", "RS  ", "C   ", "LFE "};
    // The layout names one id per channel in this order; from the ninth channel on the names
    // repeat.
    for (std::size_t i = 0; i < channels.size(); ++i)
        putId(layout, names[i % 8]);
    std::vector<std::uint8_t> compression;
    putId(compression, "DSD ");
    const std::string description = "not compressed";
    // The text is preceded by its length in a single byte, so it may not exceed 255 characters.
    compression.push_back(static_cast<std::uint8_t>(description.size()));
    compression.insert(compression.end(), description.begin(), description.end());
    std::vector<std::uint8_t> properties;
    putId(properties, "SND ");
    putChunk(properties, "FS  ", rate);
    putChunk(properties, "CHNL", layout);
    putChunk(properties, "CMPR", compression);

    std::vector<std::uint8_t> sound;
    sound.reserve(bytes * channels.size());
    for (std::uint64_t i = 0; i < bytes; ++i)
        for (const DsdChannel& channel : channels)
            sound.push_back(channel[i]);

    std::vector<std::uint8_t> form;
    putId(form, "DSD ");
    putChunk(form, "FVER", version);
    putChunk(form, "PROP", properties);
    // The additional chunk sits before the sound, so a reader has to skip it by its size to get
    // there. Zero leaves it out altogether.
    if (extraChunkBytes != 0)
        putChunk(form, "XTRA", std::vector<std::uint8_t>(extraChunkBytes, 0));
    putChunk(form, "DSD ", sound);

    std::vector<std::uint8_t> out;
    // Chunks are built from the inside out, because each size stands before its body and is known
    // only once the body is complete.
    putChunk(out, "FRM8", form);
    save(path, out);
}

}  // namespace CorvelaneTest
