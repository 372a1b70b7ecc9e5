/*
 * Adds a read-size option to FFmpeg's open options when the path is on a network.
 */
#include "media/probe/NetworkBlockSize.h"

#include "media/input/NetworkPath.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace CorvelaneVideo {

// av_dict_set may allocate the dictionary, hence the double pointer; the caller frees it.
void applyNetworkBlockSize(AVDictionary** options, const std::filesystem::path& path)
{
    if (isNetworkPath(path))
        av_dict_set(options, "blocksize", networkBlockSize(), 0);
}

}  // namespace CorvelaneVideo
