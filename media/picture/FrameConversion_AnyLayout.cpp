// The general path: every sample is read through av_read_image_line2, which knows every
// layout FFmpeg has (big-endian, packed, semi-planar, bit-packed, palette), so rare formats
// need no code of their own. Slower than the direct path; kept for formats decoders rarely give.
#include "media/picture/FrameConversion.h"

#include "media/picture/detail/PlaneLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace CorvelaneVideo {

namespace {

using detail::storeLe16;

// Samples are handled as integers from 0 to 2^depth - 1 with every component present at each
// position or subsampled evenly, which float and Bayer data do not fit.
constexpr std::uint64_t RejectedFlags =
    AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BAYER | AV_PIX_FMT_FLAG_FLOAT;

// XYZ carries neither an RGB nor a YUV meaning its components could be read as; libswscale
// knows its transform.
bool isXyz(const AVPixFmtDescriptor& format)
{
    const AVPixelFormat id = av_pix_fmt_desc_get_id(&format);
    return id == AV_PIX_FMT_XYZ12LE || id == AV_PIX_FMT_XYZ12BE;
}

bool rejects(const AVFrame& source, const AVPixFmtDescriptor& format)
{
    if ((format.flags & RejectedFlags) || format.nb_components == 0 || isXyz(format))
        return true;
    // Must hold before a LineReader is used, since it reads through the plane pointers without
    // checking them.
    if (!detail::planesPresent(source, format))
        return true;
    const bool rgb = format.flags & AV_PIX_FMT_FLAG_RGB;
    // Chroma shared by more than 4 columns or rows is refused. RGB is exempt because its
    // components are read at full width.
    return !rgb && format.nb_components >= 3 &&
           (format.log2_chroma_w > 2 || format.log2_chroma_h > 2);
}

// The working depth and what follows from it.
struct Working {
    int depth;          // L
    std::uint32_t max;  // M = 2^L - 1
    // Half the range, which stands for no colour in Cb and Cr: 128 at depth 8, 512 at depth 10.
    std::uint32_t neutral;
    bool sixteenBit;
    // Moves a value up to the top bit of 16, as VideoFrame wants it: 6 at depth 10, 0 for 8-bit
    // output.
    int shift;
};

// Takes the deepest of the used components and keeps it within 8 to 16. RGB565 has at most 6 bits
// and works at 8; a 10-bit source gives max 1023, neutral 512 and shift 6. Palette entries are
// bytes, so they work at 8.
Working workingDepth(const AVPixFmtDescriptor& format, bool palette, int used)
{
    int depth = 8;
    if (!palette) {
        depth = 0;
        for (int c = 0; c < used; ++c)
            depth = std::max(depth, format.comp[c].depth);
        depth = std::clamp(depth, 8, 16);
    }
    const bool sixteenBit = depth >= 9;
    return {depth, (1u << depth) - 1, 1u << (depth - 1), sixteenBit, sixteenBit ? 16 - depth : 0};
}

// Reads one row of one component as 16-bit elements.
class LineReader {
public:
    // Keeps a reference to FORMAT and copies only the plane pointers, so the descriptor and the
    // source's planes must outlive the reader. The line buffer has room for one picture width, the
    // largest count that read may be given.
    LineReader(const AVFrame& source, const AVPixFmtDescriptor& format)
        : format_(format), line_(static_cast<std::size_t>(std::max(source.width, 1)))
    {
        for (int p = 0; p < 4; ++p) {
            data_[p] = source.data[p];
            linesize_[p] = source.linesize[p];
        }
    }

