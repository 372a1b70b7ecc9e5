/*
 * Gives the tool tests ways to examine a media file without using the code under test. Stream
 * properties and decodability come from running ffprobe and ffmpeg as commands and reading their
 * text. The times of the first bright picture and the first loud sound come from one shared
 * decoding loop, which is given a different frame check for each. The order of MP4 boxes is read
 * straight from the file's bytes. The functions keep no state between calls.
 */
#include "tests/tools/ToolTestSupport.h"

#include "platform/text/Paths.h"
#include "tests/support/Fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <fstream>

namespace ToolTest {

using CorvelaneTest::runCommand;
using CorvelaneTest::shellQuote;

std::wstring wide(const std::filesystem::path& path)
{
    return platform::pathToWide(path);
}

std::string probeLines(const std::filesystem::path& file, const std::string& streams,
                       const std::string& entries, const std::string& extra)
{
    // The nw and nk options drop section wrappers and key names, leaving bare values. Only the
    // path is quoted: extra is pasted in as it stands, so it can carry an option with its
    // argument.
    const std::string command = "ffprobe -v error " + extra + " -select_streams " + streams +
                                " -show_entries " + entries + " -of default=nw=1:nk=1 " +
                                shellQuote(file.string());
    return runCommand(command).output;
}

std::string probeEntry(const std::filesystem::path& file, const std::string& streams,
                       const std::string& entries)
{
    // Cuts the listing at its first line break, so "h264\npng\n" gives "h264". Text without a
    // break is returned whole.
    std::string text = probeLines(file, streams, entries);
    const auto end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

bool decodesCleanly(const std::filesystem::path& file)
{
    // Error output is merged into the captured text because ffmpeg can report damaged data and
    // still exit with 0; both the code and the silence are needed.
    const auto result = runCommand("ffmpeg -nostdin -v error -i " + shellQuote(file.string()) +
                                   " -f null - 2>&1");
    return result.exitCode == 0 && result.output.empty();
}

namespace {

// Decodes the first stream of TYPE and returns the time of the first frame that PICK accepts.
template <typename Pick>
double firstFrameWhere(const std::filesystem::path& file, AVMediaType type, Pick pick)
{
    // PICK gets each decoded frame and returns an offset in seconds from its start, or a negative
    // value to go on. The result is -1 if the file does not open, has no such stream, or no frame
    // is accepted.
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    double found = -1;
    if (index >= 0) {
        AVStream* stream = format->streams[index];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, stream->codecpar);
        context->pkt_timebase = stream->time_base;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool more = true;
        while (found < 0 && more) {
            more = av_read_frame(format, packet) >= 0;
            // Packets of other streams are released before the next read, or their data would
            // leak.
            if (more && packet->stream_index != index) {
                av_packet_unref(packet);
                continue;
            }
            // At the end of the file a null packet puts the decoder into draining, so frames it
            // still holds back are examined before the loop ends.
            avcodec_send_packet(context, more ? packet : nullptr);
            av_packet_unref(packet);
            while (found < 0 && avcodec_receive_frame(context, frame) >= 0) {
                // Timestamps count in the stream's time base. A sound frame starting at 2 s whose
                // sample 480 is accepted at 48000 Hz gives 2.01.
                const double start = frame->best_effort_timestamp * av_q2d(stream->time_base);
                const double at = pick(*frame);
                if (at >= 0)
                    found = start + at;
                av_frame_unref(frame);
            }
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
    avformat_close_input(&format);
    return found;
}

}  // namespace

double firstBrightPicture(const std::filesystem::path& file)
{
    return firstFrameWhere(file, AVMEDIA_TYPE_VIDEO, [](const AVFrame& frame) {
        long long sum = 0;
        // Rows are addressed through linesize, which can be larger than the width. The mean is an
        // integer division, so 128.9 counts as 128 and does not pass.
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                sum += frame.data[0][y * frame.linesize[0] + x];
        return sum / (frame.width * frame.height) > 128 ? 0.0 : -1.0;
    });
}

double firstLoudSound(const std::filesystem::path& file)
{
    return firstFrameWhere(file, AVMEDIA_TYPE_AUDIO, [](const AVFrame& frame) {
        for (int i = 0; i < frame.nb_samples; ++i) {
            double value = 0;
            // Only the first channel is examined. Planar formats keep it alone in data[0], while
            // interleaved S16 needs the channel count as step: in stereo, sample 5 is at index 10.
            // Any other format is never found loud.
            switch (frame.format) {
            case AV_SAMPLE_FMT_FLTP: value = reinterpret_cast<const float*>(frame.data[0])[i]; break;
            case AV_SAMPLE_FMT_S16: value = reinterpret_cast<const std::int16_t*>(frame.data[0])[i * frame.ch_layout.nb_channels] / 32768.0; break;
            case AV_SAMPLE_FMT_S16P: value = reinterpret_cast<const std::int16_t*>(frame.data[0])[i] / 32768.0; break;
            default: return -1.0;
            }
            if (std::fabs(value) > 0.3)
                return static_cast<double>(i) / frame.sample_rate;
        }
        return -1.0;
    });
}

long long topLevelBox(const std::filesystem::path& file, const std::string& type)
{
    std::ifstream in(file, std::ios::binary);
    long long offset = 0;
    unsigned char header[8];
    while (in.read(reinterpret_cast<char*>(header), 8)) {
        // Box sizes are big-endian and include the header. The top byte is widened first, since
        // shifting it by 24 as an int could overflow.
        unsigned long long size = (static_cast<unsigned long long>(header[0]) << 24) | (header[1] << 16) |
                                  (header[2] << 8) | header[3];
        // The type is compared before the size is judged, so a wanted box is found even if its
        // size field is 0.
        if (std::string(reinterpret_cast<char*>(header) + 4, 4) == type)
            return offset;
        // A size of 1 means that the real size follows the type as 64 bits.
        if (size == 1) {
            unsigned char large[8];
            in.read(reinterpret_cast<char*>(large), 8);
            size = 0;
            for (unsigned char byte : large)
                size = (size << 8) | byte;
        }
        // A size below the header's own length cannot lead to a next box; with 0 the loop would
        // read the same header forever.
        if (size < 8)
            return -1;
        offset += static_cast<long long>(size);
        in.seekg(offset);
    }
    return -1;
}

}  // namespace ToolTest
