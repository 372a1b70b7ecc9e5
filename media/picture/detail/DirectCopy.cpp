/*
 * Turns a decoded frame into a VideoFrame record of one luma plane and one half-size plane of
 * interleaved Cb and Cr, using only copies, shifts and small averages. takesDirectPath decides
 * whether a frame qualifies, and copyDirect relies on that answer without checking again.
 * copyDirect derives a Mode, sizes the record and then fills luma and chroma; the helpers take
 * width, height and strides from the record, so sizing has to come first. Samples deeper than 8
 * bits are stored as little-endian 16-bit words.
 */
#include "media/picture/detail/DirectCopy.h"

#include "media/picture/detail/PlaneLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace CorvelaneVideo::detail {

namespace {

// One of these flags is enough to refuse a format: loadLe16 would swap big-endian bytes, palette
// indices are not luma, bitstream samples need not start on byte boundaries, component 0 of RGB is
// a colour, and float bits cannot be shifted or averaged as integers.
constexpr std::uint64_t NotDirectFlags = AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL |
                                         AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_RGB |
                                         AV_PIX_FMT_FLAG_FLOAT;

AVPixelFormat formatOf(const AVFrame& frame)
{
    return static_cast<AVPixelFormat>(frame.format);
}

// NV12 and P010LE, the layouts of the hardware download, already have the record's layout.
bool isRecordLayout(AVPixelFormat format)
{
    return format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_P010LE;
}

struct Mode {
    bool sixteenBit;
    int depth;
    int shift;  // left shift that aligns a sample to the top bit in 16-bit mode
};

// Depths 9 to 16 share the 16-bit mode and differ only in the shift: a planar 10-bit sample moves
// left by 6, so 1023 becomes 65472, while a 16-bit one stays put.
Mode modeFor(const AVPixFmtDescriptor& format, AVPixelFormat pixelFormat)
{
    const bool p010 = pixelFormat == AV_PIX_FMT_P010LE;
    const int depth = p010 ? 10 : format.comp[0].depth;
    const bool sixteenBit = depth >= 9;
    // P010's samples already sit at the top of their 16 bits.
    const int shift = sixteenBit && !p010 ? 16 - depth : 0;
    return {sixteenBit, depth, shift};
}

// Writes rows back to back, so ROWBYTES must equal the record's stride for that plane. Each source
// row is located through sourceRow because the frame's line size may include padding or be
// negative.
void copyRows(const AVFrame& source, int plane, int rows, int rowBytes, std::uint8_t* out)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * rowBytes, sourceRow(source, plane, y),
                    static_cast<std::size_t>(rowBytes));
}

void copyLumaSamples(const AVFrame& source, const Mode& mode, VideoFrame& out)
{
    if (!mode.sixteenBit) {
        copyRows(source, 0, out.height, out.width, out.luma.data());
        return;
    }
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* in = sourceRow(source, 0, y);
        std::uint8_t* row = out.luma.data() + static_cast<std::size_t>(y) * out.lumaStride;
        for (int x = 0; x < out.width; ++x)
            storeLe16(row + 2 * x, loadLe16(in + 2 * x) << mode.shift);
    }
}

// 4:2:0 needs no averaging: every 2 x 2 block of the mean covers one source sample, so the
// planes are only interleaved.
template <bool SixteenBit>
void interleaveChroma420(const AVFrame& source, const Mode& mode, VideoFrame& out)
{
    // Rounded up so that an odd size keeps its last column: width 5 gives 3 pairs. Rows are
    // rounded the same way.
    const int pairs = (out.width + 1) / 2;
    for (int y = 0; y < (out.height + 1) / 2; ++y) {
        const std::uint8_t* cb = sourceRow(source, 1, y);
        const std::uint8_t* cr = sourceRow(source, 2, y);
        std::uint8_t* row = out.chroma.data() + static_cast<std::size_t>(y) * out.chromaStride;
        if constexpr (SixteenBit) {
            for (int x = 0; x < pairs; ++x) {
                storeLe16(row + 4 * x, loadLe16(cb + 2 * x) << mode.shift);
                storeLe16(row + 4 * x + 2, loadLe16(cr + 2 * x) << mode.shift);
            }
        } else {
            for (int x = 0; x < pairs; ++x) {
                row[2 * x] = cb[x];
                row[2 * x + 1] = cr[x];
            }
        }
    }
}

void fillNeutralChroma(const Mode& mode, VideoFrame& out)
{
    if (!mode.sixteenBit) {
        std::fill(out.chroma.begin(), out.chroma.end(), std::uint8_t{128});
        return;
    }
    // Mid-scale at the source depth, then aligned like the luma samples: for 10 bits, 512 << 6 is
    // 32768.
    const std::uint32_t neutral = (1u << (mode.depth - 1)) << mode.shift;
    for (std::size_t i = 0; i + 1 < out.chroma.size(); i += 2)
        storeLe16(out.chroma.data() + i, neutral);
}

// For each output column 2x and 2x + 1 (clamped to the picture), the source chroma column.
struct ColumnMap {
    std::vector<int> first;
    std::vector<int> second;
};

// Built once per picture, so the row loop needs no clamping of its own. Width 5 at 4:4:4 (shift 0)
// gives first 0, 2, 4 and second 1, 3, 4, the last pair repeating the edge column; width 8 at
// 4:1:1 (shift 2) gives 0, 0, 1, 1 for both.
ColumnMap mapColumns(int width, int shift, int sourceColumns)
{
    const int pairs = (width + 1) / 2;
    ColumnMap map{std::vector<int>(pairs), std::vector<int>(pairs)};
    for (int x = 0; x < pairs; ++x) {
        map.first[x] = std::min(std::min(2 * x, width - 1) >> shift, sourceColumns - 1);
        map.second[x] = std::min(std::min(2 * x + 1, width - 1) >> shift, sourceColumns - 1);
    }
    return map;
}

