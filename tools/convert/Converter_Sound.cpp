/*
 * Carries the sound from its own opening of the input through decoder, resampler and a sample FIFO
 * to the encoder. The decoder is opened before the encoder, whose channels and rate are planned
 * from the decoder's figures. Each step reads one packet and pushes its samples on as far as full
 * encoder frames allow; the rest waits in the FIFO, since the two sides' frame sizes can differ.
 * At the end each stage is flushed in the order of the flow. nextSample is the output position, in
 * samples at the output rate, from which time stamps and progress come.
 */
#include "tools/convert/detail/Converter.h"

#include "media/probe/FfmpegError.h"
#include "platform/mfenc/MfEncoders.h"
#include "platform/text/Unicode.h"
#include "tools/common/PacketReads.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cmath>

namespace CorvelaneVideo {

namespace {

// A layout the resampler can mix from: an unspecified order stands for the default layout of
// that many channels.
AVChannelLayout usableLayout(const AVChannelLayout& layout)
{
    AVChannelLayout usable{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&usable, std::max(layout.nb_channels, 1));
    else
        av_channel_layout_copy(&usable, &layout);
    return usable;
}

}  // namespace

bool Converter::setUpSound()
{
    AVDictionary* options = nullptr;
    // Only local files may be opened, so an input that refers to network addresses does not make
    // FFmpeg fetch them.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string input = platform::wideToUtf8(job.input);
    const int opened = avformat_open_input(&soundInput, input.c_str(), nullptr, &options);
    // Freed before the result is checked, so both outcomes release the entries that the open call
    // left unused.
    av_dict_free(&options);
    if (opened < 0)
        return fail("The sound could not be opened: " + ffmpegErrorText(opened));
    if (avformat_find_stream_info(soundInput, nullptr) < 0)
        return fail("The sound could not be read.");
    // The container's start is in microseconds: 1400000 becomes 1.4 s. resampleToFifo measures the
    // lead of the first sound from here.
    if (soundInput->start_time != AV_NOPTS_VALUE)
        soundStart = soundInput->start_time / 1000000.0;
    soundIndex = soundInfo->index;
    // The index comes from the earlier probe and not from this context, so it is checked before it
    // is used on the streams array.
    if (soundIndex < 0 || soundIndex >= static_cast<int>(soundInput->nb_streams))
        return fail("The sound could not be read.");
    return openSoundDecoder() && openSoundEncoder();
}

bool Converter::openSoundDecoder()
{
    const AVStream* stream = soundInput->streams[soundIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return fail("This sound format cannot be decoded.");
    soundDecoder = avcodec_alloc_context3(codec);
    if (!soundDecoder || avcodec_parameters_to_context(soundDecoder, stream->codecpar) < 0)
        return fail("The sound decoder could not be started.");
    // Frame time stamps are read in this unit when the lead is worked out.
    soundDecoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(soundDecoder, codec, nullptr) < 0)
        return fail("The sound decoder could not be started.");
    return true;
}

bool Converter::openSoundEncoder()
{
    soundCodec = job.audioCodec;
    // A decoder that learns its format from the first packet leaves the probe's figures.
    const int sourceChannels = soundDecoder->ch_layout.nb_channels > 0 ? soundDecoder->ch_layout.nb_channels
                                                                       : soundInfo->channels;
    const int sourceRate = soundDecoder->sample_rate > 0 ? soundDecoder->sample_rate : soundInfo->sampleRate;
    const SoundPlan plan = soundPlanFor(soundCodec, sourceChannels, sourceRate, job.stereo, job.audioKbps);
    soundEncoderName = plan.encoder;
    const AVCodec* codec = mfenc::avcodec_find_encoder_by_name(plan.encoder.c_str());
    if (!codec)
        return fail("The sound encoder " + plan.encoder + " is not available.");
    channels = plan.channels;
    rate = plan.sampleRate;
    // The FIFO, the resampler's output and the encoder's frames all use this one format, so it has
    // to be settled before any of them is made.
    sampleFormat = soundSampleFormat(soundCodec, codec->sample_fmts);
    soundEncoder = avcodec_alloc_context3(codec);
    if (!soundEncoder)
        return fail("Out of memory.");
    av_channel_layout_default(&soundEncoder->ch_layout, channels);
    soundEncoder->sample_rate = rate;
    soundEncoder->sample_fmt = sampleFormat;
    // One tick is one sample, so pts can be a plain sample count: at 48000 Hz, pts 48000 is 1 s.
    soundEncoder->time_base = {1, rate};
    // A plan without a bit rate leaves the encoder's default in place.
    if (plan.bitRate > 0)
        soundEncoder->bit_rate = plan.bitRate;
    if (globalHeader)
        soundEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (mfenc::avcodec_open2(soundEncoder, codec, nullptr) < 0)
        return fail("The sound encoder " + plan.encoder + " could not be started.");
    result.audioEncoder = plan.encoder;

    // Decoders that learn their format only from the first packet are set up at the first frame.
    if (soundDecoder->sample_fmt != AV_SAMPLE_FMT_NONE && soundDecoder->sample_rate > 0 &&
        soundDecoder->ch_layout.nb_channels > 0 &&
        !configureResampler(soundDecoder->ch_layout, soundDecoder->sample_fmt, soundDecoder->sample_rate))
        return false;
    // Starts with room for one sample; writing to it enlarges it as needed.
    fifo = av_audio_fifo_alloc(sampleFormat, channels, 1);
    if (!fifo)
        return fail("Out of memory.");
    soundStream = avformat_new_stream(output, nullptr);
    if (!soundStream)
        return fail("Out of memory.");
    avcodec_parameters_from_context(soundStream->codecpar, soundEncoder);
    soundStream->time_base = soundEncoder->time_base;
    if (!soundInfo->language.empty())
        av_dict_set(&soundStream->metadata, "language", soundInfo->language.c_str(), 0);
    return true;
}

// Rebuilds the resampler for a new input side; the output side is the encoder's layout, format and
// rate each time. Samples still held by the old resampler are lost here, so a caller in mid-stream
// must drain it first. The input side is remembered for resamplerMatches.
bool Converter::configureResampler(const AVChannelLayout& layout, AVSampleFormat format, int sourceRate)
{
    swr_free(&resampler);
    // The member owns its layout, so the old one is released before it is overwritten.
    av_channel_layout_uninit(&resamplerLayout);
    resamplerLayout = usableLayout(layout);
    resamplerFormat = format;
    resamplerRate = sourceRate;
    if (swr_alloc_set_opts2(&resampler, &soundEncoder->ch_layout, sampleFormat, rate, &resamplerLayout,
                            format, sourceRate, 0, nullptr) < 0 ||
        !resampler)
        return fail("The sound converter could not be made.");
    // Applies only when channels are mixed down, such as 5.1 to stereo (2 < 6), and must be set
    // before swr_init, which builds the mixing matrix.
    if (channels < resamplerLayout.nb_channels)
        av_opt_set_double(resampler, "rematrix_volume", 1.4, 0);
    if (swr_init(resampler) < 0)
        return fail("The sound converter could not be started.");
    return true;
}

bool Converter::soundStep()
{
    const int read = readToolPacket(soundInput, packet);
    if (read < 0) {
        // The end of a truncated file is an end too; any other failure must not pass as one.
        const bool atEnd = read == AVERROR_EOF || (soundInput->pb && avio_feof(soundInput->pb));
        if (!atEnd)
            return fail("The sound could not be read.");
        return finishSound();
    }
    bool ok = true;
    // Packets of other streams are read and dropped, as this context delivers the whole file.
    if (packet->stream_index == soundIndex)
        ok = decodeSoundPacket(packet);
    // Runs on failure too, so the packet is empty before it is read into again.
    av_packet_unref(packet);
    if (ok)
        reportProgress();
    return ok;
}

// A null packet puts the decoder into draining, and the loop then delivers the frames it still
// holds. Taking all ready frames after each packet leaves the decoder able to accept the next one.
bool Converter::decodeSoundPacket(const AVPacket* sent)
{
    if (avcodec_send_packet(soundDecoder, sent) < 0)
        return true;  // a damaged packet is left out
    while (avcodec_receive_frame(soundDecoder, soundFrame) >= 0) {
        decodedSamples += soundFrame->nb_samples;
        const bool ok = resampleToFifo(soundFrame);
        av_frame_unref(soundFrame);
        if (!ok)
            return false;
    }
    return true;
}

bool Converter::finishSound()
{
    // The order follows the samples: the decoder's last frames, then the resampler's tail, then
    // the FIFO's remainder as a short last frame. Another order would leave samples behind in an
    // earlier stage.
    if (!decodeSoundPacket(nullptr) || !resampleToFifo(nullptr) || !encodeFromFifo(true))
        return false;
    mfenc::avcodec_send_frame(soundEncoder, nullptr);
    if (!drainEncoder(soundEncoder, soundStream))
        return false;
    soundDone = true;
    return true;
}

// Converts one frame into the FIFO and encodes the full chunks now there; a null frame drains the
// resampler instead. The lead is settled before any sample of the frame is encoded, because
// encoding uses nextSample as the time stamp.
bool Converter::resampleToFifo(const AVFrame* frame)
{
    if (frame && !firstSoundFrameSeen && frame->pts != AV_NOPTS_VALUE) {
        firstSoundFrameSeen = true;
        // Sound that starts after the container does keeps its place against the picture.
        const double lead = frame->pts * av_q2d(soundDecoder->pkt_timebase) - soundStart;
        // With a time base of 1/90000, pts 135000 is 1.5 s; a container start of 1.4 s leaves a
        // lead of 0.1 s, or 4800 samples at 48000 Hz. Leads of 50 ms or less are ignored.
        if (lead > 0.05) {
            nextSample = std::llround(rate * lead);
            leadSamples = nextSample;
        }
    }
    // A layout, format or rate change mid-file (5.1 to 2.0 in a broadcast) would hand the
    // resampler planes it does not have: flush what it holds and set its input side again.
    if (frame && !resamplerMatches(*frame)) {
        // The old samples must reach the FIFO now, because configureResampler frees the resampler
        // that holds them.
        if (resampler && !convertIntoFifo(nullptr))
            return false;
        if (!configureResampler(frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                frame->sample_rate))
            return false;
    }
    if (!resampler)
        return true;  // nothing was ever decoded
    return convertIntoFifo(frame) && encodeFromFifo(false);
}

// A container without time stamps (MP3, FLAC, AC-3 as they are) cannot hold the lead: its file
// holds only the sound encoded.
double Converter::heldSoundTime() const
{
    const bool timed = !(output->oformat->flags & AVFMT_NOTIMESTAMPS);
    // At 48000 Hz, nextSample 484800 with a lead of 4800 gives 10.1 s in a timed container and
    // 10.0 s in one without time stamps.
    return static_cast<double>(timed ? nextSample : nextSample - leadSamples) / rate;
}

bool Converter::resamplerMatches(const AVFrame& frame) const
{
    if (!resampler || frame.format != resamplerFormat || frame.sample_rate != resamplerRate)
        return false;
    // Goes through the same normalising as the stored layout; otherwise an unspecified stereo
    // layout would differ from the default one and cause a rebuild at each frame.
    AVChannelLayout layout = usableLayout(frame.ch_layout);
    const bool same = av_channel_layout_compare(&layout, &resamplerLayout) == 0;
    av_channel_layout_uninit(&layout);
    return same;
}

// With a null frame no input goes in, and the call only brings out what the resampler still holds.
bool Converter::convertIntoFifo(const AVFrame* frame)
{
    const int inputSamples = frame ? frame->nb_samples : 0;
    // Room for the held samples plus the new ones at the output rate, rounded up, with 64 spare:
    // 1024 samples from 44100 to 48000 Hz with nothing held need 1115, so 1179 are allocated.
    const std::int64_t capacity =
        av_rescale_rnd(swr_get_delay(resampler, resamplerRate) + inputSamples, rate, resamplerRate,
                       AV_ROUND_UP) + 64;
    // One pointer per channel, enough for planar formats; a packed format uses only the first.
    std::vector<std::uint8_t*> planes(static_cast<std::size_t>(channels), nullptr);
    if (capacity > INT32_MAX ||
        av_samples_alloc(planes.data(), nullptr, channels, static_cast<int>(capacity), sampleFormat, 0) < 0)
        return fail("Out of memory.");
    const int converted =
        swr_convert(resampler, planes.data(), static_cast<int>(capacity),
                    frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, inputSamples);
    const bool stored = converted >= 0 &&
                        av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes.data()), converted) >= converted;
    // All planes lie in one block that starts at the first pointer, so this releases them all,
    // whether or not the write succeeded.
    av_freep(&planes[0]);
    if (!stored)
        return fail("The sound could not be converted.");
    return true;
}

