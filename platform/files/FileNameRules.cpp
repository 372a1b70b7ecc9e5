#include "platform/files/FileNameRules.h"

#include "platform/text/Paths.h"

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

// The path style is where the layer says which system this is.
const FileNameRules& nativeFileNameRules()
{
    return nativePathStyle() == PathStyle::windows ? windowsFileNameRules() : posixFileNameRules();
}

}  // namespace platform
