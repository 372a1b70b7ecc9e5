// DSD test media of our own (FFmpeg cannot write DSD): a second-order sigma-delta modulator and
// writers of DSF and DSDIFF files. Plain functions, any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace CorvelaneTest {

// One channel's DSD bits, eight per byte, the earliest bit in the most significant place.
using DsdChannel = std::vector<std::uint8_t>;

// BYTES bytes per channel of sine tones, one frequency per channel, at AMPLITUDE of full scale.
std::vector<DsdChannel> modulateTones(std::uint32_t dsdRate, std::uint64_t bytes, const std::vector<double>& frequencies,
                                      double amplitude);

// DSF: little-endian, least significant bit first, channels in 4096-byte blocks (the last one
// padded with zeros).
void writeDsf(const std::filesystem::path& path, std::uint32_t dsdRate, const std::vector<DsdChannel>& channels);

// DSDIFF: big-endian, most significant bit first, bytes interleaved by channel. EXTRA_CHUNK_BYTES
// puts an unknown chunk of that odd or even size before the sound data.
void writeDsdiff(const std::filesystem::path& path, std::uint32_t dsdRate, const std::vector<DsdChannel>& channels,
                 std::uint64_t extraChunkBytes = 0);

}  // namespace CorvelaneTest
