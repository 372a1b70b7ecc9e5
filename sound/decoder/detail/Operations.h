// The decoder's steps shared by its files: opening and closing the stream, making PCM blocks,
// resetting the buffers and publishing the source. Called on the decoder's own thread.
#pragma once

#include <filesystem>
#include <string>

#include "sound/decoder/detail/DecoderImpl.h"

namespace Corvelane::detail {

// Every step of opening after the decoder was closed; false with ERROR on the first failure
// (the caller then closes the decoder).
bool openStream(AudioFileDecoder::Impl& d, const std::filesystem::path& path, std::string& error);

// Frees everything of the open file and restores the initial state, switches excepted.
void closeStream(AudioFileDecoder::Impl& d);

// The next block of engine PCM into d.output; false at the end (ERROR empty) or on failure.
bool decodePcm(AudioFileDecoder::Impl& d, std::string& error);

void resetBuffers(AudioFileDecoder::Impl& d);

// Lets the demuxer land at or before FILEFRAME (frames from the stream's first sample); the
// result of av_seek_frame.
int repositionDemuxer(AudioFileDecoder::Impl& d, std::uint64_t fileFrame);

// (Re)makes libswresample for the input INPUTLAYOUT, INPUTFORMAT, INPUTRATE and the output in
// d.outputLayout as interleaved doubles at d.sourceRate; the result of swr_init.
int setUpResampler(AudioFileDecoder::Impl& d, const AVChannelLayout& inputLayout, AVSampleFormat inputFormat,
                   int inputRate);
// Whether a frame decoded before the seek target was reached, starting at file frame FIRST
// (AV_NOPTS_VALUE when undated) with SAMPLES frames, can be placed against the target; an
// undated FIRST may become the counted one. False drops the frame (it is counted, or the demuxer
// was sent further back to reach the target).
bool placeAfterSeek(AudioFileDecoder::Impl& d, std::int64_t& first, int samples);

// Flushes the decoder, restarts libswresample and resets the buffers; the result of swr_init.
int restartPcm(AudioFileDecoder::Impl& d);

// Opens the file again from scratch, with a fresh read-ahead on network paths; the codec and the
// stream index stay. 0, or the negative FFmpeg code of the failure.
int reopenInput(AudioFileDecoder::Impl& d);

// Files the SourceFormat under the address of d.format in the output registry.
void publishSource(AudioFileDecoder::Impl& d);

// The size in bytes of the open file, 0 when unknown.
std::int64_t inputBytes(const AudioFileDecoder::Impl& d);

// FFmpeg's code as "PREFIX" + its text.
std::string ffmpegMessage(const char* prefix, int code);

}  // namespace Corvelane::detail
