/*
 * Creates bitmap subtitle files on demand in a shared fixture folder and returns their paths. A
 * PGS file is written from a fixed list of pictures, and ffmpeg converts that file into the other
 * formats; for VobSub an index is then written from the packet positions ffprobe reports. New
 * files are made under a temporary name and renamed when complete, so an existing final name means
 * a finished file and is reused as it is.
 */
#include "tests/media/SubtitleMedia.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <unistd.h>

namespace CorvelaneTest {

namespace fs = std::filesystem;

namespace {

fs::path subtitleDir()
{
    fs::path dir = fixtureDir() / "subtitles";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

// The temporary file sits in the target's folder because a rename cannot cross file systems. The
// process id keeps parallel processes apart, and the real name comes last so that ffmpeg can still
// choose the container by extension, as in ".tmp-123-dvd.mkv".
fs::path temporaryBeside(const fs::path& file)
{
    return file.parent_path() / (".tmp-" + std::to_string(getpid()) + "-" + file.filename().string());
}

// If another process was faster, the rename replaces its file with an equivalent one.
void publish(const fs::path& temporary, const fs::path& file)
{
    std::error_code ec;
    fs::rename(temporary, file, ec);
    ASSERT_FALSE(ec) << file;
}

void runFfmpeg(const std::string& arguments, const fs::path& file)
{
    const fs::path temporary = temporaryBeside(file);
    CommandResult made = runCommand("ffmpeg -hide_banner -nostdin -loglevel error -y " + arguments + " "
                                    + shellQuote(temporary.string()));
    // Returns before publish on failure, so a partly written output never gets the final name.
    ASSERT_EQ(made.exitCode, 0) << arguments;
    publish(temporary, file);
}

std::string q(const fs::path& path)
{
    return shellQuote(path.string());
}

// Rounds to whole milliseconds first, so that a carry reaches the seconds and minutes. For
// example, 3723.5 becomes 3723500 ms and then "01:02:03:500".
std::string idxTime(double seconds)
{
    const auto ms = static_cast<long long>(std::llround(seconds * 1000.0));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

// The index FFmpeg's VobSub demuxer reads: size, the DVD encoder's default palette, and one
// timestamp line per subtitle packet with its byte position in the .sub.
void writeIdx(const fs::path& sub, const fs::path& idx)
{
    CommandResult packets = runCommand("ffprobe -v error -f mpeg -show_packets -select_streams s"
                                       " -show_entries packet=pts_time,pos -of csv=p=0 "
                                       + q(sub));
    ASSERT_EQ(packets.exitCode, 0);
    std::string text = "# VobSub index file, v7 (do not modify this line!)\nsize: 720x480\n"
                       "palette: 000000, 0000ff, 00ff00, ff0000, ffff00, ff00ff, 00ffff, ffffff, 808000, "
                       "8080ff, 800080, 80ff80, 008080, ff8080, 555555, aaaaaa\n"
                       "id: en, index: 0\n";
    std::istringstream lines(packets.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        double pts = 0;
        long long pos = 0;
        std::from_chars(line.data(), line.data() + comma, pts);
        // Parsing stops at the first character that does not belong to the number, so a further
        // field after the position does no harm.
        std::from_chars(line.data() + comma + 1, line.data() + line.size(), pos);
        char position[16];
        // File positions are written in hexadecimal with nine digits: byte 2048 becomes 000000800.
        std::snprintf(position, sizeof position, "%09llx", pos);
        text += "timestamp: " + idxTime(pts) + ", filepos: " + position + "\n";
    }
    const fs::path temporary = temporaryBeside(idx);
    writeText(temporary, text);
    publish(temporary, idx);
}

}  // namespace

const std::vector<PgsPicture>& bitmapPictures()
{
    // An end of -1 marks a picture without a clearing set. Changing this list does not refresh
    // files already in the fixture folder; they have to be deleted.
    static const std::vector<PgsPicture> pictures = {
        {1.0, 2.5, 100, 400, 200, 40, 0}, {3.0, -1, 120, 400, 180, 40, 1}, {4.0, 5.5, 100, 380, 220, 60, 2},
        {6.0, 7.0, 10, 10, 64, 32, 3},    {8.0, 9.25, 300, 400, 100, 40, 4}, {10.0, -1, 100, 400, 200, 40, 5},
    };
    return pictures;
}

// For the pictures without an end this gives 4.0 (start of the next one) and 13.0 (10.0 + 3.0), so
// the result is 2.5, 4.0, 5.5, 7.0, 9.25, 13.0.
std::vector<double> bitmapPictureEnds()
{
    std::vector<double> ends;
    const auto& pictures = bitmapPictures();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].end >= 0)
            ends.push_back(pictures[i].end);
        else
            ends.push_back(i + 1 < pictures.size() ? pictures[i + 1].start : pictures[i].start + 3.0);
    }
    return ends;
}

// Only the name decides whether a file is reused, so different pictures or sizes need different
// names.
fs::path pgsFile(const std::string& name, int videoWidth, int videoHeight, const std::vector<PgsPicture>& pictures)
{
    const fs::path file = subtitleDir() / name;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        const std::vector<std::uint8_t> bytes = writePgs(videoWidth, videoHeight, pictures);
        const fs::path temporary = temporaryBeside(file);
        writeBytes(temporary, bytes.data(), bytes.size());
        publish(temporary, file);
    }
    return file;
}

fs::path bitmapSubtitleFile(const std::string& name)
{
    const fs::path pgs = pgsFile("pgs.sup", 720, 480, bitmapPictures());
    const fs::path file = subtitleDir() / name;
    std::error_code ec;
    if (name == "pgs.sup" || fs::exists(file, ec))
        return file;
    // PGS ends a picture with a separate later packet, so ffmpeg has to wait for the next packet
    // to work out each duration before encoding.
    const std::string input = "-fix_sub_duration -i " + q(pgs);
    if (name == "dvd.mkv") {
        runFfmpeg(input + " -c:s dvdsub", file);
    } else if (name == "dvd-video.mkv" || name == "dvb-video.ts") {
        // Beside a small video, so that the subtitles' own size and the video's differ.
        const bool dvd = name == "dvd-video.mkv";
        // The generated video is input 0 and the PGS file input 1, so the two maps put the
        // subtitles at stream 1. Its 12 seconds reach past the last picture's start at 10.0.
        runFfmpeg("-f lavfi -i color=c=black:s=64x48:r=10:d=12 " + input + " -map 0 -map 1 -c:v libx264 -preset ultrafast"
                      + (dvd ? " -c:s dvdsub" : " -c:s dvbsub -f mpegts"),
                  file);
    } else if (name == "dvb.ts") {
        runFfmpeg(input + " -c:s dvbsub -f mpegts", file);
    } else if (name == "vobsub.idx") {
        const fs::path sub = subtitleDir() / "vobsub.sub";
        // The .sub has to exist before the index, which lists byte positions inside it. The
        // container is named explicitly because the .sub extension does not select MPEG.
        if (!fs::exists(sub, ec))
            runFfmpeg(input + " -c:s dvdsub -f mpeg", sub);
        writeIdx(sub, file);
    } else {
        ADD_FAILURE() << "no recipe for " << name;
    }
    return file;
}

}  // namespace CorvelaneTest
