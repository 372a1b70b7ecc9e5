#include "tools/nv12/Nv12.h"

#include <algorithm>
#include <array>

namespace CorvelaneVideo {

namespace {

// Full-range codes mapped to limited range, luma and chroma, for every 8-bit value.
struct RangeTables {
    std::array<std::uint8_t, 256> luma, chroma;

    RangeTables()
    {
        for (int v = 0; v < 256; ++v) {
            luma[v] = static_cast<std::uint8_t>(std::clamp((v * 219 + 127) / 255 + 16, 16, 235));
            // Integer division truncates toward zero, so this rounds half away from 128.
            const int c = v >= 128 ? 128 + (224 * (v - 128) + 127) / 255
                                   : 128 + (224 * (v - 128) - 127) / 255;
            chroma[v] = static_cast<std::uint8_t>(std::clamp(c, 16, 240));
        }
    }
};

const RangeTables& rangeTables()
{
    static const RangeTables built;
    return built;
}

// One axis of the area average: where each output sample's box starts and how many source
// samples of it lie inside the picture.
struct Boxes {
    std::vector<int> start, count;
};

Boxes boxesFor(int sourceSize, int targetSize)
{
    Boxes boxes;
    boxes.start.resize(static_cast<std::size_t>(targetSize));
    boxes.count.resize(static_cast<std::size_t>(targetSize));
    const int span = std::max(1, targetSize > 0 ? sourceSize / targetSize : 1);
    for (int i = 0; i < targetSize; ++i) {
        const auto scaled = static_cast<std::int64_t>(sourceSize) * i / targetSize;
        const int first = static_cast<int>(std::min<std::int64_t>(scaled, sourceSize - 1));
        boxes.start[static_cast<std::size_t>(i)] = std::max(first, 0);
        boxes.count[static_cast<std::size_t>(i)] = std::max(0, std::min(span, sourceSize - first));
    }
    return boxes;
}

// Reads the 8-bit value (or the high byte of a 16-bit one) of sample INDEX of a row.
struct SampleReader {
    int bytes;  // 1 or 2
    std::uint8_t operator()(const std::uint8_t* row, int index) const
    {
        return row[index * bytes + bytes - 1];
    }
};

// Averages COMPONENTS interleaved values per sample (1 for luma, 2 for Cb/Cr pairs) of the
// plane into the output plane, mapping each mean through MAP (null: kept as is).
void averagePlane(const std::uint8_t* plane, int stride, int planeRows, int sourceWidth,
                  int sourceHeight, int components, SampleReader read, int targetWidth,
                  int targetHeight, std::uint8_t empty, int low, int high, const std::uint8_t* map,
                  std::uint8_t* target)
{
    const Boxes columns = boxesFor(sourceWidth, targetWidth);
    Boxes rows = boxesFor(sourceHeight, targetHeight);
    for (std::size_t i = 0; i < rows.count.size(); ++i)
        rows.count[i] = std::max(0, std::min(rows.count[i], planeRows - rows.start[i]));
    for (int y = 0; y < targetHeight; ++y) {
        const int rowStart = rows.start[static_cast<std::size_t>(y)];
        const int rowCount = rows.count[static_cast<std::size_t>(y)];
        std::uint8_t* out = target + static_cast<std::size_t>(y) * targetWidth * components;
        for (int x = 0; x < targetWidth; ++x) {
            const int columnStart = columns.start[static_cast<std::size_t>(x)];
            const int columnCount = columns.count[static_cast<std::size_t>(x)];
            const int samples = rowCount * columnCount;
            for (int c = 0; c < components; ++c) {
                int value = empty;
                if (samples > 0) {
                    int sum = 0;
                    for (int r = 0; r < rowCount; ++r) {
                        const std::uint8_t* row = plane + static_cast<std::size_t>(rowStart + r) * stride;
                        for (int k = 0; k < columnCount; ++k)
                            sum += read(row, (columnStart + k) * components + c);
                    }
                    value = sum / samples;
                    if (map)
                        value = map[value];
                }
                out[x * components + c] = static_cast<std::uint8_t>(std::clamp(value, low, high));
            }
        }
    }
}

}  // namespace

void frameToNv12(const VideoFrame& frame, int width, int height, std::vector<std::uint8_t>& luma,
                 std::vector<std::uint8_t>& chroma)
{
    const int w = std::max(width, 0);
    const int h = std::max(height, 0);
    luma.assign(static_cast<std::size_t>(w) * h, 16);
    chroma.assign(static_cast<std::size_t>(w) * (h / 2), 128);
    const SampleReader read{frame.sampleFormat == VideoFrame::Samples16Bit ? 2 : 1};
    if (frame.width <= 0 || frame.height <= 0 || frame.lumaStride <= 0)
        return;
    const RangeTables& ranges = rangeTables();
    // Rows the planes really hold, so a short plane is read only as far as it goes.
    const int lumaRows = static_cast<int>(frame.luma.size() / static_cast<std::size_t>(frame.lumaStride));
    averagePlane(frame.luma.data(), frame.lumaStride, lumaRows, frame.width, frame.height, 1, read, w,
                 h, 16, 16, 235, frame.fullRange ? ranges.luma.data() : nullptr, luma.data());
    if (frame.chromaStride <= 0)
        return;
    const int chromaRows =
        static_cast<int>(frame.chroma.size() / static_cast<std::size_t>(frame.chromaStride));
    averagePlane(frame.chroma.data(), frame.chromaStride, chromaRows, frame.width / 2, frame.height / 2,
                 2, read, w / 2, h / 2, 128, 16, 240,
                 frame.fullRange ? ranges.chroma.data() : nullptr, chroma.data());
}

}  // namespace CorvelaneVideo
