/*
 * Filters 1-bit DSD with a windowed-sinc low-pass and computes only the frames that are kept,
 * eight taps at a time through a table of byte values. The constructor settles the ratio and has
 * design build the taps, the table and the byte rings; if that does not succeed, prepared() stays
 * false and process and flush yield nothing. process makes frames whose windows begin in earlier
 * calls through the rings, and the others straight from the caller's bytes. bytesWritten_ and
 * nextFrame_ tie the two paths together: one counts input bytes, the other names the next output
 * frame. flush ends a stream with silence, and reset moves both positions for a seek.
 */
#include "sound/dsd/DsdConverter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace Corvelane {
namespace {

// Kaiser's design for 120 dB of stopband attenuation.
constexpr double kaiserOrderNumerator = 112.05;  // 120 - 7.95
constexpr double kaiserOrderDenominator = 14.36;
constexpr double kaiserBeta = 12.26526;  // 0.1102 x (120 - 8.7)
constexpr double passbandLimitHz = 22050.0;
constexpr std::uint64_t smallestFilterBytes = 8;
constexpr std::uint64_t largestFlushPad = 4096;
constexpr std::uint64_t largestRun = 512;  // frames whose sums stay in the first-level cache

// Ring sizes are rounded up to a power of two so that a position wraps with a mask instead of a
// division: 45 becomes 64.
std::uint64_t powerOfTwoAtLeast(std::uint64_t value)
{
    std::uint64_t size = 1;
    while (size < value)
        size <<= 1;
    return size;
}

}  // namespace

double besselI0(double x)
{
    // Each term is ((x/2)^k / k!) squared, built from the one before, so no factorial can
    // overflow. For x = 2 the sum runs 1 + 1 + 0.25 + 0.0278 and on to about 2.2796.
    const double half = x / 2.0;
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 200; ++k) {
        const double factor = half / k;
        term *= factor * factor;
        sum += term;
        // A term this small no longer changes a double sum, and the terms after it are smaller
        // still.
        if (term < 1e-18 * sum)
            break;
    }
    return sum;
}

DsdConverter::DsdConverter(std::uint32_t dsdRate, std::uint32_t pcmRate, std::uint16_t channels, bool lsbFirst)
    : dsdRate_(dsdRate), pcmRate_(pcmRate), channels_(channels),
      silence_(lsbFirst ? dsdSilenceByteLsbFirst : dsdSilenceByte)
{
    // Both early returns leave decimation_ at 0, which is what prepared() tests.
    if (pcmRate == 0 || channels == 0 || dsdRate % pcmRate != 0)
        return;
    const std::uint32_t ratio = dsdRate / pcmRate;
    // The filter consumes whole bytes, so a frame must span a multiple of 8 DSD bits. 2822400 to
    // 176400 Hz is a ratio of 16, hence 2 bytes per frame.
    if (ratio == 0 || ratio % 8 != 0)
        return;
    decimation_ = ratio / 8;
    try {
        design(lsbFirst);
    } catch (const std::bad_alloc&) {
        // An absurd rate from a damaged header asks for a filter beyond memory: not prepared.
        decimation_ = 0;
        taps_.clear();
        byteTable_.clear();
        rings_.clear();
    }
}

