// Which characters separate the folders of a path and which a file name may not hold, as data:
// the system's own rules, and both systems' sets, so that code which takes paths apart can be
// run (and tested) under either. Constant records; any thread.
#pragma once

#include <string_view>

namespace platform {

struct FileNameRules {
    // Every character that separates folders; the first is the one a joined path gets.
    std::u32string_view separators;
    // Characters no file name may hold besides the separators, and every code below
    // controlsBelow (NUL is always among them).
    std::u32string_view forbidden;
    char32_t controlsBelow = 1;

    bool separates(char32_t c) const { return separators.find(c) != std::u32string_view::npos; }
    bool mayHold(char32_t c) const
    {
        return c >= controlsBelow && !separates(c) && forbidden.find(c) == std::u32string_view::npos;
    }
    char32_t preferredSeparator() const { return separators.front(); }
};

// "\" and "/" separate; a name holds none of < > : " | ? * nor a control code (a ":" in the last
// element names a data stream of the file).
const FileNameRules& windowsFileNameRules();
// Only "/" separates; a name holds anything else but NUL.
const FileNameRules& posixFileNameRules();
// The rules of the system the program runs on, the path style it reports (nativePathStyle).
const FileNameRules& nativeFileNameRules();

}  // namespace platform
