// The field readers of the subtitle parsers on any text: times, ASS colours, HTML-like tags,
// ASS fields, frame prefixes, trimming and line splitting. Invariants: times are finite and not
// negative, fields never exceed their count, the lines of a text hold all of its bytes.
#include "media/subtitles/AssParser.h"
#include "media/subtitles/MicroDvdParser.h"
#include "media/subtitles/SrtParser.h"
#include "media/subtitles/SubtitleText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace CorvelaneVideo;
    if (size == 0)
        return 0;
    const std::size_t count = data[0] % 24;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    double seconds = 0.0;
    if (parseSubtitleTime(text, seconds) && (!std::isfinite(seconds) || seconds < 0.0))
        std::abort();
    parseAssColour(text);
    htmlToAssTags(text);
    hasFramePrefix(text, '{');
    hasFramePrefix(text, '[');
    if (splitAssFields(text, count).size() > std::max<std::size_t>(count, 1))
        std::abort();
    const std::string trimmed = trimText(text);
    if (trimmed.size() > text.size() || text.find(trimmed) == std::string::npos)
        std::abort();
    std::size_t kept = 0;
    std::size_t lines = 0;
    for (const std::string& line : splitLines(text)) {
        kept += line.size();
        ++lines;
        if (line.find_first_of("\r\n") != std::string::npos)
            std::abort();
    }
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++breaks;
    }
    std::size_t breakBytes = 0;
    for (char c : text)
        breakBytes += (c == '\r' || c == '\n');
    if (lines != breaks + 1 || kept + breakBytes != text.size())
        std::abort();
    return 0;
}