void DsdConverter::design(bool lsbFirst)
{
    const double rate = dsdRate_;
    // The passband ends at a quarter of the PCM rate but no higher than the limit. At 176400 Hz
    // that is 22050 rather than 44100, which widens the transition band and shortens the filter.
    const double passbandEnd = std::min(pcmRate_ * 0.25, passbandLimitHz);
    const double stopbandStart = pcmRate_ * 0.5;
    const double width = (stopbandStart - passbandEnd) / rate;
    const auto order = static_cast<std::uint64_t>(std::ceil(kaiserOrderNumerator / (kaiserOrderDenominator * width)));
    // Rounded to whole bytes, since the table works on bytes. For 2822400 to 176400 Hz the width
    // is 66150 / 2822400 = 0.0234, the order 333 and the filter 42 bytes, or 336 taps.
    filterBytes_ = std::max((order + 7) / 8, smallestFilterBytes);

    const std::uint64_t tapCount = 8 * filterBytes_;
    const double cutoff = (stopbandStart + passbandEnd) / 2.0 / rate;
    // The tap count is a multiple of 8, so the centre falls halfway between two taps and the taps
    // are symmetric about it. That symmetry lets the table apply them in time order without
    // reversing them.
    const double centre = (static_cast<double>(tapCount) - 1.0) / 2.0;
    const double halfLength = static_cast<double>(tapCount) / 2.0;
    const double windowScale = besselI0(kaiserBeta);
    taps_.resize(tapCount);
    double sum = 0.0;
    for (std::uint64_t i = 0; i < tapCount; ++i) {
        const double m = static_cast<double>(i) - centre;
        const double ideal = m == 0.0 ? 2.0 * cutoff : std::sin(2.0 * std::numbers::pi * cutoff * m) / (std::numbers::pi * m);
        const double ratio = m / halfLength;
        // Clamped so that rounding can never hand sqrt a negative number.
        const double radicand = std::max(1.0 - ratio * ratio, 0.0);
        taps_[i] = ideal * besselI0(kaiserBeta * std::sqrt(radicand)) / windowScale;
        sum += taps_[i];
    }
    // Scaling the taps to a sum of 1 gives unity gain at 0 Hz: a window of all ones yields +1.0
    // and one of all zeros -1.0, up to rounding.
    for (double& tap : taps_)
        tap /= sum;

    // One row of 256 sums per filter byte: a set bit adds its tap, a clear bit subtracts it. A
    // frame then costs one lookup per byte instead of eight multiplications.
    byteTable_.resize(filterBytes_ * 256);
    for (std::uint64_t group = 0; group < filterBytes_; ++group) {
        for (unsigned value = 0; value < 256; ++value) {
            double entry = 0.0;
            for (unsigned k = 0; k < 8; ++k) {
                // k counts in time order, so k = 0 must pick the earliest bit: bit 7 in MSB-first
                // data, bit 0 in LSB-first data.
                const unsigned bit = lsbFirst ? k : 7 - k;
                const double tap = taps_[8 * group + k];
                entry += (value >> bit) & 1u ? tap : -tap;
            }
            byteTable_[group * 256 + value] = entry;
        }
    }

    // The extra 1 keeps process's chunk size, ringSize_ - filterBytes_ - decimation_, at 1 or
    // more, so its loop advances. With 42 filter bytes and 2 bytes per frame the ring holds 64
    // bytes and a chunk is 20.
    ringSize_ = powerOfTwoAtLeast(filterBytes_ + decimation_ + 1);
    // Each ring is stored twice in a row, so that every filter window is one contiguous run.
    rings_.assign(channels_, std::vector<std::uint8_t>(2 * ringSize_, silence_));
    bytesWritten_ = 0;
    nextFrame_ = 0;
}

std::uint64_t DsdConverter::process(const std::uint8_t* const* channelBytes, std::uint64_t bytesPerChannel,
                                    std::vector<double>& output)
{
    if (!prepared() || bytesPerChannel == 0)
        return 0;
    const std::uint64_t start = bytesWritten_;
    // Larger chunks would overwrite bytes that a pending frame still needs.
    const std::uint64_t chunk = ringSize_ - filterBytes_ - decimation_;
    std::uint64_t frames = 0;
    std::uint64_t offset = 0;
    // Frames whose windows reach back before this call's bytes are made through the rings.
    while (offset < bytesPerChannel && windowStart(nextFrame_) < static_cast<std::int64_t>(start)) {
        // With those sizes and a first call of 4096 bytes, three chunks pass through the rings and
        // make frames 0 to 19. Frame 20 starts at byte 19, inside the caller's data, so the loop
        // ends there.
        const std::uint64_t count = std::min(chunk, bytesPerChannel - offset);
        frames += writeChunk(channelBytes, offset, count, output);
        offset += count;
    }
    if (offset == bytesPerChannel)
        return frames;
    // The frames that lie wholly inside the caller's bytes are made from them directly.
    frames += produceFrom(channelBytes, start, start + bytesPerChannel - 1, output);
    // The rings keep the last bytes, all that the frames still to come can need.
    const std::uint64_t mask = ringSize_ - 1;
    // Bytes before offset are in the rings already, and of a long block only the last ringSize_
    // bytes would survive the wrap.
    const std::uint64_t kept = std::max(offset, bytesPerChannel > ringSize_ ? bytesPerChannel - ringSize_ : 0);
    for (std::uint16_t channel = 0; channel < channels_; ++channel) {
        std::uint8_t* ring = rings_[channel].data();
        for (std::uint64_t j = kept; j < bytesPerChannel; ++j) {
            const std::uint64_t at = (start + j) & mask;
            ring[at] = channelBytes[channel][j];
            ring[at + ringSize_] = channelBytes[channel][j];
        }
    }
    // Set from start rather than added to, because writeChunk has already advanced bytesWritten_
    // by offset.
    bytesWritten_ = start + bytesPerChannel;
    return frames;
}

