#include "platform/files/FileNameRules.h"

namespace platform {

const FileNameRules& windowsFileNameRules()
{
    static constexpr FileNameRules rules{U"\\/", U"<>:\"|?*", 32};
    return rules;
}

const FileNameRules& posixFileNameRules()
{
    static constexpr FileNameRules rules{U"/", U"", 1};
    return rules;
}

// File names here are byte strings that hold anything but "/" and NUL.
const FileNameRules& nativeFileNameRules()
{
    return posixFileNameRules();
}

}  // namespace platform
