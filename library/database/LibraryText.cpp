#include "library/database/LibraryText.h"

#include "library/database/LibraryPath.h"
#include "platform/text/Paths.h"

namespace CorvelaneVideo {

namespace {

char32_t foldedCodePoint(char32_t c)
{
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    return c;
}

std::string collapseSpaces(std::string_view text)
{
    std::string out;
    bool pendingSpace = false;
    for (char c : text) {
        if (c == ' ') {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

}  // namespace

std::string pathToUtf8(const std::filesystem::path& path)
{
    return platform::pathToUtf8(path);
}

std::string foldCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + 0x20) : static_cast<char>(byte);
        } else if (byte >= 0xC0 && byte <= 0xDF && i + 1 < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[++i]);
            const char32_t folded = foldedCodePoint((char32_t(byte & 0x1F) << 6) | (next & 0x3F));
            if (folded == ((char32_t(byte & 0x1F) << 6) | (next & 0x3F))) {
                out += static_cast<char>(byte);
                out += static_cast<char>(next);
            } else {
                out += static_cast<char>(0xC0 | (folded >> 6));
                out += static_cast<char>(0x80 | (folded & 0x3F));
            }
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::string titleFromFileName(const std::filesystem::path& path)
{
    const std::string text = platform::pathToUtf8(path);
    const PathStyle style = platform::nativePathStyle();
    std::string stem = stemOf(text, style);
    for (char& c : stem) {
        if (c == '_' || c == '.')
            c = ' ';
    }
    std::string title = collapseSpaces(stem);
    return title.empty() ? fileNameOf(text, style) : title;
}

}  // namespace CorvelaneVideo