std::uint64_t DsdConverter::writeChunk(const std::uint8_t* const* channelBytes, std::uint64_t offset,
                                       std::uint64_t count, std::vector<double>& output)
{
    // Both copies of every byte must be written before produce runs, since its windows may cross
    // from the first copy into the second. bytesWritten_ still names the chunk's first byte until
    // the end.
    const std::uint64_t mask = ringSize_ - 1;
    for (std::uint16_t channel = 0; channel < channels_; ++channel) {
        std::uint8_t* ring = rings_[channel].data();
        const std::uint8_t* bytes = channelBytes[channel] + offset;
        for (std::uint64_t j = 0; j < count; ++j) {
            const std::uint64_t at = (bytesWritten_ + j) & mask;
            ring[at] = bytes[j];
            ring[at + ringSize_] = bytes[j];
        }
    }
    const std::uint64_t frames = produce(bytesWritten_ + count - 1, output);
    bytesWritten_ += count;
    return frames;
}

std::int64_t DsdConverter::windowStart(std::uint64_t frame) const
{
    // Signed, because the first windows begin before the stream: with 42 filter bytes frame 0
    // starts at byte -21 and ends at byte 20.
    return static_cast<std::int64_t>(frame * decimation_) - static_cast<std::int64_t>(filterBytes_ / 2);
}

std::uint64_t DsdConverter::framesEndingBy(std::int64_t lastByte) const
{
    const std::int64_t last = windowStart(nextFrame_) + static_cast<std::int64_t>(filterBytes_) - 1;
    // Needed because integer division rounds toward zero: for last = 20 and lastByte = 19 the
    // formula below would give 1 frame instead of 0. For lastByte = 39 and 2 bytes per frame it
    // gives 9 + 1 = 10.
    if (last > lastByte)
        return 0;
    return static_cast<std::uint64_t>((lastByte - last) / static_cast<std::int64_t>(decimation_)) + 1;
}

// Every frame sums its groups in one fixed order, four at a time, whichever way it is made:
// so a frame is the same bit for bit whether it came through the rings or from the caller's
// bytes, and after a seek as in continuous play.
double DsdConverter::filterAt(const std::uint8_t* ring, std::int64_t firstByte) const
{
    const double* table = byteTable_.data();
    auto lookup = [&](std::uint64_t group) {
        const std::int64_t index = firstByte + static_cast<std::int64_t>(group);
        // A negative index has no byte in the ring; masking it would pick up a later byte of the
        // stream instead.
        const std::uint8_t value = index < 0 ? silence_ : ring[static_cast<std::uint64_t>(index) & (ringSize_ - 1)];
        return table[group * 256 + value];
    };
    double sum = 0.0;
    std::uint64_t group = 0;
    for (; group + 4 <= filterBytes_; group += 4)
        sum += (lookup(group) + lookup(group + 1)) + (lookup(group + 2) + lookup(group + 3));
    for (; group < filterBytes_; ++group)
        sum += lookup(group);
    return sum;
}

void DsdConverter::filterRun(const std::uint8_t* window, std::uint64_t frames, double* sums) const
{
    // Four groups by four groups over all frames of the run: their table rows serve every frame
    // while they are hot, and the frames' sums are independent.
    const std::uint64_t step = decimation_;
    std::fill(sums, sums + frames, 0.0);
    const double* row = byteTable_.data();
    std::uint64_t group = 0;
    for (; group + 4 <= filterBytes_; group += 4, row += 4 * 256) {
        const std::uint8_t* bytes = window + group;
        for (std::uint64_t frame = 0; frame < frames; ++frame) {
            const std::uint8_t* at = bytes + frame * step;
            // The brackets must match filterAt's. Floating-point addition is not associative, so
            // another grouping could change the last bits of a frame.
            sums[frame] += (row[at[0]] + row[256 + at[1]]) + (row[512 + at[2]] + row[768 + at[3]]);
        }
    }
    // Takes the bytes left over when the filter length is not a multiple of four: 2 of 42.
    for (; group < filterBytes_; ++group, row += 256) {
        const std::uint8_t* bytes = window + group;
        for (std::uint64_t frame = 0; frame < frames; ++frame)
            sums[frame] += row[bytes[frame * step]];
    }
}

