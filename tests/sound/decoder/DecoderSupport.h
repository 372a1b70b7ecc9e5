// Helpers of the file decoder tests: decoding a whole file or a stretch of it, and the ffmpeg
// CLI's own decoding of the same stream as the reference.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/decoder/AudioFileDecoder.h"

namespace CorvelaneTest {

class TempDir;

// DIR/damaged.aac: the ADTS clip sound/aac96k.aac with the payloads of its frames [FIRST, LAST)
// zeroed and their headers intact, so that each of them is a damaged packet.
std::filesystem::path damagedAacCopy(const TempDir& dir, std::size_t first, std::size_t last);

// Reads until the decoder returns 0, in pieces of CHUNK bytes (odd by default, so frames and
// samples straddle the pieces).
std::vector<std::uint8_t> readAll(Corvelane::AudioFileDecoder& decoder, std::uint64_t chunk = 10007);

// Reads FRAMES frames (fewer at the end).
std::vector<double> readFrames(Corvelane::AudioFileDecoder& decoder, std::uint64_t frames);

// `ffmpeg -i FILE -map 0:a:AUDIOINDEX -c:a pcm_f64le -f f64le -`
std::vector<std::uint8_t> ffmpegPcm(const std::filesystem::path& file, int audioIndex);

std::vector<double> asSamples(const std::vector<std::uint8_t>& bytes);

// The index of the first differing byte, or -1 when both are equal.
std::int64_t firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// Root of the mean squared difference of A and B over their common length.
double rmsDifference(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace CorvelaneTest
