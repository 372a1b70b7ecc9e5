// Probing 200 small media files of four kinds, against ffprobe listing the same files.
#include "bench/support/Bench.h"
#include "media/probe/Probe.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A multiple of four, so the round-robin in makeFiles gives each kind 50 copies.
constexpr int Files = 200;

// Encodes one source per kind, then fills a folder with plain copies, so 200 inputs need four
// encodes. It runs before either clock starts.
std::vector<fs::path> makeFiles()
{
    const std::string src = "ffmpeg -nostdin -y -f lavfi -i testsrc2=s=640x360:r=25:d=2 "
                            "-f lavfi -i sine=r=48000:d=2 ";
    const fs::path kinds[] = {
        CorvelaneBench::makeInput("probe-h264.mkv", src + "-c:v libx264 -preset ultrafast -c:a aac \"$OUT\""),
        CorvelaneBench::makeInput("probe-h264.mp4", src + "-c:v libx264 -preset ultrafast -c:a aac \"$OUT\""),
        CorvelaneBench::makeInput("probe-mpeg2.ts", src + "-c:v mpeg2video -c:a mp2 \"$OUT\""),
        CorvelaneBench::makeInput("probe-hevc.mkv", src + "-c:v libx265 -preset ultrafast "
                                  "-x265-params log-level=error -c:a flac \"$OUT\""),
    };
    const fs::path folder = CorvelaneBench::mediaDir() / "probe-200";
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (int i = 0; i < Files; ++i) {
        const fs::path& kind = kinds[i % 4];
        // The index keeps names apart where two kinds share .mkv: file 6 takes kind 6 % 4 = 2 and
        // is named 6.ts.
        fs::path file = folder / (std::to_string(i) + kind.extension().string());
        std::error_code error;
        // Copies left by an earlier run are used again as they are.
        if (!fs::exists(file, error))
            fs::copy_file(kind, file, error);
        files.push_back(file);
    }
    return files;
}

}  // namespace

int main()
{
    const std::vector<fs::path> files = makeFiles();
    const double ours = CorvelaneBench::bestSeconds(3, [&] {
        for (const fs::path& file : files) {
            // A failing file is reported and the pass goes on to the next one.
            if (!CorvelaneVideo::probeMedia(file, false).error.empty())
                std::fprintf(stderr, "bench: probe failed: %s\n", file.c_str());
        }
    });
    // The glob takes whatever the folder holds, and one ffprobe starts per file, so process start
    // is part of the peer's time.
    const std::string peer = "for f in " + CorvelaneBench::quote((files[0].parent_path()).string()) +
                             "/*; do ffprobe -v error -show_format -show_streams -show_chapters \"$f\"; done";
    const double theirs = CorvelaneBench::bestCommandSeconds(3, peer);
    CorvelaneBench::printRatio("probe-200-files-time", ours, "ffprobe", theirs, "s");
    return 0;
}
