/*
 * Plays the part of an audio device: a render thread takes PCM from the ring given to start(), at
 * the chosen pace, and can keep the bytes for a test to inspect. Each start() that gets past its
 * hold adds one Run, refused or not, and the render thread adds captured bytes to the newest.
 * mutex_ guards the switches, the runs and the borrowed pointers, while wake_ cuts waits short on
 * pause, resume, stop or a lost device. stop() joins the thread before it drops those pointers, so
 * ring, flag and state byte must live until then.
 */
#include "tests/fakes/FakeSoundOutput.h"

#include "sound/log/EngineLog.h"
#include "sound/registry/BackendRegistry.h"

#include <algorithm>
#include <utility>

namespace CorvelaneTest {

using namespace Corvelane;
using Clock = std::chrono::steady_clock;

namespace {

// The most a single look takes at Pace::FlatOut; take() lowers it to what is queued.
constexpr std::uint64_t flatOutBytes = 1 << 16;
// How long a device that found nothing to take waits before it looks again.
constexpr auto idleWait = std::chrono::microseconds(200);

}  // namespace

FakeSoundOutput::FakeSoundOutput(Pace pace, double speed, Keep keep) : pace_(pace), speed_(speed), keep_(keep) {}

FakeSoundOutput::~FakeSoundOutput()
{
    // The thread must be joined here, as destroying a joinable std::thread ends the process.
    stop();
}

bool FakeSoundOutput::start(const AudioFormat& format, PcmRing* ring, const std::atomic<bool>* endOfStream,
                            EngineStateByte* state, std::string& error)
{
    // Ends a stream that is still running, so there is one render thread at most.
    stop();
    error.clear();
    std::unique_lock lock(mutex_);
    Run run;
    // The address of the caller's format, not its contents, is the key used with the registry.
    run.key = &format;
    run.format = format;
    // Read before a possible hold, so a setMode() during the hold no longer changes this run.
    run.mode = mode_;
    run.hadRequest = BackendRegistry::instance().request(&format, run.request);
    if (holdStarts_)
        wake_.wait(lock, [&] { return startReleased_; });
    // Runs after the hold, so refusals set up while start() was waiting still count.
    error = startRefusal(run);
    if (!error.empty()) {
        runs_.push_back(std::move(run));
        return false;
    }
    if (reportStatus_)
        BackendRegistry::instance().setStatus(&format, status_);
    run.succeeded = true;
    runs_.push_back(std::move(run));
    key_ = &format;
    ring_ = ring;
    endOfStream_ = endOfStream;
    state_ = state;
    consumed_.store(0);
    underruns_.store(0);
    credit_ = 0;
    // stop() above left quit_ set; without this reset the new thread would end at once.
    quit_ = paused_ = false;
    lostText_.clear();
    // Stored before the thread exists, so it cannot overwrite a state that render() sets.
    storeState(*state_, EngineState::Playing);
    thread_ = std::thread([this] { render(); });
    return true;
}

// Needs mutex_ held. The first matching check decides the text, and an empty text lets the start
// go on. Each scripted failure is used up by one call: after failStarts(2, ...) the third start
// passes on to the other checks.
std::string FakeSoundOutput::startRefusal(const Run& run)
{
    if (startFailuresLeft_ > 0) {
        --startFailuresLeft_;
        return startFailureText_;
    }
    if (refusePassthrough_ && run.hadRequest && run.request.passthrough)
        return passthroughError_;
    if (exclusiveBusy_ && run.mode == OutputMode::Exclusive)
        return exclusiveBusyText;
    // An empty rejectedDevice_ rejects nothing; otherwise it would match an empty device_.
    if (!rejectedDevice_.empty() && device_ == rejectedDevice_)
        return "The audio device could not be opened.";
    return {};
}

std::uint64_t FakeSoundOutput::takeLimit() const
{
    switch (pace_) {
    case Pace::RealTime: {
        const AudioFormat& format = runs_.back().format;
        // At 48000 Hz, a 10 ms period would be 480 frames, or 1920 bytes with a blockAlign of 4.
        // The minimum of one frame keeps a very low rate from rounding down to nothing.
        const std::uint64_t frames = std::max<std::uint64_t>(1, std::uint64_t(format.sampleRate) * periodMs / 1000);
        return frames * format.blockAlign;
    }
    case Pace::FlatOut:
        return flatOutBytes;
    case Pace::Stepped:
        return credit_;
    }
    return 0;
}

// Needs mutex_ held and a running stream.
std::uint64_t FakeSoundOutput::take(std::uint64_t limit)
{
    // Never more than is queued: a large allowance is no large buffer to clear on every look.
    limit = std::min(limit, ring_->queuedBytes());
    if (keep_ == Keep::Nothing) {
        scratch_.resize(std::max<std::size_t>(scratch_.size(), limit));
        const std::uint64_t got = ring_->read({scratch_.data(), static_cast<std::size_t>(limit)});
        consumed_.fetch_add(got);
        return got;
    }
    Run& run = runs_.back();
    const std::size_t before = run.bytes.size();
    // The ring writes straight into the capture, which is then cut back to what arrived. With 100
    // bytes held, a limit of 40 and 30 read, the size goes from 140 to 130 and the period is noted
    // at offset 100.
    run.bytes.resize(before + limit);
    const std::uint64_t got = ring_->read({run.bytes.data() + before, static_cast<std::size_t>(limit)});
    run.bytes.resize(before + got);
    if (got > 0)
        run.periods.push_back({Clock::now(), before});
    consumed_.fetch_add(got);
    return got;
}

void FakeSoundOutput::render()
{
    // speed_ shortens the wait, not the amount: at speed 2, periods of the same size come twice as
    // often.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(periodMs) / speed_);
    // A device takes its first period one period after the start, as a real stream's first
    // buffer is played out over its length: a pause right after the start lands before it.
    auto next = Clock::now() + period;
    // Held except during waits, so the setters take effect between two looks. It also keeps this
    // thread back until start() has returned.
    std::unique_lock lock(mutex_);
    const auto interrupted = [&] { return quit_ || paused_ || !lostText_.empty(); };
    while (!quit_) {
        // Checked before the pause, so a paused device can be lost too.
        if (!lostText_.empty()) {
            EngineLog::instance().error("device", lostText_);
            break;
        }
        if (paused_) {
            storeState(*state_, EngineState::Paused);
            wake_.wait(lock, [&] { return quit_ || !paused_ || !lostText_.empty(); });
            if (!paused_)
                storeState(*state_, EngineState::Playing);
            // Starts the clock afresh, so the time spent paused is not made up with a burst of
            // periods.
            next = Clock::now();
            continue;
        }
        if (pace_ == Pace::RealTime) {
            if (Clock::now() < next) {
                wake_.wait_until(lock, next, interrupted);
                continue;
            }
            // Counts from the planned time, not from now, so late wake-ups do not add up; a late
            // thread catches up.
            next += period;
        }
        std::uint64_t got = 0;
        // A stalled device takes nothing and plays nothing out: the stream stays Playing.
        if (!stalled_) {
            // Nothing taken does not prove the end: a stepped device without credit also gets 0,
            // which is why the ring is checked as well.
            got = take(takeLimit());
            if (pace_ == Pace::Stepped)
                credit_ -= got;
            // Played out: the engine said the end and the ring is empty.
            if (got == 0 && endOfStream_->load(std::memory_order_acquire) && ring_->queuedBytes() == 0)
                break;
        }
        // New credit does not satisfy interrupted, so allow() is noticed after idleWait at the
        // latest, give or take scheduling.
        if (pace_ != Pace::RealTime && got == 0)
            wake_.wait_for(lock, idleWait, interrupted);
    }
    storeState(*state_, EngineState::Stopped);
}

void FakeSoundOutput::pause()
{
    // Only the request is set here; the render thread stores Paused when it sees it.
    std::lock_guard lock(mutex_);
    ++pauseCalls_;
    paused_ = true;
    wake_.notify_all();
}

void FakeSoundOutput::resume()
{
    std::lock_guard lock(mutex_);
    paused_ = false;
    wake_.notify_all();
}

void FakeSoundOutput::stop()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        wake_.notify_all();
    }
    // Joined without the lock, because render() needs mutex_ to leave its wait and finish.
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    key_ = nullptr;
    ring_ = nullptr;
    endOfStream_ = nullptr;
    state_ = nullptr;
}

