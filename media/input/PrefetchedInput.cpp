#include "media/input/PrefetchedInput.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

namespace CorvelaneVideo {

void destroyPrefetchedInput(PrefetchedInput* input)
{
    if (!input)
        return;
    input->prefetcher.reset();  // the worker is the handle's only user: stop it first
    if (input->io) {
        av_freep(&input->io->buffer);  // FFmpeg may have replaced the buffer we gave it
        avio_context_free(&input->io);
    }
    if (input->file != win::INVALID_HANDLE_VALUE)
        win::CloseHandle(input->file);
    delete input;
}

}  // namespace CorvelaneVideo
