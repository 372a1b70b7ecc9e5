// DSD sources. Until the DSD converter is joined here, a raw DSD stream is decoded by FFmpeg's
// own DSD decoder like any other stream, at the rate it reports.
#include "sound/decoder/detail/Seams.h"

namespace Corvelane::detail {

bool openDsd(AudioFileDecoder::Impl& d, std::string&)
{
    d.isDsd = false;
    d.dsdPlanar = false;
    d.dsdLsbFirst = false;
    d.dsdRate = 0;
    return true;
}

bool decodeDsd(AudioFileDecoder::Impl& d, std::string&)
{
    d.output.clear();
    return false;
}

bool seekDsd(AudioFileDecoder::Impl&, std::uint64_t, std::string& error)
{
    error = "The audio file could not be repositioned.";
    return false;
}

void closeDsd(AudioFileDecoder::Impl&) {}

}  // namespace Corvelane::detail
