/*
 * Passes the decoder's FFmpeg calls on to the real DecoderCalls and adds the scripted trouble
 * around them: read errors replace the call, while picture faults are applied after a frame has
 * really been received. Counts go to the log that the test shares.
 */
#include "tests/media/decoder/ScriptedCalls.h"

#include <new>

namespace CorvelaneTest {

ScriptedCalls::ScriptedCalls(ScriptedFaults faults, std::shared_ptr<ScriptedLog> log)
    : faults(std::move(faults)), log(std::move(log))
{
}

CorvelaneVideo::DecoderCallsFactory ScriptedCalls::factory(ScriptedFaults faults,
                                                           std::shared_ptr<ScriptedLog> log)
{
    return [faults, log] { return std::make_unique<ScriptedCalls>(faults, log); };
}

int ScriptedCalls::readPacket(AVFormatContext* format, AVPacket* packet)
{
    // Failed reads are counted too, but take nothing from the file: the next read gets the packet
    // this one would have.
    const int index = reads++;
    if (index >= faults.readErrorsFrom || faults.readErrorsAt.count(index))
        return AVERROR(EIO);
    return DecoderCalls::readPacket(format, packet);
}

const AVCodecHWConfig* ScriptedCalls::hardwareConfiguration(const AVCodec* codec, int index)
{
    {
        std::lock_guard lock(log->mutex);
        log->configurationsAsked.push_back(codec->name);
    }
    return DecoderCalls::hardwareConfiguration(codec, index);
}

int ScriptedCalls::openCodec(AVCodecContext* context, const AVCodec* codec)
{
    ++log->codecOpens;
    return DecoderCalls::openCodec(context, codec);
}

int ScriptedCalls::receiveFrame(AVCodecContext* context, AVFrame* frame)
{
    const int result = DecoderCalls::receiveFrame(context, frame);
    if (result < 0)
        return result;
    // Tested before counting: with 3, pictures 0 to 2 pass, and every later one throws because the
    // count stays at 3.
    if (log->pictures.load() == faults.throwAfterPictures)
        throw std::bad_alloc();
    const int index = log->pictures++;
    if (faults.dropTimestamps)
        frame->pts = frame->best_effort_timestamp = AV_NOPTS_VALUE;
    // Comes after the dropping, so this picture keeps its zero even when both are scripted.
    if (index == faults.stampZeroAt)
        frame->pts = frame->best_effort_timestamp = 0;
    if (faults.pictureFormat != AV_PIX_FMT_NONE)
        frame->format = faults.pictureFormat;
    return result;
}

}  // namespace CorvelaneTest
