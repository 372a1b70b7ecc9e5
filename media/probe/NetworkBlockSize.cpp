#include "media/probe/NetworkBlockSize.h"

#include "media/input/NetworkPath.h"

#include <cstdlib>

extern "C" {
#include <libavutil/dict.h>
}

namespace CorvelaneVideo {

void applyNetworkBlockSize(AVDictionary** options, const std::filesystem::path& path)
{
    if (!isNetworkPath(path))
        return;
    const char* configured = std::getenv("CORVELANE_NET_BLOCK");
    av_dict_set(options, "blocksize", configured && *configured ? configured : "1048576", 0);
}

}  // namespace CorvelaneVideo
