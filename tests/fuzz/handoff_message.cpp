// The single-instance hand-off as the receiver meets it: a frame header and the bytes after it.
// Whatever arrives, an accepted path has exactly cbData / 2 - 1 units and the right tag, and
// nothing past the frame's bytes is read.
#include "platform/window/detail/CopyDataFrame.h"
#include "tests/fuzz/FuzzChecks.h"
#include "window/main/HandOffMessage.h"

#include <cstdint>
#include <vector>

using namespace CorvelaneVideo;
using namespace CorvelaneFuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < win::detail::kFrameHeaderSize)
        return 0;
    const win::detail::FrameHeader header = win::detail::decodeFrameHeader(data);
    const std::size_t rest = size - win::detail::kFrameHeaderSize;
    // The receiver hands over a frame only once all its bytes arrived, and never one over the cap.
    if (header.hasData && (header.cbData > rest || header.cbData > win::detail::kMaxFrameData))
        return 0;
    std::vector<std::uint8_t> bytes(data + win::detail::kFrameHeaderSize,
                                    data + win::detail::kFrameHeaderSize + (header.hasData ? header.cbData : 0));
    win::COPYDATASTRUCT copy{static_cast<win::ULONG_PTR>(header.dwData), header.cbData,
                             header.hasData ? bytes.data() : nullptr};
    const auto path = readHandOff(&copy);
    if (path) {
        require(header.dwData == kHandOffTag && header.hasData && header.cbData >= 2);
        require(static_cast<std::uint32_t>(path->size()) == header.cbData / 2 - 1);
    }
    return 0;
}
