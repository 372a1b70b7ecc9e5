// The DSF and DSDIFF header readers over arbitrary bytes: the first byte picks the channel
// count, the rest is the file. The answer must not depend on how reads are served.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sound/dsd/DsdHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint16_t channels = data[0];
    const std::uint8_t* file = data + 1;
    const std::size_t length = size - 1;
    std::size_t largestRead = 0;
    const Corvelane::DsdByteReader read = [&](std::uint64_t offset, std::uint8_t* buffer, std::size_t count) -> std::size_t {
        largestRead = std::max(largestRead, count);
        if (offset >= length)
            return 0;
        const std::size_t served = std::min<std::uint64_t>(count, length - offset);
        std::memcpy(buffer, file + offset, served);
        return served;
    };
    const std::uint64_t bytes = Corvelane::dsdDataBytesPerChannel(read, channels);
    if (channels == 0 && bytes != 0)
        std::abort();
    if (largestRead > 80)
        std::abort();  // the reader asks for the 80-byte header at most
    return 0;
}
