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
    std::size_t brk = text_.find_first_of("\r\n", pos);
    if (brk == std::string_view::npos) {
        line = text_.substr(pos);
        pos = text_.size() + 1;
        return true;
    }
    line = text_.substr(pos, brk - pos);
    pos = (text_[brk] == '\r' && brk + 1 < text_.size() && text_[brk + 1] == '\n') ? brk + 2 : brk + 1;
    return true;
}

}  // namespace CorvelaneVideo::detail
