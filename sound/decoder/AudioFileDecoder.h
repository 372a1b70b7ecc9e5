// One file's sound as the engine's PCM (interleaved doubles at the stream's own rate and channel
// count) or as IEC 61937 bursts. Not locked: the owner calls open, seek, rewind, setTrackRange and
// close while no thread reads it, and read from one thread at a time; setSpeed may come from any
// thread. The decoder owns its FFmpeg state; format() stays at one address for its life.
//   AudioFileDecoder.cpp          open, close, read, the switches and the read-outs
//   AudioFileDecoder_Seeking.cpp  rewind, seek, setTrackRange and the demuxer's repositioning
//   detail/ (steps on the decoder's Impl, declared in detail/Operations.h and detail/Seams.h):
//     AudioFileDecoder_Open.cpp         opening and closing the stream, describing the source
//     AudioFileDecoder_DecodePcm.cpp    decoding and resampling into PCM blocks
//     AudioFileDecoder_Dsd.cpp          DSD sources through the DsdConverter
//     AudioFileDecoder_Iec61937.cpp     IEC 61937 passthrough bursts
//     AudioFileDecoder_StereoFold.cpp   the stereo fold of wide streams
//     AudioFileDecoder_TimeStretch.cpp  the speed stage
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "sound/records/AudioFormat.h"

namespace Corvelane {

class AudioFileDecoder {
public:
    struct Impl;

    AudioFileDecoder();
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder&) = delete;
    AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

    // Closes what was open, then opens PATH; on failure the decoder is closed and ERROR says why.
    bool open(const std::filesystem::path& path, std::string& error);
    void close();

    // Fills DESTINATION unless the stream ends or fails first; 0 is the end or an error, told
    // apart by lastError().
    std::uint64_t read(std::uint8_t* destination, std::uint64_t size);
    bool rewind(std::string& error);
    // FRAME counts from the track's start with a track range, else from the stream's first sample.
    bool seek(std::uint64_t frame, std::string& error);
    // Limits the open file to [START, END) frames (END 0: to the end) and seeks to its start.
    bool setTrackRange(std::uint64_t start, std::uint64_t end, std::string& error);

    // Switches kept across files; they take effect at the next open (the speed at the next block).
    void setStreamIndex(int index);
    void setDsdOutputPolicy(std::uint32_t policy44, std::uint32_t policy48);
    void setPassthroughAllowed(bool allowed);
    void setSpeed(double speed);

    const AudioFormat& format() const;
    std::uint64_t lengthFrames() const;
    bool isDsd() const;
    bool isPassthrough() const;
    std::uint32_t dsdRate() const;
    const std::string& lastError() const;
    std::uint64_t decodeErrorCount() const;
    std::uint16_t sourceBits() const;
    std::int64_t bitRate() const;
    const std::string& codecName() const;
    double speed() const;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace Corvelane
