// IEC 61937 passthrough. Until the "spdif" wrapping is joined here no stream qualifies, so every
// AC-3 and DTS stream plays as decoded PCM.
#include "sound/decoder/detail/Seams.h"

namespace Corvelane::detail {

bool openIec61937(AudioFileDecoder::Impl&, std::string&)
{
    return false;
}

void closeIec61937(AudioFileDecoder::Impl& d)
{
    if (d.iecMuxer) {
        avformat_free_context(d.iecMuxer);
        d.iecMuxer = nullptr;
    }
    if (d.iecIo) {
        av_freep(&d.iecIo->buffer);
        avio_context_free(&d.iecIo);
    }
}

bool readPassthrough(AudioFileDecoder::Impl& d, std::string&)
{
    d.output.clear();
    d.inputEnded = true;
    return false;
}

}  // namespace Corvelane::detail
