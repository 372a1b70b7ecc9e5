/*
 * Moves finished packets from an encoder into the output file and turns the picture and sound
 * clocks into one progress figure. Both kinds of step drain their encoder here after each frame
 * sent, so the muxer gets packets of both streams to interleave.
 */
#include "tools/convert/detail/Converter.h"

#include "media/probe/FfmpegError.h"
#include "platform/mfenc/MfEncoders.h"
#include "tools/common/OutputFile.h"

#include <algorithm>

namespace CorvelaneVideo {

bool Converter::drainEncoder(AVCodecContext* encoder, AVStream* stream)
{
    for (;;) {
        const int received = mfenc::avcodec_receive_packet(encoder, encodedPacket);
        // Neither code is a failure: the first asks for more input, the second follows a flush.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return fail("Encoding failed: " + ffmpegErrorText(received));
        av_packet_rescale_ts(encodedPacket, encoder->time_base, stream->time_base);
        encodedPacket->stream_index = stream->index;
        const int written = av_interleaved_write_frame(output, encodedPacket);
        av_packet_unref(encodedPacket);
        if (written < 0)
            return fail("Writing failed: " + ffmpegErrorText(written));
    }
}

void Converter::reportProgress()
{
    if (!job.progress || progressDuration <= 0.0)
        return;
    // With sound at 50 s, picture at 40 s and a duration of 200 s, this reports 0.25.
    const double done = std::max(writeSound ? soundTime : 0.0, job.video ? pictureTime : 0.0);
    job.progress(std::clamp(done / progressDuration, 0.0, 1.0));
}

void Converter::closeFile()
{
    closeOutputFile(output);
}

void Converter::deleteOutput()
{
    discardOutputFile(output, job.output);
    fileOpen = false;
}

}  // namespace CorvelaneVideo
