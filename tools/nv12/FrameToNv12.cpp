#include "tools/nv12/Nv12.h"

#include "tools/nv12/ClampKernels.h"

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
    if (targetSize <= 0)
        return boxes;
    const int span = std::max(1, sourceSize / targetSize);
    // sourceSize * i / targetSize, stepped by its quotient and remainder: a division per
    // sample cost more than the copy of a picture's row.
    const std::int64_t quotient = sourceSize / targetSize;
    const std::int64_t remainder = sourceSize % targetSize;
    std::int64_t scaled = 0;
    std::int64_t carried = 0;
    for (int i = 0; i < targetSize; ++i) {
        const int first = static_cast<int>(std::min<std::int64_t>(scaled, sourceSize - 1));
        boxes.start[static_cast<std::size_t>(i)] = std::max(first, 0);
        boxes.count[static_cast<std::size_t>(i)] = std::max(0, std::min(span, sourceSize - first));
        scaled += quotient;
        carried += remainder;
        if (carried >= targetSize) {
            ++scaled;
            carried -= targetSize;
        }
    }
    return boxes;
}

// What one plane of the source is and how its averages become output codes.
struct PlaneSource {
    const std::uint8_t* data;
    int stride;
    int rows;        // rows the plane really holds
    int width;       // samples per row of the picture (pairs for chroma)
    int height;
    int components;  // 1 for luma, 2 for Cb/Cr pairs
    int bytes;       // 1, or 2 for 16-bit samples of which the high byte counts
};

struct PlaneTarget {
    std::uint8_t* data;
    int width;
    int height;
    std::uint8_t empty;  // the code of a box without samples
    std::array<std::uint8_t, 256> code;  // mean -> range mapping and clamp
    bool mapped;  // full range: the codes are more than a clamp
    std::uint8_t low, high;
};

// Boxes of one sample: each output value is one source value, and when the columns are the
// source's own an 8-bit row maps in one pass the compiler vectorises.
void nearestPlane(const PlaneSource& s, const PlaneTarget& t, const Boxes& rows, const Boxes& columns)
{
    const int values = t.width * s.components;
    const bool sameColumns = s.bytes == 1 && s.width == t.width;
    std::vector<int> offsets;
    if (!sameColumns) {
        offsets.resize(static_cast<std::size_t>(values));
        for (int x = 0; x < t.width; ++x)
            for (int c = 0; c < s.components; ++c)
                offsets[static_cast<std::size_t>(x * s.components + c)] =
                    (columns.start[static_cast<std::size_t>(x)] * s.components + c) * s.bytes + s.bytes - 1;
    }
    for (int y = 0; y < t.height; ++y) {
        std::uint8_t* out = t.data + static_cast<std::size_t>(y) * values;
        if (rows.count[static_cast<std::size_t>(y)] == 0) {
            std::fill(out, out + values, t.empty);
            continue;
        }
        const std::uint8_t* row = s.data + static_cast<std::size_t>(rows.start[static_cast<std::size_t>(y)]) * s.stride;
        if (sameColumns && !t.mapped) {
            ClampKernels::kernel()(row, out, static_cast<std::size_t>(values), t.low, t.high);
        } else if (sameColumns) {
            for (int i = 0; i < values; ++i)
                out[i] = t.code[row[i]];
        } else {
            for (int i = 0; i < values; ++i)
                out[i] = t.code[row[offsets[static_cast<std::size_t>(i)]]];
        }
    }
}

void averagedPlane(const PlaneSource& s, const PlaneTarget& t, const Boxes& rows, const Boxes& columns)
{
    for (int y = 0; y < t.height; ++y) {
        const int rowStart = rows.start[static_cast<std::size_t>(y)];
        const int rowCount = rows.count[static_cast<std::size_t>(y)];
        std::uint8_t* out = t.data + static_cast<std::size_t>(y) * t.width * s.components;
        for (int x = 0; x < t.width; ++x) {
            const int columnStart = columns.start[static_cast<std::size_t>(x)];
            const int columnCount = columns.count[static_cast<std::size_t>(x)];
            const int samples = rowCount * columnCount;
            for (int c = 0; c < s.components; ++c) {
                if (samples == 0) {
                    out[x * s.components + c] = t.empty;
                    continue;
                }
                int sum = 0;
                for (int r = 0; r < rowCount; ++r) {
                    const std::uint8_t* row = s.data + static_cast<std::size_t>(rowStart + r) * s.stride;
                    for (int k = 0; k < columnCount; ++k)
                        sum += row[((columnStart + k) * s.components + c) * s.bytes + s.bytes - 1];
                }
                out[x * s.components + c] = t.code[sum / samples];
            }
        }
    }
}

