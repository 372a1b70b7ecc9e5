/*
 * Carries one conversion from probing to the finished file. convert picks the streams, opens the
 * container, sets up the picture and sound paths, writes the header and hands over to mainLoop,
 * which takes one picture or sound step at a time until both are done. Failures put their text
 * into result through fail and travel up as false; run then deletes the output if it had been
 * opened. The destructor releases whatever was set up, however far the job got.
 */
#include "tools/convert/detail/Converter.h"

#include "media/probe/FfmpegError.h"
#include "media/probe/Probe.h"
#include "platform/mfenc/MfEncoders.h"
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"
#include "tools/common/OutputFile.h"

#include <new>
#include <system_error>

namespace CorvelaneVideo {

ConvertResult runConvert(const ConvertJob& job)
{
    Converter converter(job);
    return converter.run();
}

Converter::Converter(const ConvertJob& job) : job(job), outputUtf8(platform::wideToUtf8(job.output)) {}

Converter::~Converter()
{
    if (decoder)
        decoder->stop();
    // Comes before the output context is freed, because the open file's pb belongs to that
    // context.
    closeFile();
    if (output)
        avformat_free_context(output);
    mfenc::avcodec_free_context(&pictureEncoder);
    mfenc::avcodec_free_context(&soundEncoder);
    // These FFmpeg functions accept pointers that are still null, so a set-up that stopped
    // half-way is released along the same path.
    avcodec_free_context(&soundDecoder);
    avformat_close_input(&soundInput);
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
    if (fifo)
        av_audio_fifo_free(fifo);
    av_packet_free(&packet);
    av_packet_free(&encodedPacket);
    av_frame_free(&soundFrame);
}

ConvertResult Converter::run()
{
    try {
        // The test of fileOpen matters: a job that fails before startFile has written nothing, and
        // a file already at the output path must stay.
        if (!convert() && fileOpen)
            deleteOutput();
    } catch (const std::bad_alloc&) {
        // A picture size or a file that asks for more memory than there is ends this job only.
        result.ok = false;
        result.message = "Out of memory.";
        if (fileOpen)
            deleteOutput();
    }
    return result;
}

bool Converter::convert()
{
    info = probeMedia(platform::pathFromWide(job.input), false);
    if (!info.error.empty())
        return fail(info.error);
    // The container comes before the encoders because it determines globalHeader, and the header
    // is written after them because it describes the finished streams.
    if (!chooseStreams() || !openContainer())
        return false;
    packet = av_packet_alloc();
    encodedPacket = av_packet_alloc();
    soundFrame = av_frame_alloc();
    if (!packet || !encodedPacket || !soundFrame)
        return fail("Out of memory.");
    if (job.video && !setUpPicture())
        return false;
    if (writeSound && !setUpSound())
        return false;
    if (!startFile())
        return false;
    return mainLoop();
}

bool Converter::fail(const std::string& message)
{
    result.ok = false;
    result.message = message;
    return false;
}

bool Converter::cancelRequested() const
{
    return job.cancel && job.cancel->load();
}

bool Converter::failCancelled()
{
    result.cancelled = true;
    return fail("Cancelled.");
}

bool Converter::chooseStreams()
{
    for (const StreamInfo& stream : info.streams) {
        // The first video stream wins. The pointers kept here refer into info.streams, so info
        // must not change afterwards.
        if (stream.kind == StreamKind::Video && !pictureInfo)
            pictureInfo = &stream;
        if (stream.kind != StreamKind::Audio)
            continue;
        // A requested index has to match exactly. Otherwise the first sound stream is taken and
        // gives way to the first one marked default: with a plain track followed by two default
        // ones, the second track is chosen.
        if (job.audioStream >= 0) {
            if (stream.index == job.audioStream)
                soundInfo = &stream;
        } else if (!soundInfo || (!soundInfo->isDefault && stream.isDefault)) {
            soundInfo = &stream;
        }
    }
    // When a picture is written, missing sound is no error and the file simply gets none; the
    // sound checks below apply to sound-only jobs.
    writeSound = job.audioCodec != ConvertAudioCodec::None && soundInfo;
    if (!job.video) {
        if (job.audioStream >= 0 && !soundInfo)
            return fail("The chosen sound track does not exist.");
        if (!writeSound)
            return fail(job.audioCodec != ConvertAudioCodec::None ? "The file has no sound."
                                                                  : "There is nothing to write.");
    } else if (!pictureInfo) {
        return fail("The file has no picture.");
    }
    return true;
}

bool Converter::openContainer()
{
    // With no format given, FFmpeg picks the muxer from the file name. Nothing is created on disk
    // yet.
    const int made = avformat_alloc_output_context2(&output, nullptr, nullptr, outputUtf8.c_str());
    if (made < 0 || !output)
        return fail("The output file type is not known.");
    globalHeader = (output->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    return true;
}

bool Converter::startFile()
{
    std::string message;
    if (!startOutputFile(output, outputUtf8, {"mp4"}, fileOpen, message))
        return fail(message);
    return true;
}

bool Converter::mainLoop()
{
    progressDuration = info.duration > 0.0 ? info.duration : 0.0;
    // A part that is not wanted counts as done from the start, so the loop waits only for the
    // others.
    pictureDone = !job.video;
    soundDone = !writeSound;
    for (;;) {
        if (pictureDone && soundDone)
            return finish();
        if (cancelRequested())
            return failCancelled();
        // Keeps the two streams close together in time: with sound at 10.0 seconds, a picture time
        // of 10.4 still gets the turn, while 10.6 hands it to the sound. Once one side is done,
        // the other gets all the turns.
        const bool pictureTurn = !pictureDone && (soundDone || pictureTime <= soundTime + 0.5);
        if (!(pictureTurn ? pictureStep() : soundStep()))
            return false;
    }
}

bool Converter::finish()
{
    // A file that ends after its header decodes to nothing: a sound file without sound is no
    // result, though every muxer would write one.
    if (!job.video && decodedSamples == 0)
        return fail("No sound could be decoded.");
    if (av_write_trailer(output) < 0)
        return fail("The file could not be finished.");
    // Closing flushes what is still buffered, so the size read below is complete.
    closeFile();
    // The two streams may end at different times; the later end counts.
    result.duration = std::max(heldSoundTime(), pictureTime);
    std::error_code error;
    const auto bytes = std::filesystem::file_size(platform::pathFromWide(job.output), error);
    // A size that cannot be read is reported as 0 and does not fail a finished conversion.
    result.bytes = error ? 0 : static_cast<std::uint64_t>(bytes);
    if (job.progress)
        job.progress(1.0);
    result.ok = true;
    result.message.clear();
    return true;
}

}  // namespace CorvelaneVideo
