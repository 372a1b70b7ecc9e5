/*
 * Plays the part of an audio device without any hardware. A start ends the previous stream,
 * decides from the scripted settings whether to fail, records a run and launches a render thread
 * that drains the ring on a steady clock. That thread and the calling threads share the flags, the
 * scripts and the runs under one mutex, and a condition variable cuts its waits short. The byte
 * and underrun counters are atomics, so they can be read without the mutex.
 */
#include "tests/playback/PacedSoundOutput.h"

#include "sound/log/EngineLog.h"

#include <utility>

namespace CorvelaneTest {

using namespace Corvelane;
using Clock = std::chrono::steady_clock;

PacedSoundOutput::~PacedSoundOutput()
{
    stop();
}

bool PacedSoundOutput::start(const AudioFormat& format, PcmRing* ring, const std::atomic<bool>* endOfStream,
                             EngineStateByte* state, std::string& error)
{
    // Joining the old render thread first is what allows the run list to grow and the ring
    // pointers to change below.
    stop();
    std::unique_lock lock(mutex_);
    const auto delay = startDelay_;
    // The mutex is free during the sleep, so tests can go on scripting; the failure checks run
    // afterwards and see what was set meanwhile.
    lock.unlock();
    std::this_thread::sleep_for(delay);
    lock.lock();
    Run run;
    run.mode = mode_;
    run.format = format;
    // Counted failures win over a busy or rejected device and use up one count per start.
    if (failStarts_ > 0) {
        --failStarts_;
        error = failText_;
    } else if (exclusiveBusy_ && mode_ == OutputMode::Exclusive) {
        error = exclusiveBusyText;
    } else if (!rejectedDevice_.empty() && device_ == rejectedDevice_) {
        error = "The audio device could not be opened.";
    }
    if (!error.empty()) {
        // Failed starts are recorded too, with succeeded left false and no bytes.
        runs_.push_back(std::move(run));
        return false;
    }
    run.succeeded = true;
    runs_.push_back(std::move(run));
    ring_ = ring;
    endOfStream_ = endOfStream;
    state_ = state;
    consumed_.store(0);
    underruns_.store(0);
    quit_ = paused_ = false;
    lostText_.clear();
    // Set before the thread exists, so a caller sees Playing as soon as start returns, and the
    // thread's final Stopped cannot be overwritten.
    storeState(*state_, EngineState::Playing);
    thread_ = std::thread([this] { render(); });
    return true;
}

void PacedSoundOutput::render()
{
    const auto period = std::chrono::milliseconds(periodMs);
    // A device takes its first period one period after the start, as a real stream's first
    // buffer is played out over its length: a pause right after the start lands before it.
    auto next = Clock::now() + period;
    std::unique_lock lock(mutex_);
    // The reference stays valid because only start appends to the list, and it joins this thread
    // first.
    Run& run = runs_.back();
    // Multiplying before dividing keeps whole frames: 44100 Hz gives 441 frames, or 1764 bytes at
    // a block size of 4.
    const std::size_t periodBytes = std::size_t(run.format.sampleRate) * periodMs / 1000 * run.format.blockAlign;
    while (!quit_) {
        if (!lostText_.empty()) {
            EngineLog::instance().error("device", lostText_);
            break;
        }
        if (paused_) {
            storeState(*state_, EngineState::Paused);
            wake_.wait(lock, [&] { return quit_ || !paused_ || !lostText_.empty(); });
            if (!paused_)
                storeState(*state_, EngineState::Playing);
            // Restarting the clock here keeps the paused time from being made up in a burst of
            // periods.
            next = Clock::now();
            continue;
        }
        if (Clock::now() < next) {
            wake_.wait_until(lock, next, [&] { return quit_ || paused_ || !lostText_.empty(); });
            continue;
        }
        // Stepping from the planned time rather than from now keeps small wake-up delays from
        // adding up.
        next += period;
        if (stalled_)
            continue;
        if (dropPeriods_ > 0) {
            --dropPeriods_;
            continue;
        }
        const std::size_t before = run.bytes.size();
        run.bytes.resize(before + periodBytes);
        const std::uint64_t got = ring_->read({run.bytes.data() + before, periodBytes});
        // Trims the buffer to what the ring delivered, so a short read leaves no padding in the
        // record.
        run.bytes.resize(before + got);
        if (got > 0)
            run.periods.push_back({Clock::now(), before});
        consumed_.fetch_add(got);
        // The ring is checked again after the end flag, since sound may have been queued between
        // the read and the flag being set.
        if (got == 0 && endOfStream_->load(std::memory_order_acquire) && ring_->queuedBytes() == 0)
            break;
    }
    storeState(*state_, EngineState::Stopped);
}

void PacedSoundOutput::pause()
{
    std::lock_guard lock(mutex_);
    paused_ = true;
    wake_.notify_all();
}

void PacedSoundOutput::resume()
{
    std::lock_guard lock(mutex_);
    paused_ = false;
    wake_.notify_all();
}

void PacedSoundOutput::stop()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        wake_.notify_all();
    }
    // Joined outside the lock, because the render thread needs the mutex to see the flag and
    // leave.
    if (thread_.joinable())
        thread_.join();
}

void PacedSoundOutput::setMode(OutputMode mode)
{
    // Takes effect at the next start; a running stream keeps the mode recorded in its run.
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

OutputMode PacedSoundOutput::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

void PacedSoundOutput::setDevice(const std::string& endpointId)
{
    std::lock_guard lock(mutex_);
    device_ = endpointId;
}

void PacedSoundOutput::failStarts(int count, std::string text)
{
    std::lock_guard lock(mutex_);
    failStarts_ = count;
    failText_ = std::move(text);
}

void PacedSoundOutput::setExclusiveBusy(bool busy)
{
    std::lock_guard lock(mutex_);
    exclusiveBusy_ = busy;
}

void PacedSoundOutput::rejectDevice(std::string endpointId)
{
    std::lock_guard lock(mutex_);
    rejectedDevice_ = std::move(endpointId);
}

void PacedSoundOutput::setStartDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    startDelay_ = delay;
}

void PacedSoundOutput::setStalled(bool stalled)
{
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
}

void PacedSoundOutput::dropPeriods(int count)
{
    std::lock_guard lock(mutex_);
    dropPeriods_ = count;
}

void PacedSoundOutput::addUnderruns(int count)
{
    underruns_.fetch_add(std::uint64_t(count));
}

void PacedSoundOutput::loseDevice(std::string text)
{
    std::lock_guard lock(mutex_);
    lostText_ = std::move(text);
    wake_.notify_all();
}

std::vector<PacedSoundOutput::Run> PacedSoundOutput::runs() const
{
    // Returns a copy, as the render thread may still be adding to the last run.
    std::lock_guard lock(mutex_);
    return runs_;
}

int PacedSoundOutput::startCalls() const
{
    std::lock_guard lock(mutex_);
    return int(runs_.size());
}

}  // namespace CorvelaneTest
