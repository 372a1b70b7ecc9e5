#include "library/database/LibraryText.h"

#include "library/database/LibraryPath.h"
#include "platform/text/Paths.h"

#include <cstdint>
#include <cstring>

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

// "A" to "Z" to small letters in eight ASCII bytes (each below 0x80): a byte gains 0x20 when
// adding 0x3F carries it past 0x7F (it is at least "A") and adding 0x25 does not (at most "Z").
std::uint64_t lowerAscii(std::uint64_t bytes)
{
    constexpr std::uint64_t high = 0x8080808080808080u;
    const std::uint64_t atLeastA = bytes + 0x3F3F3F3F3F3F3F3Fu;
    const std::uint64_t aboveZ = bytes + 0x2525252525252525u;
    return bytes | (((atLeastA & ~aboveZ) & high) >> 2);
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
    appendFoldedCase(out, text);
    return out;
}

// Folding keeps every text's length (each two-byte sequence stays two bytes), so the bytes are
// written in place.
void appendFoldedCase(std::string& out, std::string_view text)
{
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Eight ASCII bytes at once, as most titles and paths are.
        while (i + 8 <= text.size()) {
            std::uint64_t eight;
            std::memcpy(&eight, text.data() + i, 8);
            if (eight & 0x8080808080808080u)
                break;
            std::uint64_t lowered = lowerAscii(eight);
            std::memcpy(to + i, &lowered, 8);
            i += 8;
        }
        if (i >= text.size())
            break;
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            to[i] = (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + 0x20) : static_cast<char>(byte);
        } else if (byte >= 0xC0 && byte <= 0xDF && i + 1 < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[i + 1]);
            const char32_t folded = foldedCodePoint((char32_t(byte & 0x1F) << 6) | (next & 0x3F));
            if (folded == ((char32_t(byte & 0x1F) << 6) | (next & 0x3F))) {
                to[i] = static_cast<char>(byte);
                to[i + 1] = static_cast<char>(next);
            } else {
                to[i] = static_cast<char>(0xC0 | (folded >> 6));
                to[i + 1] = static_cast<char>(0x80 | (folded & 0x3F));
            }
            ++i;
        } else {
            to[i] = static_cast<char>(byte);
        }
    }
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
