// The state of one AudioFileDecoder: FFmpeg objects, the source description, the current block,
// end-of-stream flags, the seek target, the track range, the switches and the DSD fields. Owned
// by its AudioFileDecoder and touched only on the thread that calls it (the speed excepted).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include "media/input/Input.h"
#include "sound/decoder/AudioFileDecoder.h"
#include "sound/decoder/detail/BlockBuffer.h"
#include "sound/dsd/DsdConverter.h"
#include "sound/dsp/TimeStretcher.h"
#include "sound/records/AudioFormat.h"

namespace Corvelane {

struct AudioFileDecoder::Impl {
    // FFmpeg state.
    std::filesystem::path path;  // of the open file, for reopening after a read error
    AVFormatContext* input = nullptr;
    CorvelaneVideo::PrefetchedInputHolder inputHolder{nullptr, CorvelaneVideo::destroyPrefetchedInput};
    AVFormatContext* iecMuxer = nullptr;
    AVIOContext* iecIo = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resampler = nullptr;
    int streamIndex = -1;
    // The resampler's output layout (the engine's, fixed at open) and the input it was last set up
    // for; a decoded frame in another layout, sample format or rate sets the input up again.
    AVChannelLayout outputLayout{};
    AVChannelLayout resamplerLayout{};
    AVSampleFormat resamplerFormat = AV_SAMPLE_FMT_NONE;
    int resamplerRate = 0;

    // The source description.
    std::uint32_t sourceRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t validBits = 0;
    std::uint16_t containerBits = 0;
    std::uint32_t channelMask = 0;
    bool isFloat = false;
    bool lossless = false;
    std::int64_t bitRate = 0;
    std::uint64_t lengthFrames = 0;
    std::uint64_t fileLengthFrames = 0;  // lengthFrames of the whole file, kept under a track range

    AudioFormat format;
    std::string codecName;

    detail::BlockBuffer output;
    bool inputEnded = false;
    bool decoderFlushed = false;
    bool resamplerDrained = false;
    std::string lastError;
    std::uint64_t decodeErrorCount = 0;
    std::uint32_t consecutiveErrors = 0;
    bool skipToTarget = false;
    std::uint64_t targetFrame = 0;
    // Matroska keeps a pre-skip (Opus) as the track's codec delay and dates the first block at the
    // stream's start, before it: the decoder drops it when it opens and never after a seek. Frames
    // count from the end of the pre-skip, so that the open and every seek place them alike.
    std::int64_t preSkipFrames = 0;
    // How many frames a frame's time stamp may lie off its true place (a tick of the time base):
    // a first frame after a seek that starts later than that past the target missed it.
    std::int64_t stampSlack = 0;
    // Ogg dates only the packet that opens a page: after a seek the frames are placed by counting
    // from the last dated one, and those before the first dated one are dropped (placeAfterSeek).
    // A first dated frame past the target (a decoder that gives nothing for the packet it lands
    // on, as Vorbis does) sends the demuxer further back, in every container.
    bool pagesDated = false;
    std::uint64_t undatedFrames = 0;   // frames dropped undated since the seek
    std::uint32_t undatedPackets = 0;  // decoded frames among them
    bool counting = false;             // a frame was dated since the seek:
    std::int64_t countedFrame = 0;     // where the next frame starts
    std::uint32_t seekRetries = 0;     // repositionings further back for the current target
    // The demuxer was last sent to the first frame, so nothing comes earlier than where it landed;
    // and its first packet must be the stream's first (Matroska's skips the blocks dated before
    // the first cue, as GStreamer's Opus in WebM has), which is checked once.
    bool seekedToStart = false;
    bool startChecked = false;

    // Track range.
    bool hasTrackRange = false;
    std::uint64_t trackStart = 0;
    std::uint64_t trackLength = 0;
    std::uint64_t trackDelivered = 0;  // frames of the file taken into blocks since the last seek

    // Switches set by the engine.
    std::uint32_t dsdPolicy44 = 1;
    std::uint32_t dsdPolicy48 = 1;
    bool passthroughAllowed = false;
    bool passthrough = false;
    int requestedStream = -1;
    bool foldActive = false;

    // Speed, read by the decoding thread at every block; set from any thread.
    std::atomic<double> speed{1.0};
    bool stretchActive = false;
    TimeStretcher stretcher;
    std::vector<double> stretched;  // the stretcher's output for the current block, reused

    std::vector<double> foldLeft;
    std::vector<double> foldRight;

    // DSD state.
    bool isDsd = false;
    bool dsdPlanar = false;
    bool dsdLsbFirst = false;
    std::uint32_t dsdRate = 0;
    std::uint64_t dsdDataBytes = 0;
    std::uint64_t dsdBytesPerFrame = 0;
    std::unique_ptr<DsdConverter> dsdConverter;
    std::uint64_t dsdOutputFrame = 0;
    std::uint64_t dsdBytePosition = 0;
    std::uint64_t dsdSkipFrames = 0;
    std::uint64_t dsdTargetFrame = 0;
    std::uint64_t dsdSeekBytes = 0;
    bool dsdFirstPacket = true;
    bool dsdFlushed = false;
    std::vector<double> dsdPcm;                           // the frames one packet converted
    std::vector<std::vector<std::uint8_t>> dsdChannelBytes;  // one channel of an interleaved packet each
    std::vector<const std::uint8_t*> dsdChannelStarts;      // where each channel's bytes of a packet start

    // Once the IEC 61937 muxer could not be prepared again after a seek, the output still expects
    // bursts: reads, seeks and rewinds fail with this message until the next open.
    bool passthroughLost = false;
    std::string passthroughLostError;

    // The first frame (file-relative) not yet delivered, where reading restarts once after a
    // read error; restartFrame is where the last restart began.
    std::uint64_t nextFrame = 0;
    bool readRestarted = false;
    std::uint64_t restartFrame = 0;

    AVStream* stream() const { return input->streams[streamIndex]; }
    // The stream's first time stamp, the origin of every frame count (0 when unknown).
    std::int64_t startTime() const;
    // A time stamp of the audio stream as a frame of sourceRate counted from the origin.
    std::int64_t frameOfTimestamp(std::int64_t timestamp) const;
};

}  // namespace Corvelane
