// FFmpeg calls with small scripted faults and counters, for the decoder's error and queue
// tests. Made for one decoder; its decode thread calls it, the test reads the counters.
#pragma once

#include "media/decoder/DecoderCalls.h"

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace CorvelaneTest {

struct ScriptedFaults {
    std::set<int> readErrorsAt;        // packet reads (0 = the first) that fail with EIO
    int readErrorsFrom = INT_MAX;      // every read from here on fails
    int throwAfterPictures = -1;       // receiving throws std::bad_alloc after this many
    AVPixelFormat pictureFormat = AV_PIX_FMT_NONE;  // relabel every picture (unconvertible)
    bool dropTimestamps = false;       // pictures come without pts and best-effort timestamp
    int stampZeroAt = -1;              // this picture (0 = the first) claims timestamp 0
};

struct ScriptedLog {
    std::atomic<int> pictures{0};
    std::atomic<int> codecOpens{0};
    std::mutex mutex;
    std::vector<std::string> configurationsAsked;  // decoder names
};

class ScriptedCalls : public CorvelaneVideo::DecoderCalls {
public:
    ScriptedCalls(ScriptedFaults faults, std::shared_ptr<ScriptedLog> log);

    int readPacket(AVFormatContext* format, AVPacket* packet) override;
    const AVCodecHWConfig* hardwareConfiguration(const AVCodec* codec, int index) override;
    int openCodec(AVCodecContext* context, const AVCodec* codec) override;
    int receiveFrame(AVCodecContext* context, AVFrame* frame) override;

    static CorvelaneVideo::DecoderCallsFactory factory(ScriptedFaults faults,
                                                       std::shared_ptr<ScriptedLog> log);

private:
    ScriptedFaults faults;
    std::shared_ptr<ScriptedLog> log;
    int reads = 0;
};

}  // namespace CorvelaneTest
