/*
 * Opens an audio file, works out what it holds and how it will be delivered, and takes it all down
 * again. openStream runs the stages in order: demuxer, decoder, source description, then a DSD
 * converter or a resampler, and last the delivered format, its publication and the length. Each
 * stage reads fields of the shared Impl that earlier ones filled in, so their order matters.
 * reopenInput replaces only the demuxer and keeps the decoder. closeStream releases everything and
 * resets the state for the next open.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

extern "C" {
#include <libavutil/parseutils.h>
}

#include "media/probe/FfmpegError.h"
#include "media/probe/SoundLength.h"
#include "sound/decoder/detail/Operations.h"
#include "sound/decoder/detail/Seams.h"
#include "sound/fold/StereoFold.h"
#include "sound/registry/BackendRegistry.h"

namespace Corvelane::detail {
namespace {

using Impl = AudioFileDecoder::Impl;

// The WavPack entry is provisional: describeSampleWidths replaces its answer with that of the
// file's header.
constexpr AVCodecID losslessCodecs[] = {
    AV_CODEC_ID_FLAC, AV_CODEC_ID_SHORTEN, AV_CODEC_ID_ALAC,        AV_CODEC_ID_TTA,    AV_CODEC_ID_WAVPACK,
    AV_CODEC_ID_MLP,  AV_CODEC_ID_APE,     AV_CODEC_ID_WMALOSSLESS, AV_CODEC_ID_TRUEHD, AV_CODEC_ID_TAK,
};

constexpr AVCodecID floatPcmCodecs[] = {
    AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_F32BE, AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_F64BE,
};

struct DsdCodec {
    AVCodecID id;
    bool planar;
    bool lsbFirst;
};

constexpr DsdCodec dsdCodecs[] = {
    {AV_CODEC_ID_DSD_LSBF, false, true},
    {AV_CODEC_ID_DSD_MSBF, false, false},
    {AV_CODEC_ID_DSD_LSBF_PLANAR, true, true},
    {AV_CODEC_ID_DSD_MSBF_PLANAR, true, false},
};

template <typename Table, typename Id>
bool listed(const Table& table, Id id)
{
    for (const auto& entry : table)
        if (entry == id)
            return true;
    return false;
}

// Planar formats count too, as they are mapped to their packed twin first: FLTP becomes FLT.
bool isFloatFormat(AVSampleFormat format)
{
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    return packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL;
}

// A WavPack file is lossless only when its first block header says it is not hybrid.
bool wavPackIsPure(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[32] = {};
    // A file that cannot be opened, is shorter than the header or does not start with the block
    // mark counts as not lossless.
    if (!file.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    if (std::memcmp(header, "wvpk", 4) != 0)
        return false;
    // The flags are little-endian in bytes 24 to 27. With 0x0C in byte 24 and zeros after it,
    // flags & 8 is 8, so the file is hybrid.
    const std::uint32_t flags = header[24] | (header[25] << 8) | (header[26] << 16)
                                | (static_cast<std::uint32_t>(header[27]) << 24);
    constexpr std::uint32_t hybridFlag = 8;
    return (flags & hybridFlag) == 0;
}

// Shared by the first open and reopenInput, so both get the same options and time stamp handling.
// It reads d.path, which must be set before.
int openInputFile(Impl& d)
{
    AVDictionary* options = nullptr;
    // Only the file protocol is allowed, so the content of a file cannot make FFmpeg open a
    // network address.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int result = CorvelaneVideo::openInput(&d.input, d.path, &options, d.inputHolder);
    av_dict_free(&options);
    // Ogg dates a page's first packet only; FFmpeg would fill the others in from a guess of where
    // a seek landed, which can be a page or more off. Left undated, they are placed by counting.
    d.pagesDated = result >= 0 && std::strcmp(d.input->iformat->name, "ogg") == 0;
    if (d.pagesDated)
        d.input->flags |= AVFMT_FLAG_NOFILLIN;
    return result;
}

bool openFile(Impl& d, const std::filesystem::path& path, std::string& error)
{
    // Stored before the open because openInputFile takes the path from here, and kept for
    // reopenInput.
    d.path = path;
    const int result = openInputFile(d);
    if (result < 0) {
        error = ffmpegMessage("The audio file could not be opened: ", result);
        return false;
    }
    const int info = avformat_find_stream_info(d.input, nullptr);
    if (info < 0) {
        error = ffmpegMessage("The audio file metadata could not be read: ", info);
        return false;
    }
    return true;
}

bool openCodec(Impl& d, std::string& error)
{
    const AVCodec* decoder = nullptr;
    // A negative requestedStream leaves the choice to FFmpeg. On failure the result is an error
    // code, which is why streamIndex is set back to -1 below.
    d.streamIndex = av_find_best_stream(d.input, AVMEDIA_TYPE_AUDIO, d.requestedStream, -1, &decoder, 0);
    if (d.streamIndex < 0 || decoder == nullptr) {
        d.streamIndex = -1;
        error = d.requestedStream < 0 ? "No supported audio stream was found in this file."
                                      : "The requested audio stream was not found in this file.";
        return false;
    }
    d.codec = avcodec_alloc_context3(decoder);
    if (d.codec == nullptr) {
        error = "The audio decoder could not be allocated.";
        return false;
    }
    int result = avcodec_parameters_to_context(d.codec, d.stream()->codecpar);
    if (result >= 0) {
        // Frame time stamps are read in the stream's time base.
        d.codec->pkt_timebase = d.stream()->time_base;
        result = avcodec_open2(d.codec, decoder, nullptr);
    }
    if (result < 0) {
        error = ffmpegMessage("The audio decoder could not be opened: ", result);
        return false;
    }
    // The demuxer's name is a list such as "matroska,webm", so it is searched rather than
    // compared.
    if (std::strstr(d.input->iformat->name, "matroska") != nullptr && d.codec->delay > 0)
        d.preSkipFrames = d.codec->delay;
    const int rate = d.codec->sample_rate;
    // One tick of the stream's time base in frames, rounded up: with ticks of 1 ms at 44100 Hz,
    // 44.1 becomes 45.
    if (rate > 0)
        d.stampSlack = av_rescale_q_rnd(1, d.stream()->time_base, AVRational{1, rate},
                                        static_cast<AVRounding>(AV_ROUND_UP));
    return true;
}

void noteDsd(Impl& d)
{
    for (const DsdCodec& codec : dsdCodecs) {
        if (codec.id != d.codec->codec_id)
            continue;
        d.isDsd = true;
        d.dsdPlanar = codec.planar;
        d.dsdLsbFirst = codec.lsbFirst;
        // FFmpeg reports DSD rates in bytes per second per channel; a rate whose bits do not fit
        // 32 bits stays 0 and is refused as unsupported.
        const int bytesPerSecond = d.codec->sample_rate;
        // The largest rate accepted, 0x1FFFFFFF, times 8 is 0xFFFFFFF8 and still fits. A rate of
        // 352800 bytes per second gives 2822400 bits.
        d.dsdRate = bytesPerSecond > 0 && bytesPerSecond <= 0x1FFFFFFF ? static_cast<std::uint32_t>(bytesPerSecond) * 8u : 0;
    }
}

void describeSampleWidths(Impl& d, const std::filesystem::path& path)
{
    const AVCodecParameters* parameters = d.stream()->codecpar;
    const int bytesPerSample = av_get_bytes_per_sample(d.codec->sample_fmt);
    // The decoder's raw sample width is preferred, then the container's, then the coded width; the
    // size of the decoded sample is the last resort.
    int valid = d.codec->bits_per_raw_sample;
    if (valid <= 0)
        valid = parameters->bits_per_raw_sample;
    if (valid <= 0)
        valid = d.codec->bits_per_coded_sample;
    if (valid <= 0)
        valid = 8 * bytesPerSample;
    d.validBits = static_cast<std::uint16_t>(std::clamp(valid, 0, 65535));
    d.containerBits = static_cast<std::uint16_t>(8 * bytesPerSample);

    const char* name = avcodec_get_name(d.codec->codec_id);
    d.lossless = listed(losslessCodecs, d.codec->codec_id)
                 || (std::strlen(name) >= 4 && std::strncmp(name, "pcm_", 4) == 0);
    if (d.codec->codec_id == AV_CODEC_ID_WAVPACK)
        d.lossless = wavPackIsPure(path);
    // Besides the float PCM codecs, a lossless codec counts as float when its decoder puts out
    // float samples.
    d.isFloat = listed(floatPcmCodecs, d.codec->codec_id) || (d.lossless && isFloatFormat(d.codec->sample_fmt));

    // Decoders often put samples in wider words than the source has, so the container is derived
    // from the valid bits: 16 gives 16, 20 gives 24, and anything above 24 gives 32.
    if (d.lossless && !d.isFloat && d.validBits != 0)
        d.containerBits = d.validBits <= 16 ? 16 : d.validBits <= 24 ? 24 : 32;
    // A lossy source has no sample width of its own, so the decoder's output format stands in:
    // float output is described as 32 bits in 32. DSD is left out because openDsd describes it
    // afterwards.
    if (!d.lossless && !d.isDsd) {
        d.isFloat = isFloatFormat(d.codec->sample_fmt);
        d.validBits = d.isFloat ? 32 : static_cast<std::uint16_t>(8 * bytesPerSample);
        d.containerBits = d.validBits;
    }
}

bool describeSource(Impl& d, const std::filesystem::path& path, std::string& error)
{
    // Must run before describeSampleWidths, which tests isDsd.
    noteDsd(d);
    // Provisional for DSD, where openDsd replaces it with the PCM rate.
    d.sourceRate = d.codec->sample_rate > 0 ? static_cast<std::uint32_t>(d.codec->sample_rate) : 0;
    const int count = d.codec->ch_layout.nb_channels;
    if (count < 1 || count > 65535) {
        error = "The audio stream has an invalid channel count.";
        return false;
    }
    d.channels = static_cast<std::uint16_t>(count);
    describeSampleWidths(d, path);

    const AVCodecParameters* parameters = d.stream()->codecpar;
    d.bitRate = parameters->bit_rate > 0 ? parameters->bit_rate : d.input->bit_rate > 0 ? d.input->bit_rate : 0;
    d.codecName = d.codec->codec->name;

    // The byte rate must fit the 32-bit field of the format the engine and the output share.
    const std::uint64_t deliveredChannels = stereoFoldApplies(d.channels) ? 2 : d.channels;
    // Engine samples are doubles, hence the 8 bytes: stereo at 48000 Hz makes 768000 bytes per
    // second. The product is formed in 64 bits so that it cannot wrap before the check.
    const std::uint64_t bytesPerSecond = deliveredChannels * 8 * std::uint64_t{d.sourceRate};
    if (d.sourceRate < 1 || d.channels == 0 || bytesPerSecond > std::numeric_limits<std::uint32_t>::max()) {
        error = "The audio stream has an unsupported sample rate or channel layout.";
        return false;
    }
    if (d.codec->ch_layout.nb_channels == 0)
        av_channel_layout_default(&d.codec->ch_layout, d.channels);
    // Only a layout in native order carries a speaker mask; with any other order channelMask is
    // not set here.
    if (d.codec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        d.channelMask = static_cast<std::uint32_t>(d.codec->ch_layout.u.mask & 0xFFFFFFFFu);
    return true;
}

// The output layout is copied first because setUpResampler reads it from d. Both sides start with
// the same layout and rate, so at first only the sample format changes, to double.
bool prepareConversion(Impl& d, std::string& error)
{
    int result = av_channel_layout_copy(&d.outputLayout, &d.codec->ch_layout);
    if (result >= 0)
        result = setUpResampler(d, d.codec->ch_layout, d.codec->sample_fmt, static_cast<int>(d.sourceRate));
    if (result < 0) {
        error = ffmpegMessage("The audio output format could not be prepared: ", result);
        return false;
    }
    return true;
}

void tryPassthrough(Impl& d)
{
    d.passthrough = false;
    // Bursts must reach the receiver unaltered, so a source that is folded to stereo or converted
    // from DSD stays PCM.
    if (!d.passthroughAllowed || d.isDsd || d.foldActive)
        return;
    std::string ignored;
    if (!openIec61937(d, ignored))
        return;  // not an error: the file plays as PCM
    d.passthrough = true;
    // The bursts travel as 16-bit stereo, 2 channels of 2 bytes or 4 bytes a frame: at 48000 Hz
    // that is 192000 bytes per second.
    d.format.channels = 2;
    d.format.bitsPerSample = 16;
    d.format.blockAlign = 4;
    d.format.bytesPerSecond = 4 * d.sourceRate;
}

// Matroska keeps a stream's own length only in its "DURATION" tag (HH:MM:SS.fraction); without it
// a sound that ends before the picture would be taken to last the whole file. Microseconds, 0 when
// absent or not a length.
std::int64_t taggedMicroseconds(const AVStream* stream)
{
    const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "DURATION", nullptr, 0);
    // A text no real file holds (beyond a few thousand years) is no length either.
    constexpr std::int64_t longest = 100'000'000'000LL * AV_TIME_BASE;
    std::int64_t microseconds = 0;
    // A tag of "00:03:25.500" yields 205500000. The bound also keeps the later rescaling to frames
    // away from extreme values.
    if (!tag || av_parse_time(&microseconds, tag->value, 1) < 0 || microseconds >= longest)
        return 0;
    return std::max<std::int64_t>(microseconds, 0);
}

// Whether a length of FRAMES (of sourceRate) fits what the file's size can hold: a length beyond
// it came from a damaged header (a FLAC total, an MP3 frame count) and is no length.
bool fitsTheFile(const Impl& d, std::int64_t frames)
{
    // With no known limit every length is accepted; otherwise the limit in seconds is turned into
    // frames of sourceRate.
    const std::optional<double> longest = CorvelaneVideo::longestSound(*d.stream()->codecpar, inputBytes(d));
    return !longest || static_cast<double>(frames) <= *longest * d.sourceRate;
}

// Takes the first length found: the stream's own, then the Matroska tag, then that of the whole
// file. A length of 0 means unknown.
void measureLength(Impl& d)
{
    if (d.isDsd && d.lengthFrames != 0)
        return;  // the DSD open has measured it from the file's own header
    const AVRational frames{1, static_cast<int>(d.sourceRate)};
    const AVStream* stream = d.stream();
    std::int64_t length = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        length = av_rescale_q(stream->duration, stream->time_base, frames);
    else if (const std::int64_t tagged = taggedMicroseconds(stream); tagged > 0)
        length = av_rescale_q(tagged, AV_TIME_BASE_Q, frames);
    else if (d.input->duration != AV_NOPTS_VALUE && d.input->duration > 0)
        length = av_rescale_q(d.input->duration, AV_TIME_BASE_Q, frames);
    d.lengthFrames = length > 0 && fitsTheFile(d, length) ? static_cast<std::uint64_t>(length) : 0;

    const std::int64_t preSkip = stream->codecpar->initial_padding;
    // The padding at the start is not played, so a length of 480312 with 312 frames of padding
    // becomes 480000. The comparison keeps the unsigned subtraction from wrapping and leaves an
    // unknown length at 0.
    if (d.codec->codec_id == AV_CODEC_ID_OPUS && preSkip > 0 && static_cast<std::uint64_t>(preSkip) < d.lengthFrames)
        d.lengthFrames -= static_cast<std::uint64_t>(preSkip);
}

}  // namespace

// Opens d.path again and leaves reading at the first packet; a caller that wants another place
// must seek afterwards. Decoder, resampler and end flags are not touched here.
int reopenInput(Impl& d)
{
    CorvelaneVideo::closeInput(&d.input, d.inputHolder);
    d.input = nullptr;
    int result = openInputFile(d);
    if (result >= 0)
        result = avformat_find_stream_info(d.input, nullptr);
    // The decoder is kept, so the file must still have a stream of the same codec at the same
    // index. The unsigned cast makes an index of -1 fail the check too.
    if (result >= 0 && (static_cast<unsigned>(d.streamIndex) >= d.input->nb_streams
                        || d.stream()->codecpar->codec_id != d.codec->codec_id))
        result = AVERROR_STREAM_NOT_FOUND;
    return result;
}

// The size of the open file, or 0 when it is unknown; withinTheFile takes 0 to mean that there is
// no limit to check against.
std::int64_t inputBytes(const Impl& d)
{
    const std::int64_t size = d.input->pb != nullptr ? avio_size(d.input->pb) : 0;
    return std::max<std::int64_t>(size, 0);
}

std::string ffmpegMessage(const char* prefix, int code)
{
    return prefix + CorvelaneVideo::ffmpegErrorText(code);
}

// On false, whatever was opened so far stays in d, and closeStream is what releases it.
bool openStream(Impl& d, const std::filesystem::path& path, std::string& error)
{
    if (!openFile(d, path, error) || !openCodec(d, error) || !describeSource(d, path, error))
        return false;
    if (d.isDsd && !openDsd(d, path, error))
        return false;
    if (!d.isDsd && !prepareConversion(d, error))
        return false;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (d.packet == nullptr || d.frame == nullptr) {
        error = "The audio decoder buffers could not be allocated.";
        return false;
    }
    // Decided before tryPassthrough, which declines when folding is active.
    d.foldActive = stereoFoldApplies(d.channels);
    if (d.foldActive)
        buildStereoFold(d);
    d.format = enginePcmFormat(d.sourceRate, d.channels);
    prepareSpeed(d);
    // Has to come between enginePcmFormat and publishSource: it overwrites parts of the PCM
    // format, and the registry must get the result.
    tryPassthrough(d);
    publishSource(d);
    // Lengths are counted in frames of sourceRate, which is final by now for DSD as well.
    measureLength(d);
    d.fileLengthFrames = d.lengthFrames;
    return true;
}

// Registers the source under the address of d.format, the same key closeStream uses to clear it.
void publishSource(Impl& d)
{
    SourceFormat source;
    source.sampleRate = d.format.sampleRate;
    source.channels = d.foldActive ? 2 : d.channels;
    // describeDsd sets 1 bit for the stored data, but the engine receives converted PCM, so DSD is
    // published as 24 bits in 32.
    source.validBits = d.isDsd ? 24 : d.validBits;
    source.containerBits = d.isDsd ? 32 : d.containerBits;
    // Folded sound and bursts both have two channels, whatever the source had; mask 3 is front
    // left and front right.
    source.channelMask = d.foldActive || d.passthrough ? 3 : d.channelMask;
    source.isFloat = d.isFloat;
    source.lossless = d.lossless;
    source.dsdRate = d.isDsd ? d.dsdRate : 0;
    source.passthrough = d.passthrough;
    // openIec61937 accepts only AC-3 and DTS, so a codec other than AC-3 is DTS here.
    if (d.passthrough)
        source.iecFormatTag = d.codec->codec_id == AV_CODEC_ID_AC3 ? 0x0092 : 0x0008;
    BackendRegistry::instance().setRequest(&d.format, source);
}

// Also works on a stream that was opened only in part, as the FFmpeg free functions used here
// accept null pointers. The fields are reset one by one, so a new per-file field in Impl needs its
// line here.
void closeStream(Impl& d)
{
    closeIec61937(d);
    d.passthrough = false;
    d.foldActive = false;
    d.foldLeft.clear();
    d.foldRight.clear();
    d.hasTrackRange = false;
    d.trackStart = d.trackLength = d.trackDelivered = 0;
    closeDsd(d);
    d.isDsd = d.dsdPlanar = d.dsdLsbFirst = false;
    d.dsdRate = 0;
    d.dsdDataBytes = d.dsdBytesPerFrame = d.dsdOutputFrame = d.dsdBytePosition = 0;
    d.dsdSkipFrames = d.dsdTargetFrame = d.dsdSeekBytes = 0;
    d.dsdFirstPacket = true;
    d.dsdFlushed = false;
    BackendRegistry::instance().clear(&d.format);

    swr_free(&d.resampler);
    av_channel_layout_uninit(&d.outputLayout);
    av_channel_layout_uninit(&d.resamplerLayout);
    d.resamplerFormat = AV_SAMPLE_FMT_NONE;
    d.resamplerRate = 0;
    av_frame_free(&d.frame);
    av_packet_free(&d.packet);
    avcodec_free_context(&d.codec);
    CorvelaneVideo::closeInput(&d.input, d.inputHolder);
    d.input = nullptr;
    d.path.clear();
    d.streamIndex = -1;

    d.sourceRate = 0;
    d.channels = d.validBits = d.containerBits = 0;
    d.channelMask = 0;
    d.isFloat = d.lossless = false;
    d.bitRate = 0;
    d.lengthFrames = d.fileLengthFrames = 0;
    d.format = AudioFormat{};
    d.codecName.clear();
    d.output.clear();
    // Left set, these would make the next file look finished: decodeDsd, for one, reads no packet
    // while inputEnded is true.
    d.inputEnded = d.decoderFlushed = d.resamplerDrained = false;
    d.lastError.clear();
    d.decodeErrorCount = 0;
    d.consecutiveErrors = 0;
    d.skipToTarget = false;
    d.targetFrame = 0;
    // openCodec sets this and stampSlack only under certain conditions, so without the reset the
    // values of the previous file would carry over.
    d.preSkipFrames = 0;
    d.stampSlack = 0;
    d.seekedToStart = d.startChecked = false;
    d.seekRetries = 0;
    d.stretchActive = false;
    d.passthroughLost = false;
    d.passthroughLostError.clear();
    d.readRestarted = false;
    d.nextFrame = d.restartFrame = 0;
}

}  // namespace Corvelane::detail
