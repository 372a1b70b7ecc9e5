/*
 * Finds the literal texts that C++ source passes directly to translateUi, and loads the listed
 * texts that are no keys. A scan first blanks the comments, then looks for each call and reads its
 * argument with small readers that move a shared position forward. A call counts only if its
 * brackets close right after the literal. The list file goes through the same literal reader, so
 * escapes and the host macro mean the same in both places.
 */
#include "tests/i18n/TextFiles.h"

#include <QList>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace I18nTest {

namespace {

// The cast matters because bytes of UTF-8 text can be negative as char, and std::isalnum is
// undefined for such values.
bool isIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Decodes the body of a literal starting after its opening quote; POS ends after the closing one.
std::optional<std::u32string> readLiteralBody(const std::string& text, std::size_t& pos)
{
    std::string bytes;
    std::u32string out;
    auto flushBytes = [&] {
        const QString decoded = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        for (char32_t code : decoded.toUcs4())
            out.push_back(code);
        bytes.clear();
    };
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '"') {
            flushBytes();
            return out;
        }
        // An ordinary literal cannot run over a line end, so this one is not closed.
        if (c == '\n')
            return std::nullopt;
        if (c != '\\') {
            bytes.push_back(c);
            continue;
        }
        if (pos >= text.size())
            return std::nullopt;
        const char e = text[pos++];
        auto hex = [&](std::size_t digits) {
            const std::string part = text.substr(pos, digits);
            pos += digits;
            return char32_t(std::stoul(part, nullptr, 16));
        };
        switch (e) {
        case 'n': bytes.push_back('\n'); break;
        case 't': bytes.push_back('\t'); break;
        case 'r': bytes.push_back('\r'); break;
        case '0': bytes.push_back('\0'); break;
        case 'x': bytes.push_back(char(hex(2))); break;
        case 'u': flushBytes(); out.push_back(hex(4)); break;
        case 'U': flushBytes(); out.push_back(hex(8)); break;
        default: bytes.push_back(e); break;  // \" \\ \' \?
        }
    }
    return std::nullopt;
}

void skipBlanks(const std::string& text, std::size_t& pos)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
}

bool take(const std::string& text, std::size_t& pos, const std::string& word)
{
    // The position moves only on a match, so callers can try one word after another from the same
    // place.
    if (text.compare(pos, word.size(), word) != 0)
        return false;
    pos += word.size();
    return true;
}

// Adjacent literals (any encoding prefix) and the host macro, joined; nullopt when none start here.
std::optional<std::u32string> readLiteralSequence(const std::string& text, std::size_t& pos)
{
    std::u32string joined;
    bool any = false;
    for (;;) {
        skipBlanks(text, pos);
        // Each piece is tried on a copy of the position, and pos follows only once the piece is
        // complete. After the last piece it stands behind the literals and any blanks.
        std::size_t at = pos;
        if (take(text, at, "CORVELANE_MAKER_HOST")) {
            for (char c : std::string(CORVELANE_MAKER_HOST))
                joined.push_back(char32_t(c));
            pos = at;
            any = true;
            continue;
        }
        // The quote belongs to the word compared, so the prefix u cannot match the start of u8. If
        // no prefix fits, at still equals pos and a bare quote is tried.
        for (const char* prefix : {"u8", "u", "U", "L"})
            if (take(text, at, std::string(prefix) + "\""))
                break;
        if (at == pos && !take(text, at, "\""))
            return any ? std::optional(joined) : std::nullopt;
        // A piece that is not closed discards the pieces already joined, so no half text is
        // reported.
        const std::optional<std::u32string> body = readLiteralBody(text, at);
        if (!body)
            return std::nullopt;
        joined += *body;
        pos = at;
        any = true;
    }
}

// SOURCE with comments blanked out (line breaks kept), leaving string and character literals.
std::string withoutComments(const std::string& source)
{
    // Comments are overwritten, not removed, so offsets and line numbers remain those of the
    // source.
    std::string out = source;
    std::size_t i = 0;
    while (i < out.size()) {
        // Literals are stepped over whole, so two slashes inside a string do not start a comment.
        // A backslash skips the next character too, which keeps \" from ending the string; a line
        // break ends the skipping, so a stray quote affects only its own line.
        if (out[i] == '"' || out[i] == '\'') {
            const char quote = out[i++];
            while (i < out.size() && out[i] != quote && out[i] != '\n')
                i += out[i] == '\\' ? 2 : 1;
            ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            // The search starts behind the opening mark, so its star cannot also close the
            // comment. Without an end, the rest of the text is blanked.
            const std::size_t end = out.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

QString toQString(const std::u32string& text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

} // namespace

std::vector<FoundLiteral> literalsPassedToTranslateUi(const std::string& source)
{
    const std::string text = withoutComments(source);
    std::vector<FoundLiteral> found;
    const std::string call = "translateUi";
    for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        // A longer name that merely ends in translateUi, such as mytranslateUi, is another
        // function.
        if (at > 0 && isIdentifier(text[at - 1]))
            continue;
        std::size_t pos = at + call.size();
        skipBlanks(text, pos);
        if (!take(text, pos, "("))
            continue;
        skipBlanks(text, pos);
        bool wrapped = false;
        for (const char* wrapper : {"QStringLiteral", "QString::fromUtf8", "QString", "QLatin1StringView",
                                    "QLatin1String", "QStringView"}) {
            // Each wrapper starts from the same place. "QString" also matches the start of
            // "QStringView", but then no bracket follows and the next wrapper is tried, so the
            // order of the list does not matter.
            std::size_t inner = pos;
            if (take(text, inner, wrapper)) {
                skipBlanks(text, inner);
                if (take(text, inner, "(")) {
                    pos = inner;
                    wrapped = true;
                    break;
                }
            }
        }
        const std::optional<std::u32string> literal = readLiteralSequence(text, pos);
        if (!literal)
            continue;
        skipBlanks(text, pos);
        // The wrapper's bracket must close before the call's own. In QStringLiteral("%1
        // videos").arg(n) it does, but the next character is a dot, so the check below rejects the
        // call.
        if (wrapped && !take(text, pos, ")"))
            continue;
        skipBlanks(text, pos);
        if (!take(text, pos, ")"))
            continue;  // more follows the literal: the argument is made at run time
        // Line breaks before the call are counted, so a literal on a later line is reported at the
        // line of translateUi.
        const int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
        found.push_back({toQString(*literal), line});
    }
    return found;
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<QString> nonKeys()
{
    std::istringstream lines(readText(std::filesystem::path(CORVELANE_SOURCE_DIR) / "tests/i18n/non-keys.txt"));
    std::vector<QString> texts;
    for (std::string line; std::getline(lines, line);) {
        // Empty lines and those starting with # are no entries; any other line must begin with a
        // literal, or the load throws.
        if (line.empty() || line[0] == '#')
            continue;
        // The quotes keep blanks at the ends of a text visible in the list.
        std::size_t pos = 0;
        const std::optional<std::u32string> text = readLiteralSequence(line, pos);
        if (!text)
            throw std::runtime_error("not a quoted text in non-keys.txt: " + line);
        texts.push_back(toQString(*text));
    }
    return texts;
}

} // namespace I18nTest
