// The stream-copy trimmer: 60 s out of a 2 GB file from 600 s on, against the ffmpeg command
// that copies the same piece: wall time and the bytes each reads (rchar of /proc/PID/io).
#include "bench/support/Bench.h"
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"
#include "tools/trim/TrimJob.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace CorvelaneBench;

long long rcharOf(const std::string& process)
{
    std::ifstream io("/proc/" + process + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// Runs COMMAND through /bin/sh and reads its rchar while it is a zombie, before reaping it.
long long commandRchar(const std::string& command)
{
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    const long long bytes = rcharOf(std::to_string(child));
    waitpid(child, nullptr, 0);
    return bytes;
}

}  // namespace

int main()
{
    const std::string ffmpeg = "ffmpeg -hide_banner -nostdin -loglevel error -y ";
    // Two minutes at a constant 20 Mbit/s, copied seven times over: about 2 GB and 14 minutes.
    const auto part = makeInput("trim-part-2min.mkv",
        ffmpeg + "-f lavfi -i testsrc2=s=1920x1080:r=25:d=120 -f lavfi -i sine=f=440:r=48000:d=120 "
                 "-c:v libx264 -preset ultrafast -b:v 20M -minrate 20M -maxrate 20M -bufsize 20M "
                 "-x264-params nal-hrd=cbr:keyint=50 -c:a aac \"$OUT\"");
    const auto list = makeInput("trim-list.txt",
        "(for i in 1 2 3 4 5 6 7; do echo \"file '" + part.string() + "'\"; done > \"$OUT\")");
    const auto big = makeInput("trim-big.mkv",
        ffmpeg + "-f concat -safe 0 -i " + quote(list.string()) + " -c copy \"$OUT\"");
    const std::string out = (mediaDir() / "trim-out").string();

    CorvelaneVideo::TrimJob job;
    job.input = platform::pathToWide(big);
    job.output = platform::utf8ToWide(out + ".mkv");
    job.start = 600;
    job.end = 660;
    const std::string peer = ffmpeg + "-ss 600 -i " + quote(big.string()) + " -to 60 -map 0 -c copy " +
                             quote(out + "-peer.mkv");

    long long oursBytes = 0;
    const double ours = bestSeconds(3, [&] {
        const long long before = rcharOf("self");
        const auto result = CorvelaneVideo::runTrim(job);
        oursBytes = rcharOf("self") - before;
        if (!result.ok)
            std::fprintf(stderr, "bench: %s\n", result.message.c_str());
    });
    const double theirs = bestCommandSeconds(3, peer);
    printRatio("trim-60s-of-2gb-time", ours, "ffmpeg", theirs, "s");
    const long long theirsBytes = commandRchar(peer);
    printRatio("trim-60s-of-2gb-bytes-read", oursBytes / 1e6, "ffmpeg", theirsBytes / 1e6, "MB");
    return 0;
}
