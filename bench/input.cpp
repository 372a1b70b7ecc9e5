// Warm-cache demuxing of a network file through the read-ahead, against the ffmpeg CLI demuxing
// the same file into the null muxer. The file lies under the file layer's remote root, so it
// takes the network path end to end; both sides read stream information first.
#include "bench/support/Bench.h"
#include "media/input/Input.h"
#include "platform/files/TestSeam.h"
#include "platform/text/Paths.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using namespace CorvelaneVideo;

// Demuxes every packet of FILE; false when the read-ahead was not used or opening failed.
bool demuxThroughReadAhead(const std::filesystem::path& file, long& packets)
{
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    PrefetchedInputHolder holder{nullptr, destroyPrefetchedInput};
    const int opened = openInput(&context, file, &options, holder);
    av_dict_free(&options);
    if (opened < 0 || !holder) {
        closeInput(&context, holder);
        return false;
    }
    avformat_find_stream_info(context, nullptr);
    AVPacket* packet = av_packet_alloc();
    packets = 0;
    while (av_read_frame(context, packet) >= 0) {
        ++packets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    closeInput(&context, holder);
    return true;
}

}  // namespace

int main()
{
    const std::filesystem::path file = CorvelaneBench::makeInput(
        "demux-1080p.mkv",
        "ffmpeg -nostdin -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=60 -f lavfi -i sine=f=440:r=48000:d=60 "
        "-c:v mpeg4 -q:v 2 -g 25 -c:a flac -shortest \"$OUT\"");
    platform::seam::setRemoteRoot(CorvelaneBench::mediaDir());

    long packets = 0;
    if (!demuxThroughReadAhead(file, packets)) {  // also warms the page cache
        std::fprintf(stderr, "bench: %s did not open through the read-ahead\n", file.c_str());
        return 1;
    }
    const std::string peer = "ffmpeg -nostdin -loglevel error -i " +
                             CorvelaneBench::quote(platform::pathToUtf8(file)) + " -map 0 -c copy -f null -";
    CorvelaneBench::bestCommandSeconds(1, peer);

    const double ours = CorvelaneBench::bestSeconds(5, [&] { demuxThroughReadAhead(file, packets); });
    const double theirs = CorvelaneBench::bestCommandSeconds(5, peer);
    CorvelaneBench::printRatio("demux-readahead-warm-time", ours, "ffmpeg -map 0 -c copy -f null", theirs, "s");
    return 0;
}
