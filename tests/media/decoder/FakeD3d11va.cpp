/*
 * Plays a hardware decoder on top of FFmpeg's software one, with failures injected at scripted
 * points. A context counts as hardware once attachDevice has recorded it; other contexts go
 * straight to FFmpeg. For a hardware context, packets are counted and perhaps swallowed, each
 * decoded picture is wrapped in a frame whose data pointer is really an AVFrame, and download
 * unwraps it and converts the pixels. The packet, picture and download counters belong to one
 * fake, while the log may be shared.
 */
#include "tests/media/decoder/FakeD3d11va.h"

#include <cstring>

namespace CorvelaneTest {

namespace {

constexpr AVCodecHWConfig d3d11Config{AV_PIX_FMT_D3D11, AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX,
                                      AV_HWDEVICE_TYPE_D3D11VA};
constexpr AVCodecHWConfig dxva2Config{AV_PIX_FMT_DXVA2_VLD, AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX,
                                      AV_HWDEVICE_TYPE_DXVA2};

// Runs when the last reference to a wrapped frame's buffer goes. DATA is an AVFrame and not pixel
// memory, so av_frame_free has to release it together with the picture it refers to.
void freeWrappedFrame(void*, std::uint8_t* data)
{
    AVFrame* frame = reinterpret_cast<AVFrame*>(data);
    av_frame_free(&frame);
}

// The software picture inside a wrapped hardware frame.
const AVFrame* softwarePicture(const AVFrame* hardware)
{
    return reinterpret_cast<const AVFrame*>(hardware->data[0]);
}

// 4:2:0 planar (8 or 10 bits) to NV12 or P010: luma copied (10-bit values moved to the top
// bits), Cb and Cr interleaved; nothing is lost.
int toSemiPlanar(AVFrame* target, const AVFrame& source)
{
    const bool tenBit = source.format == AV_PIX_FMT_YUV420P10LE;
    if (!tenBit && source.format != AV_PIX_FMT_YUV420P)
        return AVERROR(ENOSYS);
    target->format = tenBit ? AV_PIX_FMT_P010LE : AV_PIX_FMT_NV12;
    target->width = source.width;
    target->height = source.height;
    // Format and size must be set before this call, which chooses the strides from them. Rows may
    // be padded, so the loops below step by linesize and not by width.
    if (const int made = av_frame_get_buffer(target, 0); made < 0)
        return made;
    const int bytes = tenBit ? 2 : 1;
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.data[0] + y * source.linesize[0];
        std::uint8_t* out = target->data[0] + y * target->linesize[0];
        for (int x = 0; x < source.width; ++x) {
            if (tenBit) {
                std::uint16_t value;
                std::memcpy(&value, in + 2 * x, 2);
                // The ten bits move to the top of the 16-bit word: 940 becomes 940 * 64 = 60160.
                value = static_cast<std::uint16_t>(value << 6);
                std::memcpy(out + 2 * x, &value, 2);
            } else {
                out[x] = in[x];
            }
        }
    }
    // Odd sizes round up, so a picture 5 wide has 3 chroma columns.
    const int chromaWidth = (source.width + 1) / 2;
    for (int y = 0; y < (source.height + 1) / 2; ++y) {
        std::uint8_t* out = target->data[1] + y * target->linesize[1];
        for (int x = 0; x < chromaWidth; ++x) {
            for (int plane = 1; plane <= 2; ++plane) {
                const std::uint8_t* in = source.data[plane] + y * source.linesize[plane] + x * bytes;
                // Cb takes the even samples and Cr the odd ones. At 10 bits, x = 3 of plane 2
                // lands at byte (6 + 1) * 2 = 14.
                std::uint8_t* to = out + (2 * x + plane - 1) * bytes;
                if (tenBit) {
                    std::uint16_t value;
                    std::memcpy(&value, in, 2);
                    value = static_cast<std::uint16_t>(value << 6);
                    std::memcpy(to, &value, 2);
                } else {
                    *to = *in;
                }
            }
        }
    }
    return 0;
}

}  // namespace

FakeD3d11va::FakeD3d11va(FakeHardwareScript script, std::shared_ptr<FakeHardwareLog> log)
    : script(std::move(script)), log(std::move(log)), scratch(av_frame_alloc())
{
}

FakeD3d11va::~FakeD3d11va()
{
    // Devices of contexts that never went through freeCodec are still owned by the map and are
    // released here.
    av_frame_free(&scratch);
    for (auto& [context, device] : devices)
        av_buffer_unref(&device);
}

CorvelaneVideo::DecoderCallsFactory FakeD3d11va::factory(FakeHardwareScript script,
                                                         std::shared_ptr<FakeHardwareLog> log)
{
    // The script is copied into each fake, so every decoder starts its counts at zero; the log is
    // one object for them all.
    return [script, log] { return std::make_unique<FakeD3d11va>(script, log); };
}

bool FakeD3d11va::isHardware(const AVCodecContext* context) const
{
    return devices.count(context) != 0;
}

