// The converter: 30 s of 1080p25 with stereo sound to H.264 and AAC in MP4, and the sound alone
// to FLAC and to MP3, each against the ffmpeg command with the same settings (wall and CPU).
#include "bench/support/Bench.h"
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"
#include "tools/convert/ConvertJob.h"

#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using namespace CorvelaneBench;
using CorvelaneVideo::ConvertAudioCodec;
using CorvelaneVideo::ConvertJob;

// Every ffmpeg command here begins with this. It ends in a space so that arguments follow
// directly, and -y lets a repeated run overwrite its own output.
const std::string ffmpeg = "ffmpeg -hide_banner -nostdin -loglevel error -y ";

void runOurs(const ConvertJob& job)
{
    const auto result = CorvelaneVideo::runConvert(job);
    if (!result.ok)
        std::fprintf(stderr, "bench: %s\n", result.message.c_str());
}

// Wall and CPU time come from separate runs and are both printed, because work spread over several
// threads can end sooner without costing less CPU.
void compare(const std::string& name, const ConvertJob& job, const std::string& peer)
{
    const double oursWall = bestSeconds(2, [&] { runOurs(job); });
    const double theirsWall = bestCommandSeconds(2, peer);
    printRatio(name + "-time", oursWall, "ffmpeg", theirsWall, "s");
    const double oursCpu = cpuSeconds([&] { runOurs(job); });
    const double theirsCpu = commandCpuSeconds(peer);
    printRatio(name + "-cpu", oursCpu, "ffmpeg", theirsCpu, "s");
}

}  // namespace

int main()
{
    // This quietens the libav libraries inside this process only; the peers run as processes of
    // their own and get -loglevel error instead.
    av_log_set_level(AV_LOG_ERROR);
    // The sine source is mono, so -ac 2 makes the sound stereo, and FLAC keeps it lossless for the
    // sound jobs.
    const auto input = makeInput("convert-1080p25-30s.mkv",
        ffmpeg + "-f lavfi -i testsrc2=s=1920x1080:r=25:d=30 -f lavfi -i sine=f=440:r=48000:d=30 "
                 "-c:v libx264 -preset ultrafast -crf 18 -c:a flac -ac 2 \"$OUT\"");
    const std::string in = quote(input.string());
    // Left unquoted, because our jobs take it as a plain path and the peers' names are quoted only
    // after their suffix is added. The -peer suffix keeps the two outputs apart.
    const std::string out = (mediaDir() / "convert-out").string();

    ConvertJob picture;
    picture.input = platform::pathToWide(input);
    picture.output = platform::utf8ToWide(out + ".mp4");
    picture.quality = 1;
    picture.stereo = true;
    picture.audioKbps = 192;
    // At 1920x1080 and 25 pictures a second, 4147200 bit/s is 0.08 bit per pixel, and -g 50 allows
    // at most two seconds between key frames.
    compare("convert-1080p25-30s", picture,
            ffmpeg + "-i " + in + " -c:v libx264 -preset veryfast -pix_fmt nv12 -b:v 4147200 -g 50 -bf 0 "
                     "-c:a aac -b:a 192k -ar 48000 -ac 2 -movflags +faststart " + quote(out + "-peer.mp4"));

    ConvertJob flac = picture;
    flac.video = false;
    flac.audioCodec = ConvertAudioCodec::Flac;
    flac.output = platform::utf8ToWide(out + ".flac");
    compare("convert-sound-flac-30s", flac,
            ffmpeg + "-i " + in + " -vn -c:a flac -sample_fmt s16 -ar 48000 " + quote(out + "-peer.flac"));

    // Copied from the FLAC job, so the picture stays off, while the 192 kbit/s first set for the
    // picture job carries through to match -b:a 192k.
    ConvertJob mp3 = flac;
    mp3.audioCodec = ConvertAudioCodec::Mp3;
    mp3.output = platform::utf8ToWide(out + ".mp3");
    compare("convert-sound-mp3-30s", mp3,
            ffmpeg + "-i " + in + " -vn -c:a libmp3lame -b:a 192k -ar 48000 " + quote(out + "-peer.mp3"));
    return 0;
}