void FakeSoundOutput::setMode(OutputMode mode)
{
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

void FakeSoundOutput::setVolume(float linearGain)
{
    std::lock_guard lock(mutex_);
    volume_ = linearGain;
}

void FakeSoundOutput::setDevice(const std::string& endpointId)
{
    std::lock_guard lock(mutex_);
    device_ = endpointId;
}

OutputMode FakeSoundOutput::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

OutputStatus FakeSoundOutput::status() const
{
    std::lock_guard lock(mutex_);
    // key_ is null after stop() and after a refused start.
    return BackendRegistry::instance().outputStatus(key_);
}

void FakeSoundOutput::failStarts(int count, std::string error)
{
    std::lock_guard lock(mutex_);
    startFailuresLeft_ = count;
    startFailureText_ = std::move(error);
}

void FakeSoundOutput::refusePassthrough(bool refuse, std::string error)
{
    std::lock_guard lock(mutex_);
    refusePassthrough_ = refuse;
    passthroughError_ = std::move(error);
}

void FakeSoundOutput::setExclusiveBusy(bool busy)
{
    std::lock_guard lock(mutex_);
    exclusiveBusy_ = busy;
}

void FakeSoundOutput::rejectDevice(std::string endpointId)
{
    std::lock_guard lock(mutex_);
    rejectedDevice_ = std::move(endpointId);
}

// Clears an earlier release, so each hold needs its own releaseStart(). Passing false does not
// free a start that is already waiting.
void FakeSoundOutput::holdStarts(bool hold)
{
    std::lock_guard lock(mutex_);
    holdStarts_ = hold;
    startReleased_ = false;
}

void FakeSoundOutput::releaseStart()
{
    std::lock_guard lock(mutex_);
    startReleased_ = true;
    wake_.notify_all();
}

// Handed to the registry by the next successful start, not by the running stream.
void FakeSoundOutput::reportStatus(const BackendStatus& status)
{
    std::lock_guard lock(mutex_);
    reportStatus_ = true;
    status_ = status;
}

// Credit adds up, but start() sets it to zero, so call this after the start.
void FakeSoundOutput::allow(std::uint64_t bytes)
{
    std::lock_guard lock(mutex_);
    credit_ += bytes;
    wake_.notify_all();
}

void FakeSoundOutput::setStalled(bool stalled)
{
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
}

void FakeSoundOutput::addUnderruns(int count)
{
    underruns_.fetch_add(std::uint64_t(count));
}

// The text must not be empty, since empty means the device is still there. start() clears it, so a
// loss set beforehand is forgotten.
void FakeSoundOutput::loseDevice(std::string text)
{
    std::lock_guard lock(mutex_);
    lostText_ = std::move(text);
    wake_.notify_all();
}

std::vector<FakeSoundOutput::Run> FakeSoundOutput::runs() const
{
    std::lock_guard lock(mutex_);
    return runs_;
}

// Counts refused starts too, but not one that is still held.
int FakeSoundOutput::startCalls() const
{
    std::lock_guard lock(mutex_);
    return int(runs_.size());
}

// Skips refused starts from the newest back. The result is empty when none succeeded or when
// Keep::Nothing discards the bytes.
std::vector<std::uint8_t> FakeSoundOutput::lastCapture() const
{
    std::lock_guard lock(mutex_);
    const auto last = std::find_if(runs_.rbegin(), runs_.rend(), [](const Run& run) { return run.succeeded; });
    return last == runs_.rend() ? std::vector<std::uint8_t>() : last->bytes;
}

int FakeSoundOutput::pauseCalls() const
{
    std::lock_guard lock(mutex_);
    return pauseCalls_;
}

float FakeSoundOutput::volume() const
{
    std::lock_guard lock(mutex_);
    return volume_;
}

}  // namespace CorvelaneTest