    // The result points into the reader's single buffer and is overwritten by the next call, so a
    // row must be used up before another is read.
    const std::uint16_t* read(int component, int row, int count)
    {
        // The 0 near the end turns palette lookup off, so palette pictures yield indices; the 2 is
        // the element size in bytes.
        av_read_image_line2(line_.data(), data_, linesize_, &format_, 0, row, component, count, 0, 2);
        return line_.data();
    }

private:
    const AVPixFmtDescriptor& format_;
    const std::uint8_t* data_[4] = {};
    int linesize_[4] = {};
    std::vector<std::uint16_t> line_;
};

// Maps full scale to full scale, rounding to nearest, where a plain shift would fall short of the
// maximum. From 5 to 8 bits, 31 becomes 255 and 16 becomes (16 * 255 + 15) / 31 = 132.
std::uint32_t rescale(std::uint32_t value, int fromDepth, const Working& to)
{
    if (fromDepth == to.depth)
        return value;
    const std::uint64_t fromMax = (1ull << fromDepth) - 1;
    return static_cast<std::uint32_t>((value * std::uint64_t{to.max} + fromMax / 2) / fromMax);
}

// INDEX counts samples, not bytes, and is doubled for 16-bit output. At depth 10 the value 1023 is
// stored as 1023 << 6 = 65472.
void storeSample(std::uint8_t* plane, std::size_t index, std::uint32_t value, const Working& w)
{
    value = std::min(value, w.max);
    if (w.sixteenBit)
        storeLe16(plane + 2 * index, value << w.shift);
    else
        plane[index] = static_cast<std::uint8_t>(value);
}

// The cast cuts towards zero, so this rounds properly only for values that are not negative.
int roundHalfUp(double value)
{
    return static_cast<int>(value + 0.5);
}

// Needed because rounding can step just past the top: pure blue at depth 8 gives a Cb of about
// 255.5, which may round to 256.
std::uint32_t clampToRange(int value, const Working& w)
{
    return static_cast<std::uint32_t>(std::clamp(value, 0, static_cast<int>(w.max)));
}

// One picture row as full-range BT.709 Y, Cb and Cr at the working depth, with the RGB values
// it was made from.
struct YccRow {
    std::vector<int> y, cb, cr;
    std::vector<std::uint32_t> rgb[3];
    explicit YccRow(int width) : y(width), cb(width), cr(width), rgb{std::vector<std::uint32_t>(width), std::vector<std::uint32_t>(width), std::vector<std::uint32_t>(width)} {}
};

// Fills OUT with the row's RGB at the working depth, then derives Y, Cb and Cr from it. The
// samples are copied out of the reader, so OUT stays valid when the next row is read.
void readRgbRow(LineReader& reader, const AVFrame& source, const AVPixFmtDescriptor& format,
                bool palette, const Working& w, int row, YccRow& out)
{
    const int width = source.width;
    auto& rgb = out.rgb;
    if (palette) {
        const std::uint16_t* indices = reader.read(0, row, width);
        for (int x = 0; x < width; ++x) {
            std::uint32_t entry = 0;
            // A palette entry is a 32-bit value in native byte order with alpha on top, then red,
            // green and blue; alpha is ignored. Copying it avoids an unaligned read.
            std::memcpy(&entry, source.data[1] + 4 * std::size_t{indices[x]}, sizeof entry);
            rgb[0][x] = (entry >> 16) & 0xff;
            rgb[1][x] = (entry >> 8) & 0xff;
            rgb[2][x] = entry & 0xff;
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            const std::uint16_t* samples = reader.read(c, row, width);
            for (int x = 0; x < width; ++x)
                rgb[c][x] = rescale(samples[x], format.comp[c].depth, w);
        }
    }
    const double half = static_cast<double>(w.neutral);
    for (int x = 0; x < width; ++x) {
        const double r = rgb[0][x], g = rgb[1][x], b = rgb[2][x];
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        out.y[x] = roundHalfUp(y);
        // The divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126). They bring each difference to at
        // most half the range either way, and adding half centres it on neutral.
        out.cb[x] = roundHalfUp((b - y) / 1.8556 + half);
        out.cr[x] = roundHalfUp((r - y) / 1.5748 + half);
    }
}

void convertRgbRows(const AVFrame& source, const AVPixFmtDescriptor& format, bool palette,
                    const Working& w, VideoFrame& out)
{
    LineReader reader(source, format);
    const int width = out.width;
    const int pairs = (width + 1) / 2;
    YccRow top(width), bottom(width);
    for (int i = 0; i < (out.height + 1) / 2; ++i) {
        const int upper = 2 * i;
        // With an odd height the last row is paired with itself: for height 5 the third pair is
        // rows 4 and 4, and its luma is stored once.
        const int lower = std::min(2 * i + 1, out.height - 1);
        readRgbRow(reader, source, format, palette, w, upper, top);
        readRgbRow(reader, source, format, palette, w, lower, bottom);
        for (int x = 0; x < width; ++x) {
            storeSample(out.luma.data(), std::size_t(upper) * width + x, clampToRange(top.y[x], w), w);
            if (lower != upper)
                storeSample(out.luma.data(), std::size_t(lower) * width + x,
                            clampToRange(bottom.y[x], w), w);
        }
        const std::size_t rowStart = std::size_t(i) * pairs * 2;
        for (int x = 0; x < pairs; ++x) {
            const int a = 2 * x;
            // An odd width repeats the last column in the same way, so the 2x2 average never reads
            // past the row.
            const int b = std::min(2 * x + 1, width - 1);
            // Mean of four pixels; the added 2 rounds it to nearest, so 100, 101, 101 and 101 give
            // 405 / 4 = 101.
            const int cb = (top.cb[a] + top.cb[b] + bottom.cb[a] + bottom.cb[b] + 2) / 4;
            const int cr = (top.cr[a] + top.cr[b] + bottom.cr[a] + bottom.cr[b] + 2) / 4;
            storeSample(out.chroma.data(), rowStart + 2 * x, clampToRange(cb, w), w);
            storeSample(out.chroma.data(), rowStart + 2 * x + 1, clampToRange(cr, w), w);
        }
    }
}

// Chroma is averaged horizontally only: one source row per output row keeps this path simple,
// and it serves formats that are rare in practice.
void convertYuvRows(const AVFrame& source, const AVPixFmtDescriptor& format, const Working& w,
                    VideoFrame& out)
{
    LineReader reader(source, format);
    const int width = out.width;
    const int pairs = (width + 1) / 2;
    // In monowhite a set bit is black; av_read_image_line2 hands the bit over as it is.
    const std::uint16_t inverted = av_pix_fmt_desc_get_id(&format) == AV_PIX_FMT_MONOWHITE ? 1 : 0;
    for (int y = 0; y < out.height; ++y) {
        const std::uint16_t* samples = reader.read(0, y, width);
        for (int x = 0; x < width; ++x)
            storeSample(out.luma.data(), std::size_t(y) * width + x,
                        rescale(samples[x] ^ inverted, format.comp[0].depth, w), w);
    }
    const int chromaRows = (out.height + 1) / 2;
    // Grey pictures, with or without alpha as a second component, have no chroma to read, so the
    // whole plane is set to neutral.
    if (format.nb_components < 3) {
        for (std::size_t i = 0; i < std::size_t(chromaRows) * pairs * 2; ++i)
            storeSample(out.chroma.data(), i, w.neutral, w);
        return;
    }
    const int h = format.log2_chroma_w;
    const int v = format.log2_chroma_h;
    // Rounds up, as the source's chroma width does: 5 luma columns at half resolution have 3
    // chroma columns.
    const int sourceColumns = AV_CEIL_RSHIFT(width, h);
    for (int y = 0; y < chromaRows; ++y) {
        // Finds the chroma row that covers luma row 2 * y. For y = 3 that is row 3 in 4:2:0, row 6
        // in 4:4:4, where odd rows are skipped, and row 1 when four luma rows share one.
        const int sourceRow = std::min(out.height - 1, 2 * y) >> v;
        const std::size_t rowStart = std::size_t(y) * pairs * 2;
        for (int c = 1; c <= 2; ++c) {
            const std::uint16_t* samples = reader.read(c, sourceRow, sourceColumns);
            for (int x = 0; x < pairs; ++x) {
                // Looks up the chroma under luma columns 2 * x and 2 * x + 1. In 4:4:4 these are
                // two neighbours and get averaged; in 4:2:0 both land on the same column, and (a +
                // a + 1) / 2 gives it back unchanged.
                const std::uint32_t a = rescale(samples[std::min(width - 1, 2 * x) >> h],
                                                format.comp[c].depth, w);
                const std::uint32_t b = rescale(samples[std::min(width - 1, 2 * x + 1) >> h],
                                                format.comp[c].depth, w);
                storeSample(out.chroma.data(), rowStart + 2 * x + (c - 1), (a + b + 1) / 2, w);
            }
        }
    }
}

}  // namespace

bool convertAnyToVideoFrame(const AVFrame& source, const AVPixFmtDescriptor& format,
                            VideoFrame& out, std::string& error)
{
    if (rejects(source, format)) {
        error = detail::pixelFormatNotSupported(format.name);
        return false;
    }
    const bool palette = format.flags & AV_PIX_FMT_FLAG_PAL;
    const bool rgb = format.flags & AV_PIX_FMT_FLAG_RGB;
    // Components after the third, such as alpha, are left out, so they cannot raise the working
    // depth.
    const int used = palette ? 3 : std::min(3, int{format.nb_components});
    const Working w = workingDepth(format, palette, used);
    // The planes must have their size before the row loops, which write into them by index.
    detail::sizeVideoFrame(out, source.width, source.height, w.sixteenBit);
    if (palette || rgb)
        convertRgbRows(source, format, palette, w, out);
    else
        convertYuvRows(source, format, w, out);
    return true;
}

}  // namespace CorvelaneVideo
