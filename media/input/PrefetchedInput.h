// What a read-ahead input owns: the file handle, its prefetcher and the AVIO context FFmpeg
// reads through. Made by openInput on the opening thread, then used by the one demuxing thread;
// its holder destroys it (destroyPrefetchedInput) only after the format context is closed.
#pragma once

#include "media/input/BlockPrefetcher.h"
#include "platform/text/WinTypes.h"

#include <memory>

struct AVIOContext;

namespace CorvelaneVideo {

struct PrefetchedInput {
    win::HANDLE file = win::INVALID_HANDLE_VALUE;
    std::unique_ptr<BlockPrefetcher> prefetcher;
    AVIOContext* io = nullptr;  // its buffer comes from av_malloc
};

// Null does nothing. The worker stops before the handle is closed.
void destroyPrefetchedInput(PrefetchedInput* input);

// Made empty with destroyPrefetchedInput as its deleter, kept beside the AVFormatContext.
using PrefetchedInputHolder = std::unique_ptr<PrefetchedInput, void (*)(PrefetchedInput*)>;

}  // namespace CorvelaneVideo
