/*
 * Copies a time range of a file's streams into a new container. run drives trim, a chain of steps
 * that stops at the first one returning false, by which time fail has put the reason into result.
 * The steps share the two format contexts, the states table that leads from an input stream to its
 * output stream, and the reference stream whose packet opens the piece. The destructor releases
 * what the steps acquired, however far they got.
 */
#include "tools/trim/detail/Trimmer.h"

#include "media/probe/FfmpegError.h"
#include "platform/text/Unicode.h"
#include "tools/common/OutputFile.h"

#include <algorithm>

namespace CorvelaneVideo {

TrimResult runTrim(const TrimJob& job)
{
    Trimmer trimmer(job);
    return trimmer.run();
}

Trimmer::Trimmer(const TrimJob& job)
    : job(job), inputUtf8(platform::wideToUtf8(job.input)), outputUtf8(platform::wideToUtf8(job.output))
{
}

// The output file is closed while its context still exists. dropHeld gets false, so it frees the
// held packets without looking at the input's streams, which matters when the input never opened.
Trimmer::~Trimmer()
{
    closeOutputFile(output);
    if (output)
        avformat_free_context(output);
    dropHeld(false);
    avformat_close_input(&input);
    av_packet_free(&packet);
}

TrimResult Trimmer::run()
{
    if (!trim() && fileOpen)
        deleteOutput();
    return result;
}

bool Trimmer::trim()
{
    // An end of 0 means the end of the file, so start 50 with end 0 passes, while start 10 with
    // end 10 is refused.
    if (job.end > 0.0 && job.start >= job.end)
        return fail("The end of the piece is not after its start.");
    packet = av_packet_alloc();
    if (!packet)
        return fail("Out of memory.");
    // The order matters: mapping needs both contexts, the file is started once its streams are
    // known, and seeking may fall back on the reference that mapStreams picks.
    return openInput() && openOutput() && checkStreams() && mapStreams() && startFile() &&
           seekToStart() && copyLoop() && finish();
}

bool Trimmer::fail(const std::string& message)
{
    result.ok = false;
    result.message = message;
    return false;
}

bool Trimmer::openInput()
{
    AVDictionary* options = nullptr;
    // Limits libavformat to local files, so an input that refers to other resources, as a playlist
    // does, cannot make it open network addresses.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&input, inputUtf8.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return fail("The file could not be opened: " + ffmpegErrorText(opened));
    const int info = avformat_find_stream_info(input, nullptr);
    if (info < 0)
        return fail("The file could not be read: " + ffmpegErrorText(info));
    states.resize(input->nb_streams);
    // start_time is in microseconds: 1400000 becomes 1.4, which seconds() takes off each stamp so
    // that times count from the file's start.
    if (input->start_time != AV_NOPTS_VALUE)
        containerStart = input->start_time / 1000000.0;
    return true;
}

bool Trimmer::openOutput()
{
    const int made = avformat_alloc_output_context2(&output, nullptr, nullptr, outputUtf8.c_str());
    if (made < 0 || !output)
        return fail("The output file type is not known: " + ffmpegErrorText(made < 0 ? made : AVERROR(EINVAL)));
    return true;
}

bool Trimmer::checkStreams()
{
    // mapStream only searches this list for indices that exist, so a wrong one would go unnoticed
    // there.
    for (int index : job.streams) {
        if (index < 0 || index >= static_cast<int>(input->nb_streams))
            return fail("The stream " + std::to_string(index) + " does not exist.");
    }
    return true;
}

bool Trimmer::mapStreams()
{
    for (int index = 0; index < static_cast<int>(input->nb_streams); ++index) {
        if (!mapStream(index))
            return false;
    }
    // A cover never starts a piece (its one packet has no time), so it is the reference only
    // when nothing else is copied.
    const auto pick = [this](bool videoOnly, bool coversToo) {
        for (int index = 0; index < static_cast<int>(input->nb_streams) && reference < 0; ++index) {
            const bool cover = (input->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
            if (states[index].output >= 0 && (!videoOnly || isVideo(index)) && (coversToo || !cover))
                reference = index;
        }
    };
    pick(true, false);
    pick(false, false);
    pick(false, true);
    if (reference < 0)
        return fail(result.leftOut.empty() ? "There is nothing to copy."
                                           : "The chosen file type cannot hold these streams.");
    return true;
}

// Returns false only on a real failure; a stream that is skipped or left out returns true, so the
// mapping goes on. A cover is copied only when the job names it.
bool Trimmer::mapStream(int index)
{
    const AVStream* stream = input->streams[index];
    const AVMediaType type = stream->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE)
        return true;
    const bool named = std::find(job.streams.begin(), job.streams.end(), index) != job.streams.end();
    const bool cover = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    if (!(named || (job.streams.empty() && !cover)))
        return true;
    // Only 0 means that the container cannot hold the codec; a negative answer means that it is
    // not known, and the stream is then tried.
    if (avformat_query_codec(output->oformat, stream->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 0) {
        result.leftOut.push_back(index);
        return true;
    }
    AVStream* copy = avformat_new_stream(output, nullptr);
    if (!copy)
        return fail("Out of memory.");
    if (avcodec_parameters_copy(copy->codecpar, stream->codecpar) < 0)
        return fail("The stream parameters could not be copied.");
    // The tag belongs to the source container; zero lets the muxer choose its own.
    copy->codecpar->codec_tag = 0;
    copy->time_base = stream->time_base;
    copy->avg_frame_rate = stream->avg_frame_rate;
    copy->sample_aspect_ratio = stream->sample_aspect_ratio;
    copy->disposition = stream->disposition;
    av_dict_copy(&copy->metadata, stream->metadata, 0);
    // The indices differ once a stream is skipped: inputs 0 and 2 become outputs 0 and 1.
    states[index].output = copy->index;
    return true;
}

bool Trimmer::startFile()
{
    std::string message;
    if (!startOutputFile(output, outputUtf8, {"mp4", "mov"}, fileOpen, message))
        return fail(message);
    return true;
}

bool Trimmer::finish()
{
    if (!started)
        return fail("There is nothing in the file at that place.");
    const int written = av_write_trailer(output);
    if (written < 0)
        return fail("The file could not be finished: " + ffmpegErrorText(written));
    closeOutputFile(output);
    // Cleared only after the trailer is written, so run still deletes the file when the trailer
    // fails.
    fileOpen = false;
    result.clipLength = std::max(largestTime - result.clipStart, 0.0);
    result.ok = true;
    result.message.clear();
    return true;
}

void Trimmer::deleteOutput()
{
    discardOutputFile(output, job.output);
    fileOpen = false;
}

// A stamp of 180000 at a time base of 1/90000 with containerStart 1.4 gives 0.6. Callers rule out
// AV_NOPTS_VALUE first, as it would be converted like any number.
double Trimmer::seconds(std::int64_t stamp, int inputIndex) const
{
    return stamp * av_q2d(input->streams[inputIndex]->time_base) - containerStart;
}

bool Trimmer::isVideo(int inputIndex) const
{
    return input->streams[inputIndex]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

bool Trimmer::isCover(int inputIndex) const
{
    return (input->streams[inputIndex]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

}  // namespace CorvelaneVideo
