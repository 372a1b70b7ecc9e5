// Walks the lines of a subtitle text without making a string per line: either over a list of
// lines or straight over the text, split as splitLines splits. One parser's private cursor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace CorvelaneVideo::detail {

class SubtitleLines {
public:
    // Positions are opaque: a line index over a list, a byte offset over a text.
    using Position = std::size_t;

    explicit SubtitleLines(const std::vector<std::string>& lines) : list_(&lines) {}
    explicit SubtitleLines(std::string_view text) : text_(text) {}

    Position begin() const { return 0; }

    // The line at POS; POS moves past it. False after the last line.
    bool read(Position& pos, std::string_view& line) const;

private:
    const std::vector<std::string>* list_ = nullptr;
    std::string_view text_;
};

}  // namespace CorvelaneVideo::detail