const AVCodecHWConfig* FakeD3d11va::hardwareConfiguration(const AVCodec* codec, int index)
{
    const bool decodable = codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_HEVC;
    // Only index 0 has an entry; null for later indexes ends the caller's enumeration.
    if (index != 0 || !decodable || script.offer == FakeHardwareScript::Offer::Nothing)
        return nullptr;
    return script.offer == FakeHardwareScript::Offer::D3d11va ? &d3d11Config : &dxva2Config;
}

int FakeD3d11va::createDevice(AVBufferRef** device, AVHWDeviceType type)
{
    if (script.deviceFails || type != AV_HWDEVICE_TYPE_D3D11VA)
        return AVERROR(ENODEV);
    *device = av_buffer_allocz(1);
    return *device ? 0 : AVERROR(ENOMEM);
}

// Takes over the caller's reference: freeCodec or the destructor releases it. Must come before
// openCodec, which looks the context up to tell hardware from software.
void FakeD3d11va::attachDevice(AVCodecContext* context, AVBufferRef* device)
{
    // The real decoder runs in software: the device is kept beside the context, not in it.
    devices[context] = device;
}

int FakeD3d11va::openCodec(AVCodecContext* context, const AVCodec* codec)
{
    if (isHardware(context)) {
        // A scripted failure returns before the count, so hardwareOpens leaves it out.
        if (script.openFails)
            return AVERROR(EINVAL);
        ++log->hardwareOpens;
    } else {
        ++log->softwareOpens;
    }
    return avcodec_open2(context, codec, nullptr);
}

int FakeD3d11va::sendPacket(AVCodecContext* context, const AVPacket* packet)
{
    // A null packet, which starts draining, goes through uncounted and cannot be swallowed or
    // given an error.
    if (!isHardware(context) || !packet)
        return avcodec_send_packet(context, packet);
    // Each call uses up an index, so a packet sent again after a refusal counts as a new one.
    const int index = packetIndex++;
    ++log->hardwarePackets;
    // With swallowFrom 3 and swallowUntil 5, packets 3 and 4 never reach FFmpeg but report success
    // unless sendErrors names them. The default of -1 turns swallowing off.
    if (index >= script.swallowFrom && index < script.swallowUntil && script.swallowFrom >= 0) {
        auto error = script.sendErrors.find(index);
        return error != script.sendErrors.end() ? error->second : 0;
    }
    // The packet is decoded first and a scripted error then replaces the result, so the decoder
    // state has advanced although the caller sees a failure.
    const int result = avcodec_send_packet(context, packet);
    auto error = script.sendErrors.find(index);
    return error != script.sendErrors.end() ? error->second : result;
}

int FakeD3d11va::receiveFrame(AVCodecContext* context, AVFrame* frame)
{
    if (!isHardware(context))
        return avcodec_receive_frame(context, frame);
    const int result = avcodec_receive_frame(context, scratch);
    if (result < 0)
        return result;
    // With receiveErrorAfter = 2 the third picture is dropped and EIO returned. The count stays at
    // 2, so only the flag keeps the next receive from failing too.
    if (pictureCount == script.receiveErrorAfter && !receiveErrorGiven) {
        receiveErrorGiven = true;
        av_frame_unref(scratch);
        return AVERROR(EIO);
    }
    ++pictureCount;
    ++log->hardwarePictures;
    // The clone holds its own references to the pixels, which leaves scratch free for the next
    // receive.
    AVFrame* software = av_frame_clone(scratch);
    av_frame_unref(scratch);
    if (!software)
        return AVERROR(ENOMEM);
    av_frame_unref(frame);
    // Copies timestamps and other metadata but not format, size or buffers, hence the assignments
    // that follow.
    av_frame_copy_props(frame, software);
    frame->format = AV_PIX_FMT_D3D11;
    frame->width = software->width;
    frame->height = software->height;
    // The buffer now owns the clone, so data[0] stays valid as long as some reference to this
    // buffer lives.
    frame->buf[0] = av_buffer_create(reinterpret_cast<std::uint8_t*>(software), sizeof(AVFrame),
                                     freeWrappedFrame, nullptr, 0);
    frame->data[0] = reinterpret_cast<std::uint8_t*>(software);
    return 0;
}

void FakeD3d11va::freeCodec(AVCodecContext** context)
{
    if (*context) {
        auto device = devices.find(*context);
        if (device != devices.end()) {
            av_buffer_unref(&device->second);
            // The entry must go with its context: a later context allocated at the same address
            // would otherwise pass for hardware.
            devices.erase(device);
        }
    }
    avcodec_free_context(context);
}

int FakeD3d11va::download(AVFrame* target, const AVFrame* source)
{
    // Failed downloads use up an index as well, so downloadFailsAt hits one call and the next one
    // works again.
    const int index = downloadIndex++;
    ++log->downloads;
    if (index == script.downloadFailsAt)
        return AVERROR(EIO);
    return toSemiPlanar(target, *softwarePicture(source));
}

}  // namespace CorvelaneTest