// Averages the boxes of the source plane into the output plane.
void averagePlane(const PlaneSource& s, const PlaneTarget& t)
{
    const std::size_t values = static_cast<std::size_t>(t.width) * s.components;
    if (s.bytes == 1 && !t.mapped && s.width == t.width && s.height == t.height && s.rows >= t.height &&
        static_cast<std::size_t>(s.stride) == values) {
        // The same bytes but for the clamp, in one pass as fast as a copy.
        ClampKernels::kernel()(s.data, t.data, values * t.height, t.low, t.high);
        return;
    }
    const Boxes columns = boxesFor(s.width, t.width);
    Boxes rows = boxesFor(s.height, t.height);
    bool single = true;
    for (std::size_t i = 0; i < rows.count.size(); ++i) {
        rows.count[i] = std::max(0, std::min(rows.count[i], s.rows - rows.start[i]));
        single = single && rows.count[i] <= 1;
    }
    for (int count : columns.count)
        single = single && count == 1;
    if (single)
        nearestPlane(s, t, rows, columns);
    else
        averagedPlane(s, t, rows, columns);
}

// The output code of every mean: through the full-range mapping when there is one, clamped.
std::array<std::uint8_t, 256> codesFor(const std::uint8_t* map, int low, int high)
{
    std::array<std::uint8_t, 256> codes{};
    for (int v = 0; v < 256; ++v)
        codes[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(std::clamp(map ? map[v] : v, low, high));
    return codes;
}

}  // namespace

void frameToNv12(const VideoFrame& frame, int width, int height, std::vector<std::uint8_t>& luma,
                 std::vector<std::uint8_t>& chroma)
{
    const int w = std::max(width, 0);
    const int h = std::max(height, 0);
    const std::size_t lumaSize = static_cast<std::size_t>(w) * h;
    const std::size_t chromaSize = static_cast<std::size_t>(w) * (h / 2);
    const bool lumaWritten = frame.width > 0 && frame.height > 0 && frame.lumaStride > 0;
    // The averages below write every byte of a plane (of chroma only at an even width): filling
    // it first would cost another pass over it. What they leave keeps the codes of black.
    if (lumaWritten)
        luma.resize(lumaSize);
    else
        luma.assign(lumaSize, 16);
    if (lumaWritten && frame.chromaStride > 0 && w % 2 == 0)
        chroma.resize(chromaSize);
    else
        chroma.assign(chromaSize, 128);
    if (!lumaWritten)
        return;
    const int bytes = frame.sampleFormat == VideoFrame::Samples16Bit ? 2 : 1;
    const RangeTables& ranges = rangeTables();
    const std::uint8_t* lumaMap = frame.fullRange ? ranges.luma.data() : nullptr;
    const std::uint8_t* chromaMap = frame.fullRange ? ranges.chroma.data() : nullptr;
    // Rows the planes really hold, so a short plane is read only as far as it goes.
    const int lumaRows = static_cast<int>(frame.luma.size() / static_cast<std::size_t>(frame.lumaStride));
    averagePlane({frame.luma.data(), frame.lumaStride, lumaRows, frame.width, frame.height, 1, bytes},
                 {luma.data(), w, h, 16, codesFor(lumaMap, 16, 235), frame.fullRange, 16, 235});
    if (frame.chromaStride <= 0)
        return;
    const int chromaRows = static_cast<int>(frame.chroma.size() / static_cast<std::size_t>(frame.chromaStride));
    averagePlane({frame.chroma.data(), frame.chromaStride, chromaRows, frame.width / 2, frame.height / 2, 2, bytes},
                 {chroma.data(), w / 2, h / 2, 128, codesFor(chromaMap, 16, 240), frame.fullRange, 16, 240});
}

}  // namespace CorvelaneVideo