void DsdConverter::appendRun(const std::vector<const std::uint8_t*>& windows, std::uint64_t frames,
                             std::vector<double>& output)
{
    // Sums are stored channel after channel and interleaved below: L0 L1 R0 R1 becomes L0 R0 L1
    // R1.
    runSums_.resize(frames * channels_);
    for (std::uint16_t channel = 0; channel < channels_; ++channel)
        filterRun(windows[channel], frames, runSums_.data() + channel * frames);
    const std::size_t at = output.size();
    output.resize(at + frames * channels_);
    double* out = output.data() + at;
    for (std::uint64_t frame = 0; frame < frames; ++frame)
        for (std::uint16_t channel = 0; channel < channels_; ++channel)
            *out++ = runSums_[channel * frames + frame];
    // This moves the window start, so callers must work out their window pointers before the call
    // and again for the next run.
    nextFrame_ += frames;
}

std::uint64_t DsdConverter::produce(std::uint64_t lastByte, std::vector<double>& output)
{
    const auto last = static_cast<std::int64_t>(lastByte);
    std::uint64_t frames = 0;
    // A frame is made only once the last byte of its window is written; with an odd filter
    // length that byte lies one past the centre plus half the length.
    while (windowStart(nextFrame_) < 0 && framesEndingBy(last) > 0) {
        for (std::uint16_t channel = 0; channel < channels_; ++channel)
            output.push_back(filterAt(rings_[channel].data(), windowStart(nextFrame_)));
        ++nextFrame_;
        ++frames;
    }
    // The loop above also stops for lack of bytes while the window still starts before the stream;
    // such a frame has to wait, as a run needs a real first byte.
    const std::uint64_t run = windowStart(nextFrame_) < 0 ? 0 : framesEndingBy(last);
    if (run == 0)
        return frames;
    const std::uint64_t first = static_cast<std::uint64_t>(windowStart(nextFrame_)) & (ringSize_ - 1);
    windows_.resize(channels_);
    for (std::uint16_t channel = 0; channel < channels_; ++channel)
        windows_[channel] = rings_[channel].data() + first;
    appendRun(windows_, run, output);
    return frames + run;
}

std::uint64_t DsdConverter::produceFrom(const std::uint8_t* const* channelBytes, std::uint64_t firstByte,
                                        std::uint64_t lastByte, std::vector<double>& output)
{
    std::uint64_t frames = 0;
    windows_.resize(channels_);
    for (;;) {
        const std::uint64_t run = std::min(framesEndingBy(static_cast<std::int64_t>(lastByte)), largestRun);
        if (run == 0)
            return frames;
        // Not negative, because process comes here only once the next window starts at or after
        // the call's first byte.
        const std::uint64_t offset = static_cast<std::uint64_t>(windowStart(nextFrame_)) - firstByte;
        for (std::uint16_t channel = 0; channel < channels_; ++channel)
            windows_[channel] = channelBytes[channel] + offset;
        appendRun(windows_, run, output);
        frames += run;
    }
}

std::uint64_t DsdConverter::flush(std::uint64_t totalBytes, std::vector<double>& output)
{
    if (!prepared())
        return 0;
    // A stream owes one frame per whole decimation_ bytes; a remainder adds none. The last windows
    // reach past the data, so 4096 bytes at 2 per frame owe 2048 frames but complete only 2038
    // with a 42-byte filter.
    const std::uint64_t owed = totalBytes / decimation_;
    const std::vector<std::uint8_t> pad(std::min(ringSize_ / 2, largestFlushPad), silence_);
    const std::vector<const std::uint8_t*> padBytes(channels_, pad.data());
    // A pad can complete more frames than are owed, so they are collected here first. In that
    // example 32 bytes of silence make 16 frames, of which 10 are kept.
    std::vector<double> pass;
    std::uint64_t appended = 0;
    while (nextFrame_ < owed) {
        const std::uint64_t before = nextFrame_;
        pass.clear();
        const std::uint64_t made = process(padBytes.data(), pad.size(), pass);
        const std::uint64_t kept = std::min(made, owed - before);
        output.insert(output.end(), pass.begin(), pass.begin() + static_cast<std::ptrdiff_t>(kept * channels_));
        appended += kept;
        // Drops the surplus from the count too, so a second flush with the same total appends
        // nothing. The silence stays in the rings, so reset must come before a new stream is fed.
        if (made > kept)
            nextFrame_ = owed;
    }
    return appended;
}

std::uint64_t DsdConverter::reset(std::uint64_t byteIndex)
{
    for (auto& ring : rings_)
        std::fill(ring.begin(), ring.end(), silence_);
    bytesWritten_ = byteIndex;
    // Rounds up to the first frame centred at or after byteIndex: byte 5 at 2 bytes per frame
    // gives frame 3. Its window still reaches back before byteIndex, where the rings now hold
    // silence.
    nextFrame_ = prepared() ? (byteIndex + decimation_ - 1) / decimation_ : 0;
    return nextFrame_;
}

}  // namespace Corvelane
