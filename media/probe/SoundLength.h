// Bounds on the lengths that sound headers declare (a DSF sample count, a FLAC total, an MP3
// frame count): a file of a given size holds only so much sound, and a length beyond that came
// from a damaged header and is no length. Plain functions, any thread.
#pragma once

#include <cstdint>
#include <optional>

struct AVCodecParameters;
struct AVFormatContext;

namespace CorvelaneVideo {

// The most seconds that FILEBYTES bytes of the sound stream PARAMETERS can play; nullopt (no
// bound) when the size or the stream's rate is unknown.
std::optional<double> longestSound(const AVCodecParameters& parameters, std::int64_t fileBytes);

// The same for a whole file that holds sound alone (a cover picture aside): the longest of its
// sound streams; nullopt when it has pictures, no sound or an unknown size.
std::optional<double> longestSoundFile(const AVFormatContext& container, std::int64_t fileBytes);

}  // namespace CorvelaneVideo
