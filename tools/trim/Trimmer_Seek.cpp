#include "tools/trim/detail/Trimmer.h"

#include "media/decoder/SeekBack.h"
#include "media/probe/FfmpegError.h"
#include "tools/common/PacketReads.h"

namespace CorvelaneVideo {

namespace {

// What the read-ahead from a landing may hold: about a group of pictures with its sound. A file
// whose key frames lie further apart than this is copied from where the landing put it.
constexpr std::int64_t readAheadBytes = 64 << 20;
// A packet this little after the start still begins the piece (time stamps are rounded).
constexpr double startSlack = 0.001;

}  // namespace

// The demuxer lands at or before the start only in most containers: MPEG-TS lands on any packet,
// often after the key frame the piece must begin at. So what follows the landing is read up to the
// start, and while no key frame at or before the start comes, the seek goes further back.
bool Trimmer::seekToStart()
{
    if (job.start <= 0.05)
        return true;
    const int seekStream = seekStreamIndex();
    double position = job.start;
    if (!seekTo(seekStream, position))
        return fail("The file could not be positioned at the start of the piece.");
    // Subtitles begin nowhere in particular: a piece of them starts where the landing is.
    if (input->streams[seekStream]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
        return true;
    for (double margin = 0.0;;) {
        const Landing landing = readToTheStart(seekStream);
        if (landing == Landing::Failed)
            return false;
        if (landing != Landing::Past || position == seekBeforeTheStart)
            return true;
        dropHeld(false);
        margin = nextSeekBackMargin(margin);
        position = seekBackPosition(position - margin);
        if (!seekTo(seekStream, position))
            return fail("The file could not be positioned at the start of the piece.");
    }
}

// The first video stream that is not a cover (copied or not), else the reference stream.
int Trimmer::seekStreamIndex() const
{
    for (int index = 0; index < static_cast<int>(input->nb_streams); ++index) {
        if (isVideo(index) && !isCover(index))
            return index;
    }
    return reference;
}

bool Trimmer::seekTo(int seekStream, double seconds)
{
    const auto stampAt = [&](double at) {
        const auto microseconds = static_cast<std::int64_t>((at + containerStart) * 1000000.0);
        return av_rescale_q(microseconds, AV_TIME_BASE_Q, input->streams[seekStream]->time_base);
    };
    if (av_seek_frame(input, seekStream, stampAt(seconds), AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    // A demuxer with an index (MP4) finds nothing before the file's start: the start itself.
    return seconds < 0.0 && av_seek_frame(input, seekStream, stampAt(0.0), AVSEEK_FLAG_BACKWARD) >= 0;
}

// Reads on from a landing until the seek stream's decode times pass the start, holding the
// packets from the last place at or before the start where the piece can begin (a key frame of
// a picture stream, any packet of another); what came before that place is let go, covers apart.
Trimmer::Landing Trimmer::readToTheStart(int seekStream)
{
    bool found = false;
    std::int64_t bytes = 0;
    while (bytes < readAheadBytes) {
        AVPacket* read = av_packet_alloc();
        if (!read) {
            fail("Out of memory.");
            return Landing::Failed;
        }
        const int result = readToolPacket(input, read);
        if (result < 0) {
            av_packet_free(&read);
            if (result == AVERROR_EOF || (input->pb && avio_feof(input->pb)))
                return found ? Landing::AtOrBefore : Landing::Past;
            fail("The file could not be read: " + ffmpegErrorText(result));
            return Landing::Failed;
        }
        if (startsPiece(*read, seekStream)) {
            dropHeld(true);
            found = true;
            bytes = 0;
        }
        held.push_back(read);
        bytes += read->size;
        const std::int64_t d = read->dts != AV_NOPTS_VALUE ? read->dts : read->pts;
        if (read->stream_index == seekStream && d != AV_NOPTS_VALUE && seconds(d, seekStream) > job.start + startSlack)
            return found ? Landing::AtOrBefore : Landing::Past;
    }
    return found ? Landing::AtOrBefore : Landing::Unknown;
}

bool Trimmer::startsPiece(const AVPacket& read, int seekStream) const
{
    if (read.stream_index != seekStream)
        return false;
    const std::int64_t p = read.pts != AV_NOPTS_VALUE ? read.pts : read.dts;
    if (p == AV_NOPTS_VALUE || seconds(p, seekStream) > job.start + startSlack)
        return false;
    return !isVideo(seekStream) || (read.flags & AV_PKT_FLAG_KEY);
}

// A cover comes once after each seek: it is kept while what came before a start is let go.
void Trimmer::dropHeld(bool keepCovers)
{
    std::deque<AVPacket*> kept;
    for (AVPacket* read : held) {
        const bool cover = keepCovers && read->stream_index >= 0 &&
                           read->stream_index < static_cast<int>(input->nb_streams) && isCover(read->stream_index);
        if (cover)
            kept.push_back(read);
        else
            av_packet_free(&read);
    }
    held.swap(kept);
}

int Trimmer::nextPacket(AVPacket* into)
{
    if (held.empty())
        return readToolPacket(input, into);
    AVPacket* front = held.front();
    held.pop_front();
    av_packet_move_ref(into, front);
    av_packet_free(&front);
    return 0;
}

}  // namespace CorvelaneVideo
