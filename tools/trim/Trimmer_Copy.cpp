#include "tools/trim/detail/Trimmer.h"

#include "media/probe/FfmpegError.h"

#include <algorithm>

namespace CorvelaneVideo {

namespace {

// How far past the end a packet must lie before streams that never reach the end (sparse
// subtitles) stop holding the copy open.
constexpr double pastEndMargin = 10.0;

}  // namespace

bool Trimmer::copyLoop()
{
    for (;;) {
        if (job.cancel && job.cancel->load()) {
            result.cancelled = true;
            return fail("Cancelled.");
        }
        const int read = nextPacket(packet);
        if (read < 0) {
            // A truncated file ends as a file does; any other failure must not pass as the end.
            if (read == AVERROR_EOF || (input->pb && avio_feof(input->pb)))
                return true;
            return fail("The file could not be read: " + ffmpegErrorText(read));
        }
        bool loopDone = false;
        const bool ok = copyPacket(*packet, loopDone);
        av_packet_unref(packet);
        if (!ok)
            return false;
        if (loopDone)
            return true;
    }
}

bool Trimmer::copyPacket(AVPacket& sent, bool& loopDone)
{
    const int index = sent.stream_index;
    if (index < 0 || index >= static_cast<int>(states.size()))
        return true;
    const std::int64_t p = sent.pts != AV_NOPTS_VALUE ? sent.pts : sent.dts;
    const std::int64_t d = sent.dts != AV_NOPTS_VALUE ? sent.dts : sent.pts;
    if (p != AV_NOPTS_VALUE && pastEveryEnd(seconds(p, index))) {
        loopDone = true;
        return true;
    }
    StreamState& state = states[index];
    if (state.output < 0 || state.finished)
        return true;
    if (input->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return copyCover(sent, state);
    if (p == AV_NOPTS_VALUE)
        return true;
    const double pTime = seconds(p, index);
    const double dTime = seconds(d, index);
    const bool video = isVideo(index);
    if (!started) {
        if (index != reference || (video && !(sent.flags & AV_PKT_FLAG_KEY)))
            return true;
        started = true;
        result.clipStart = pTime;
        startDts = dTime;
    }
    if (job.end > 0.0 && (video ? dTime : pTime) >= job.end) {
        state.finished = true;
        loopDone = std::all_of(states.begin(), states.end(),
                               [](const StreamState& s) { return s.output < 0 || s.finished; });
        return true;
    }
    if (!video && pTime < result.clipStart - 0.001)
        return true;

    AVStream* from = input->streams[index];
    AVStream* to = output->streams[state.output];
    const auto offsetUs = static_cast<std::int64_t>((startDts + containerStart) * 1000000.0);
    const std::int64_t offset = av_rescale_q(offsetUs, AV_TIME_BASE_Q, from->time_base);
    if (sent.pts != AV_NOPTS_VALUE)
        sent.pts -= offset;
    if (sent.dts != AV_NOPTS_VALUE)
        sent.dts -= offset;
    av_packet_rescale_ts(&sent, from->time_base, to->time_base);
    if (sent.dts != AV_NOPTS_VALUE) {
        if (state.hasLastDts && sent.dts <= state.lastDts)
            sent.dts = state.lastDts + 1;
        state.lastDts = sent.dts;
        state.hasLastDts = true;
        if (sent.pts != AV_NOPTS_VALUE && sent.pts < sent.dts)
            sent.pts = sent.dts;
    }
    sent.stream_index = state.output;
    sent.pos = -1;
    largestTime = std::max(largestTime, pTime);
    if (job.progress)
        job.progress(largestTime);
    const int written = av_interleaved_write_frame(output, &sent);
    if (written < 0)
        return fail("Writing failed: " + ffmpegErrorText(written));
    return true;
}

// A cover is one picture without a time, handed out before any other packet: it would never
// pass the start and time rules, yet it was named to be copied.
bool Trimmer::copyCover(AVPacket& sent, StreamState& state)
{
    state.finished = true;
    sent.pts = 0;
    sent.dts = 0;
    sent.stream_index = state.output;
    sent.pos = -1;
    const int written = av_interleaved_write_frame(output, &sent);
    if (written < 0)
        return fail("Writing failed: " + ffmpegErrorText(written));
    return true;
}

// The picture and sound are done, and the file has gone well past the end: a subtitle stream
// with no cue after the end would otherwise keep the copy reading to the end of the file.
bool Trimmer::pastEveryEnd(double time) const
{
    if (!started || job.end <= 0.0 || time < job.end + pastEndMargin)
        return false;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const bool sparse = input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
        if (states[i].output >= 0 && !states[i].finished && !sparse)
            return false;
    }
    return true;
}

}  // namespace CorvelaneVideo
