// The masks and the manifest lookup written with std::regex, as their first form was: the
// reference that the hand-written scanners must agree with on short inputs (the expressions
// recurse per character, so only short texts are safe to give them). Any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>
#include <string>

namespace CorvelaneTest {

inline std::uint32_t oracleFnv1a(const std::string& bytes)
{
    std::uint32_t hash = 0x811C9DC5u;
    for (unsigned char b : bytes) {
        hash ^= b;
        hash *= 16777619u;
    }
    return hash;
}

inline bool oracleMaskedExtension(std::string extension)
{
    static const char* const table[] = {
        "mkv", "mp4", "m4v", "mov", "avi", "webm", "wmv", "asf", "mpg", "mpeg", "vob", "ts", "mts", "m2ts",
        "m2v", "3gp", "3g2", "flv", "f4v", "hevc", "h265", "h264", "mxf", "ogv", "ogm", "divx", "rm", "rmvb",
        "dv", "ivf", "nut", "mka", "flac", "mp3", "m4a", "aac", "wav", "opus", "ogg", "srt", "ass"};
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    for (const char* entry : table) {
        if (extension == entry)
            return true;
    }
    return false;
}

inline std::string oracleMaskFileNames(const std::string& text)
{
    static const std::regex pattern("([^\\t\\\\/\"<>|*?]+)\\.([A-Za-z0-9]{2,5})(?=$|[\\t\"\\s,;)])");
    std::string out;
    std::size_t copied = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!oracleMaskedExtension(m.str(2)))
            continue;
        char hashed[16];
        std::snprintf(hashed, sizeof hashed, "file-%08x", oracleFnv1a(m.str(1)));
        out += text.substr(copied, std::size_t(m.position(0)) - copied);
        out += hashed;
        out += ".";
        out += m.str(2);
        copied = std::size_t(m.position(0) + m.length(0));
    }
    return out + text.substr(copied);
}

inline std::string oracleJsonStringValue(const std::string& text, const std::string& name)
{
    thread_local std::map<std::string, std::regex> patterns;
    auto found = patterns.find(name);
    if (found == patterns.end())
        found = patterns.emplace(name, std::regex("\"" + name + "\"\\s*:\\s*\"([^\"\\\\]*)\"")).first;
    const std::regex& pattern = found->second;
    std::smatch m;
    return std::regex_search(text, m, pattern) ? m.str(1) : std::string();
}

inline bool oracleParseVersion(const std::string& text)
{
    static const std::regex pattern("^(\\d{1,4})\\.(\\d{1,4})\\.(\\d{1,4})$");
    return std::regex_match(text, pattern);
}

}  // namespace CorvelaneTest
