// Opening a video with five 1 MiB SRT files beside it: the files are read and parsed on the GUI
// thread inside open, so this is time the window stands still. No peer opens files this way; it
// is a figure line against the time a user notices.
#include "bench/support/Bench.h"

#include "playback/controller/PlaybackController.h"
#include "platform/text/Paths.h"
#include "render/widget/IVideoSink.h"
#include "sound/output/IAudioBackend.h"

#include <QCoreApplication>

#include <cstdio>
#include <fstream>

namespace {

using namespace CorvelaneBench;
using namespace CorvelaneVideo;

class NullSink : public IVideoSink {
public:
    void presentFrame(const VideoFrame&) override {}
    void clearPicture() override {}
    void setSubtitleTrack(std::shared_ptr<SubtitleTrackData>) override {}
    void setSubtitleTime(double) override {}
};

void writeSrt(const std::filesystem::path& path, std::size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::size_t written = 0;
    for (int i = 0; written < bytes; ++i) {
        char cue[160];
        const int s = i * 2;
        const int n = std::snprintf(cue, sizeof cue, "%d\n%02d:%02d:%02d,100 --> %02d:%02d:%02d,900\nCue number %d\n\n",
                                    i + 1, s / 3600, s / 60 % 60, s % 60, s / 3600, s / 60 % 60, s % 60 + 1, i);
        out.write(cue, n);
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::filesystem::path clip = makeInput(
        "subtitle-tracks-film.mkv",
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=320x240:r=25:d=2 -c:v libx264 "
        "-preset ultrafast \"$OUT\"");
    const std::filesystem::path folder = mediaDir() / "subtitle-tracks";
    std::filesystem::create_directories(folder);
    const std::filesystem::path video = folder / "Film.mkv";
    std::filesystem::copy_file(clip, video, std::filesystem::copy_options::overwrite_existing);
    for (const char* name : {"Film.srt", "Film.en.srt", "Film.de.srt", "Film.fr.srt", "Film.es.srt"})
        writeSrt(folder / name, 1024 * 1024);

    NullSink sink;
    PlaybackController controller(Corvelane::createDefaultAudioBackend(), &sink);
    std::string error;
    const double seconds = bestSeconds(5, [&] {
        if (!controller.open(platform::pathToWide(video), error))
            std::fprintf(stderr, "open failed: %s\n", error.c_str());
    });
    printFigure("open-five-1mib-srt-time", seconds * 1000.0, "ms", 250.0);
    return 0;
}
