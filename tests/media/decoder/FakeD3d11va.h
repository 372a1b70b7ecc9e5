// A scriptable stand-in for Direct3D 11 video acceleration behind the decoder's calls: it
// offers the D3D11VA configuration, decodes with FFmpeg's software decoder, hands each picture
// out wrapped as an AV_PIX_FMT_D3D11 frame and "downloads" it losslessly to NV12 or P010.
// Used by one decoder's decode thread; the log is read by the test thread.
#pragma once

#include "media/decoder/DecoderCalls.h"

#include <atomic>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace CorvelaneTest {

struct FakeHardwareScript {
    enum class Offer { D3d11va, Dxva2Only, Nothing };
    Offer offer = Offer::D3d11va;
    bool deviceFails = false;
    bool openFails = false;
    std::map<int, int> sendErrors;  // hardware packet index -> result (the packet still decodes)
    int swallowFrom = -1;           // hardware packets in [swallowFrom, swallowUntil) vanish
    int swallowUntil = INT_MAX;
    int downloadFailsAt = -1;       // this download (0 = the first) fails
    int receiveErrorAfter = -1;     // after this many hardware pictures, one receive fails
};

// What happened, readable from the test thread while the decoder runs.
struct FakeHardwareLog {
    std::atomic<int> hardwareOpens{0};
    std::atomic<int> hardwarePackets{0};   // packets handed to a hardware context
    std::atomic<int> hardwarePictures{0};
    std::atomic<int> downloads{0};
    std::atomic<int> softwareOpens{0};
};

class FakeD3d11va : public CorvelaneVideo::DecoderCalls {
public:
    FakeD3d11va(FakeHardwareScript script, std::shared_ptr<FakeHardwareLog> log);
    ~FakeD3d11va() override;

    const AVCodecHWConfig* hardwareConfiguration(const AVCodec* codec, int index) override;
    int createDevice(AVBufferRef** device, AVHWDeviceType type) override;
    void attachDevice(AVCodecContext* context, AVBufferRef* device) override;
    int openCodec(AVCodecContext* context, const AVCodec* codec) override;
    int sendPacket(AVCodecContext* context, const AVPacket* packet) override;
    int receiveFrame(AVCodecContext* context, AVFrame* frame) override;
    void freeCodec(AVCodecContext** context) override;
    int download(AVFrame* target, const AVFrame* source) override;

    // A factory that gives every new decoder a fake with SCRIPT, logging into LOG.
    static CorvelaneVideo::DecoderCallsFactory factory(FakeHardwareScript script,
                                                       std::shared_ptr<FakeHardwareLog> log);

private:
    bool isHardware(const AVCodecContext* context) const;

    FakeHardwareScript script;
    std::shared_ptr<FakeHardwareLog> log;
    std::map<const AVCodecContext*, AVBufferRef*> devices;
    AVFrame* scratch = nullptr;
    int packetIndex = 0;
    int pictureCount = 0;
    int downloadIndex = 0;
    bool receiveErrorGiven = false;
};

}  // namespace CorvelaneTest
