// The decode thread: reads blocks from the current decoder, runs the processing chain and
// fills the ring until the stream ends or a stop is requested.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "sound/dsp/TimeStretcher.h"
#include "sound/engine/AudioEngine.h"
#include "sound/engine/ProcessingChain.h"
#include "sound/log/EngineLog.h"

namespace Corvelane {
namespace {

constexpr std::uint64_t blockBytes = 32768;
constexpr double ringFullMinMs = 1.0;
constexpr double ringFullMaxMs = 20.0;
// A paused output takes nothing: the thread looks again ten times a second. On resuming the ring
// still holds half a second or more, so a late refill is never heard.
constexpr double ringFullPausedMs = 100.0;

// Seconds with one decimal, whatever the process locale.
std::string tenths(double seconds)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

// What the stream's end tells about the file: skipped damage, an early end, a decoding error,
// or no playable sound at all. POSITION is the source frame the stream reached.
void reportStreamEnd(const AudioFileDecoder& d, double position)
{
    EngineLog& log = EngineLog::instance();
    const double rate = d.format().sampleRate;
    const std::uint64_t length = d.lengthFrames();
    if (d.decodeErrorCount() != 0) {
        std::string message = std::to_string(d.decodeErrorCount())
                              + " damaged block(s) of the file were skipped; playback carried on after them.";
        if (length != 0 && rate > 0 && position + rate < static_cast<double>(length))
            message += " The file ended early, at " + tenths(position / rate) + " of "
                       + tenths(static_cast<double>(length) / rate) + " s.";
        log.warn("decoder", std::move(message));
    }
    if (!d.lastError().empty())
        log.error("decoder", "Decoding stopped on an error: " + d.lastError());
    else if (position == 0.0 && length != 0)
        log.error("decoder", "The file contains no audio that can be played; it may be damaged or incomplete.");
}

// The source frames behind FRAMES delivered frames: the stretcher turns speed x n source frames
// into n; DSD and passthrough always play at speed 1.
double sourceFramesOf(const AudioFileDecoder& d, std::uint64_t frames)
{
    const double speed = d.isDsd() || d.isPassthrough() ? 1.0 : d.speed();
    return static_cast<double>(frames) * (TimeStretcher::passesThrough(speed) ? 1.0 : speed);
}

}  // namespace

// While the ring is full the thread sleeps about as long as the output takes to play what is
// left of the block, between 1 and 20 ms: waking every millisecond cost more than the decoding,
// and the ring (half a second at least) stays all but full. While paused it sleeps 100 ms. A
// stop ends the sleep at once.
void AudioEngine::writeToRing(const std::uint8_t* bytes, std::uint64_t size, const std::stop_token& stop)
{
    std::mutex sleepMutex;
    std::condition_variable sleeping;
    const std::stop_callback wake(stop, [&] {
        std::lock_guard lock(sleepMutex);
        sleeping.notify_all();
    });
    const double bytesPerSecond = decoder().format().bytesPerSecond;
    while (size > 0 && !stop.stop_requested()) {
        const std::uint64_t written = ring_.write({bytes, static_cast<std::size_t>(size)});
        if (written == 0) {
            const double playMs = bytesPerSecond > 0.0 ? 1000.0 * static_cast<double>(size) / bytesPerSecond : 0.0;
            const double sleepMs = state() == EngineState::Paused ? ringFullPausedMs
                                                                   : std::clamp(playMs, ringFullMinMs, ringFullMaxMs);
            const auto sleep = std::chrono::microseconds(static_cast<std::int64_t>(1000.0 * sleepMs));
            std::unique_lock lock(sleepMutex);
            sleeping.wait_for(lock, sleep, [&] { return stop.stop_requested(); });
            continue;
        }
        bytes += written;
        size -= written;
    }
}

void AudioEngine::decodeLoop(std::stop_token stop)
{
    AudioFileDecoder& d = decoder();
    const AudioFormat format = d.format();
    const std::uint64_t blockAlign = format.blockAlign;
    const std::uint64_t readSize = blockAlign != 0 ? blockBytes - blockBytes % blockAlign : blockBytes;
    double buffer[blockBytes / sizeof(double)];
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer);
    ProcessingChain chain(equalizer, crossfeed, compressor, limiter);
    double sourceFrames = 0.0;

    while (!stop.stop_requested()) {
        const std::uint64_t n = d.read(bytes, readSize);
        if (n == 0)
            break;
        const std::uint64_t frames = blockAlign != 0 ? n / blockAlign : 0;
        sourceFrames += sourceFramesOf(d, frames);
        if (d.isPassthrough()) {
            writeToRing(bytes, n, stop);
            continue;
        }
        const std::uint64_t released = chain.process(buffer, frames, format);
        if (released > 0)
            writeToRing(bytes, released * blockAlign, stop);
    }
    if (stop.stop_requested())
        return;

    reportStreamEnd(d, static_cast<double>(startFrame_.load()) + sourceFrames);
    if (!d.isPassthrough() && blockAlign != 0)
        chain.playTail(buffer, readSize / blockAlign, format, stop, [&](const double* samples, std::uint64_t frames) {
            writeToRing(reinterpret_cast<const std::uint8_t*>(samples), frames * blockAlign, stop);
        });
    if (stop.stop_requested())
        return;
    // Release order: the render thread that sees the flag also sees every byte written before.
    endOfStream_.store(true, std::memory_order_release);
}

}  // namespace Corvelane
