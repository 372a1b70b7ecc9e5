// The tail of a text file, as the problem report takes it from "seek.log" and the crash text.
// GUI thread (any thread may call it: it keeps no state).
#pragma once

#include <string>
#include <vector>

namespace CorvelaneVideo {

// The last MAX_LINES lines of the file at PATH, in file order, as bytes without "\n" and without
// one "\r" before it; a last line without "\n" counts. Only regular files are read (a pipe or a
// device would never end), and at most the last 64 MiB of them: a line cut by that bound is left
// out. Its files lie in the data folder, outside the program's control: a link at the name is
// not followed (the report would show whatever it points at). A file that cannot be opened gives
// nothing; a read error gives the lines before it.
std::vector<std::string> readLastLines(const std::wstring& path, int maxLines);

}  // namespace CorvelaneVideo