template <bool SixteenBit>
std::uint32_t sampleAt(const std::uint8_t* row, int column)
{
    if constexpr (SixteenBit)
        return loadLe16(row + 2 * column);
    else
        return row[column];
}

// Each output pair averages the chroma under its 2 x 2 block of luma pixels, so 4:2:0 comes out
// exact and finer subsamplings are reduced to it.
template <bool SixteenBit>
void averagePlanarChroma(const AVFrame& source, const AVPixFmtDescriptor& format,
                         const Mode& mode, VideoFrame& out)
{
    const int h = format.log2_chroma_w;
    const int v = format.log2_chroma_h;
    const int sourceColumns = AV_CEIL_RSHIFT(out.width, h);
    const int sourceRows = AV_CEIL_RSHIFT(out.height, v);
    const ColumnMap columns = mapColumns(out.width, h, sourceColumns);
    const int pairs = (out.width + 1) / 2;
    const int rows = (out.height + 1) / 2;
    for (int y = 0; y < rows; ++y) {
        // Rows are clamped like columns: with height 5 and no vertical subsampling, the last
        // output row uses source row 4 twice.
        const int top = std::min(std::min(2 * y, out.height - 1) >> v, sourceRows - 1);
        const int bottom = std::min(std::min(2 * y + 1, out.height - 1) >> v, sourceRows - 1);
        const std::uint8_t* cbTop = sourceRow(source, 1, top);
        const std::uint8_t* cbBottom = sourceRow(source, 1, bottom);
        const std::uint8_t* crTop = sourceRow(source, 2, top);
        const std::uint8_t* crBottom = sourceRow(source, 2, bottom);
        std::uint8_t* row = out.chroma.data() + static_cast<std::size_t>(y) * out.chromaStride;
        for (int x = 0; x < pairs; ++x) {
            const int a = columns.first[x];
            const int b = columns.second[x];
            // Adding 2 before the shift rounds to nearest: 10, 10, 11 and 11 sum to 42 and give
            // 11. Four 16-bit samples sum well within 32 bits.
            const std::uint32_t cb = (sampleAt<SixteenBit>(cbTop, a) + sampleAt<SixteenBit>(cbTop, b) +
                                      sampleAt<SixteenBit>(cbBottom, a) +
                                      sampleAt<SixteenBit>(cbBottom, b) + 2) >> 2;
            const std::uint32_t cr = (sampleAt<SixteenBit>(crTop, a) + sampleAt<SixteenBit>(crTop, b) +
                                      sampleAt<SixteenBit>(crBottom, a) +
                                      sampleAt<SixteenBit>(crBottom, b) + 2) >> 2;
            if constexpr (SixteenBit) {
                storeLe16(row + 4 * x, cb << mode.shift);
                storeLe16(row + 4 * x + 2, cr << mode.shift);
            } else {
                row[2 * x] = static_cast<std::uint8_t>(cb);
                row[2 * x + 1] = static_cast<std::uint8_t>(cr);
            }
        }
    }
}

}  // namespace

bool takesDirectPath(const AVFrame& source, const AVPixFmtDescriptor& format)
{
    if (format.flags & NotDirectFlags)
        return false;
    const bool recordLayout = isRecordLayout(formatOf(source));
    // Formats whose Cb and Cr share a plane normally leave data[2] null, so those other than NV12
    // and P010LE fail here instead of being read as three separate planes.
    const bool planesThere = recordLayout || format.nb_components < 3 ||
                             (source.data[1] && source.data[2]);
    const int depth = format.comp[0].depth;
    // Single-component grey counts as planar even without the flag, as it has just one plane.
    const bool planar = (format.flags & AV_PIX_FMT_FLAG_PLANAR) || format.nb_components == 1;
    return planesThere && depth >= 8 && depth <= 16 && (recordLayout || planar);
}

void copyDirect(const AVFrame& source, const AVPixFmtDescriptor& format, VideoFrame& out)
{
    const AVPixelFormat pixelFormat = formatOf(source);
    const Mode mode = modeFor(format, pixelFormat);
    sizeVideoFrame(out, source.width, source.height, mode.sixteenBit);
    // The record's strides serve as row lengths here because its planes carry no padding: an NV12
    // picture 5 wide copies 5 luma bytes and 6 chroma bytes a row.
    if (isRecordLayout(pixelFormat)) {
        copyRows(source, 0, out.height, out.lumaStride, out.luma.data());
        copyRows(source, 1, (out.height + 1) / 2, out.chromaStride, out.chroma.data());
        return;
    }
    copyLumaSamples(source, mode, out);
    const bool is420 = format.log2_chroma_w == 1 && format.log2_chroma_h == 1;
    // Tested before the subsampling cases, as grey has no planes 1 and 2 to read. An alpha plane,
    // if present, is not copied.
    if (format.nb_components < 3)
        fillNeutralChroma(mode, out);
    else if (is420 && mode.sixteenBit)
        interleaveChroma420<true>(source, mode, out);
    else if (is420)
        interleaveChroma420<false>(source, mode, out);
    else if (mode.sixteenBit)
        averagePlanarChroma<true>(source, format, mode, out);
    else
        averagePlanarChroma<false>(source, format, mode, out);
}

}  // namespace CorvelaneVideo::detail