bool Converter::encodeFromFifo(bool final)
{
    // A frame size of 0 means that the encoder sets no fixed size, and 1024 samples are taken at a
    // time.
    const int chunk = soundEncoder->frame_size > 0 ? soundEncoder->frame_size : 1024;
    // With 2500 samples and a chunk of 1024, two frames go out and 452 samples stay for the next
    // call; only a final call sends them as a short frame.
    while (av_audio_fifo_size(fifo) >= chunk || (final && av_audio_fifo_size(fifo) > 0)) {
        const int samples = std::min(av_audio_fifo_size(fifo), chunk);
        std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                           [](AVFrame* f) { av_frame_free(&f); });
        if (!frame)
            return fail("Out of memory.");
        frame->nb_samples = samples;
        frame->format = sampleFormat;
        frame->sample_rate = rate;
        if (av_channel_layout_copy(&frame->ch_layout, &soundEncoder->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0)
            return fail("Out of memory.");
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), samples) < samples)
            return fail("The sound buffer failed.");
        // The stamp is the position of the frame's first sample, so it is taken before nextSample
        // moves past the frame.
        frame->pts = nextSample;
        nextSample += samples;
        soundTime = static_cast<double>(nextSample) / rate;
        const int sent = mfenc::avcodec_send_frame(soundEncoder, frame.get());
        if (sent < 0)
            return fail("The sound encoder refused a frame: " + ffmpegErrorText(sent));
        if (!drainEncoder(soundEncoder, soundStream))
            return false;
    }
    return true;
}

}  // namespace CorvelaneVideo
