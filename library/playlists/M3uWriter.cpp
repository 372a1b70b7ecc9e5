#include "library/playlists/M3uFiles.h"

#include "platform/text/Paths.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <cmath>

namespace CorvelaneVideo {

namespace {

bool holdsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A title is one line of the file: a line break in it would make the next line a path.
std::string oneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

long long wholeSeconds(double duration)
{
    return duration > 0.0 && duration < 1e15 ? std::llround(duration) : -1;
}

}  // namespace

std::string m3u8Text(const std::vector<PlaylistFileEntry>& entries)
{
    std::string text = "#EXTM3U\n";
    for (const PlaylistFileEntry& entry : entries) {
        if (holdsLineBreak(entry.path))
            continue;
        text += "#EXTINF:" + std::to_string(wholeSeconds(entry.duration)) + "," + oneLine(entry.title) + "\n";
        text += entry.path + "\n";
    }
    return text;
}

bool writeM3u8(const std::filesystem::path& file, const std::vector<PlaylistFileEntry>& entries)
{
    const std::string text = m3u8Text(entries);
    // Written beside the old file and renamed over it: a failed write leaves the old one whole.
    QSaveFile out(QString::fromStdString(platform::pathToUtf8(file)));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace CorvelaneVideo
