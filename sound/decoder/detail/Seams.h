// The decoder's hand-offs to the stages that live beside it: the time stretcher, IEC 61937
// passthrough, the stereo fold and DSD conversion. Each is called on the decoder's own thread
// with its Impl, and each file of this folder fills one of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "sound/decoder/detail/DecoderImpl.h"

namespace Corvelane::detail {

// Time stretcher (speed): prepared at open, run on every new PCM block after the fold, reset by
// every seek and rewind; at the end of the stream finishSpeed makes a last block of what the
// stretcher still holds (false when there is none).
void prepareSpeed(AudioFileDecoder::Impl& d);
void applySpeed(AudioFileDecoder::Impl& d);
void resetSpeed(AudioFileDecoder::Impl& d);
bool finishSpeed(AudioFileDecoder::Impl& d);

// IEC 61937 passthrough: prepares the muxer (false, possibly with a message, when the stream
// does not qualify), frees it, and makes the next block of bursts (false at the end or on error).
bool openIec61937(AudioFileDecoder::Impl& d, std::string& error);
void closeIec61937(AudioFileDecoder::Impl& d);
bool readPassthrough(AudioFileDecoder::Impl& d, std::string& error);

// Stereo fold for streams with more channels than the engine's format can describe.
void buildStereoFold(AudioFileDecoder::Impl& d);
void foldToStereo(AudioFileDecoder::Impl& d);

// DSD sources: the open step after the codec is known, the block maker, the seek to a
// file-relative output frame and the release of the converter.
bool openDsd(AudioFileDecoder::Impl& d, const std::filesystem::path& path, std::string& error);
bool decodeDsd(AudioFileDecoder::Impl& d, std::string& error);
bool seekDsd(AudioFileDecoder::Impl& d, std::uint64_t frame, std::string& error);
void closeDsd(AudioFileDecoder::Impl& d);

}  // namespace Corvelane::detail
