#include "media/subtitles/detail/SubtitleLines.h"

namespace CorvelaneVideo::detail {

bool SubtitleLines::read(Position& pos, std::string_view& line) const
{
    if (list_) {
        if (pos >= list_->size())
            return false;
        line = (*list_)[pos++];
        return true;
    }
    // Over a text the position after the last line is one past its end, so that an empty text
    // and a text ending in a break still give their empty last line.
    if (pos > text_.size())
        return false;
    // A plain scan: find_first_of asks memchr about every byte, which a text of 64 MiB of line
    // feeds makes the whole cost of parsing.
    std::size_t brk = pos;
    while (brk < text_.size() && text_[brk] != '\n' && text_[brk] != '\r')
        ++brk;
    if (brk == text_.size()) {
        line = text_.substr(pos);
        pos = text_.size() + 1;
        return true;
    }
    line = text_.substr(pos, brk - pos);
    pos = (text_[brk] == '\r' && brk + 1 < text_.size() && text_[brk + 1] == '\n') ? brk + 2 : brk + 1;
    return true;
}

}  // namespace CorvelaneVideo::detail
