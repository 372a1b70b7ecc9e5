// DSD sources: FFmpeg only demuxes them; the raw bytes of each packet go through the decoder's
// DsdConverter and come out as engine PCM at the rate the engine's policy chose.
#include <algorithm>

#include "sound/decoder/detail/Operations.h"
#include "sound/decoder/detail/Seams.h"
#include "sound/dsd/DsdHeader.h"
#include "sound/dsd/DsdRate.h"

namespace Corvelane::detail {
namespace {

using Impl = AudioFileDecoder::Impl;

AVRational byteTimeBase(const Impl& d)
{
    return AVRational{1, static_cast<int>(d.dsdRate / 8)};
}

// The data bytes per channel that FFmpeg's durations suggest, 0 when it knows none.
std::uint64_t estimatedDataBytes(const Impl& d)
{
    const AVStream* stream = d.stream();
    std::int64_t bytes = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        bytes = av_rescale_q(stream->duration, stream->time_base, byteTimeBase(d));
    else if (d.input->duration != AV_NOPTS_VALUE && d.input->duration > 0)
        bytes = av_rescale_q(d.input->duration, AV_TIME_BASE_Q, byteTimeBase(d));
    return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
}

// A count of data bytes per channel, or 0 when it is beyond what the file holds (a damaged
// header): DSD is stored uncompressed.
std::uint64_t withinTheFile(const Impl& d, std::uint64_t bytesPerChannel)
{
    const std::int64_t fileBytes = inputBytes(d);
    if (fileBytes == 0)
        return bytesPerChannel;
    return bytesPerChannel <= static_cast<std::uint64_t>(fileBytes) / d.channels ? bytesPerChannel : 0;
}

void describeDsd(Impl& d)
{
    d.validBits = 1;
    d.containerBits = 1;
    d.isFloat = false;
    d.lossless = false;
    d.channelMask = 0;
    d.bitRate = static_cast<std::int64_t>(d.dsdRate) * d.channels;
    d.codecName = dsdRateName(d.dsdRate);
}

// The positions of the first packet after open or a seek: where its bytes lie in the file.
void placeFirstPacket(Impl& d)
{
    d.dsdFirstPacket = false;
    std::uint64_t position = d.dsdSeekBytes;
    if (d.packet->pts != AV_NOPTS_VALUE) {
        const std::int64_t bytes = av_rescale_q(d.packet->pts, d.stream()->time_base, byteTimeBase(d));
        position = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    }
    d.dsdBytePosition = position;
    d.dsdOutputFrame = d.dsdConverter->reset(position);
    d.dsdSkipFrames = d.dsdTargetFrame > d.dsdOutputFrame ? d.dsdTargetFrame - d.dsdOutputFrame : 0;
}

// Feeds the packet's bytes, cut at the declared end of the data, to the converter.
void convertPacket(Impl& d)
{
    const std::uint64_t channels = d.channels;
    const std::uint64_t perChannel = static_cast<std::uint64_t>(d.packet->size) / channels;
    if (d.dsdFirstPacket)
        placeFirstPacket(d);
    std::uint64_t used = perChannel;
    if (d.dsdDataBytes != 0)
        used = std::min(used, d.dsdDataBytes > d.dsdBytePosition ? d.dsdDataBytes - d.dsdBytePosition : 0);
    if (used == 0)
        return;

    const std::uint8_t* data = d.packet->data;
    std::vector<const std::uint8_t*>& starts = d.dsdChannelStarts;
    starts.resize(channels);
    if (d.dsdPlanar) {
        for (std::uint64_t i = 0; i < channels; ++i)
            starts[i] = data + i * perChannel;
    } else {
        d.dsdChannelBytes.resize(channels);
        for (std::uint64_t i = 0; i < channels; ++i) {
            std::vector<std::uint8_t>& bytes = d.dsdChannelBytes[i];
            bytes.resize(used);
            for (std::uint64_t j = 0; j < used; ++j)
                bytes[j] = data[i + channels * j];
            starts[i] = bytes.data();
        }
    }
    d.dsdOutputFrame += d.dsdConverter->process(starts.data(), used, d.dsdPcm);
    d.dsdBytePosition += used;
}

// Moves the converted frames to the block, less those still before a seek target.
bool appendDsdOutput(Impl& d)
{
    const std::uint64_t channels = d.channels;
    const std::uint64_t frames = d.dsdPcm.size() / channels;
    const std::uint64_t dropped = std::min(frames, d.dsdSkipFrames);
    d.dsdSkipFrames -= dropped;
    const double* kept = d.dsdPcm.data() + dropped * channels;
    d.output.append(reinterpret_cast<const std::uint8_t*>(kept), (frames - dropped) * channels * sizeof(double));
    d.dsdPcm.clear();
    return d.output.size() > 0;
}

bool dataComplete(const Impl& d)
{
    return d.dsdDataBytes != 0 && d.dsdBytePosition >= d.dsdDataBytes;
}

}  // namespace

bool openDsd(Impl& d, const std::filesystem::path& path, std::string& error)
{
    const std::uint32_t rate = dsdPcmRate(d.dsdRate, d.dsdPolicy44, d.dsdPolicy48);
    if (rate == 0) {
        error = "This DSD sample rate is not supported.";
        return false;
    }
    d.sourceRate = rate;
    d.dsdBytesPerFrame = d.dsdRate / rate / 8;
    d.dsdConverter = std::make_unique<DsdConverter>(d.dsdRate, rate, d.channels, d.dsdLsbFirst);
    if (!d.dsdConverter->prepared()) {
        error = "The DSD converter could not be prepared.";
        return false;
    }
    describeDsd(d);
    d.dsdDataBytes = withinTheFile(d, dsdDataBytesPerChannel(path, d.channels));
    if (d.dsdDataBytes == 0)
        d.dsdDataBytes = withinTheFile(d, estimatedDataBytes(d));
    d.lengthFrames = d.dsdDataBytes / d.dsdBytesPerFrame;
    d.dsdFirstPacket = true;
    d.dsdFlushed = false;
    return true;
}

bool decodeDsd(Impl& d, std::string&)
{
    d.output.clear();
    d.dsdPcm.clear();
    while (!d.inputEnded) {
        if (av_read_frame(d.input, d.packet) < 0) {
            d.inputEnded = true;
            break;
        }
        if (d.packet->stream_index == d.streamIndex && d.packet->size > 0)
            convertPacket(d);
        av_packet_unref(d.packet);
        if (appendDsdOutput(d))
            return true;
        if (dataComplete(d))
            d.inputEnded = true;
    }
    if (d.dsdFlushed)
        return false;
    d.dsdFlushed = true;
    // The frames owed are those of the bytes really read: a file cut short ends where its data
    // does instead of playing silence up to the length its header declares.
    d.dsdOutputFrame += d.dsdConverter->flush(d.dsdBytePosition, d.dsdPcm);
    return appendDsdOutput(d);
}

bool seekDsd(Impl& d, std::uint64_t frame, std::string& error)
{
    // Start early enough that the filter holds real data by the time FRAME is made.
    const std::uint64_t lead = d.dsdConverter->filterBytes() / 2 + 8;
    const std::uint64_t target = frame * d.dsdBytesPerFrame;
    const std::uint64_t bytes = target > lead ? target - lead : 0;
    const std::int64_t timestamp = av_rescale_q(static_cast<std::int64_t>(bytes), byteTimeBase(d), d.stream()->time_base);
    const int result = av_seek_frame(d.input, d.streamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        error = ffmpegMessage("The audio file could not be repositioned: ", result);
        return false;
    }
    av_packet_unref(d.packet);
    resetBuffers(d);
    d.dsdPcm.clear();
    d.dsdFirstPacket = true;
    d.dsdFlushed = false;
    d.dsdSeekBytes = bytes;
    d.dsdTargetFrame = frame;
    return true;
}

void closeDsd(Impl& d)
{
    d.dsdConverter.reset();
    d.dsdPcm.clear();
    d.dsdChannelBytes.clear();
    d.dsdChannelStarts.clear();
}

}  // namespace Corvelane::detail
