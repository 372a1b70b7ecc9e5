/*
 * Stands in for an audio device: a thread drains the engine's ring into memory, at full speed,
 * period by period, or only as far as a test allows. A successful start hands over the ring, the
 * end flag and the state byte, and the render thread uses them until it is joined in stop. Control
 * calls leave one pending command for that thread to pick up. One mutex guards the shared
 * settings, records and captures, and tests use the setters to script failures or delays before a
 * start.
 */
#include "tests/sound/engine/FakeAudioBackend.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "sound/log/EngineLog.h"
#include "sound/registry/BackendRegistry.h"

namespace CorvelaneTest {

using namespace Corvelane;

FakeAudioBackend::FakeAudioBackend(Pace pace, double speed) : pace_(pace), speed_(speed) {}

FakeAudioBackend::~FakeAudioBackend()
{
    // The thread must be joined before the members it uses are destroyed; destroying a joinable
    // std::thread ends the program.
    stop();
}

bool FakeAudioBackend::start(const AudioFormat& format, PcmRing* ring, const std::atomic<bool>* endOfStream,
                             EngineStateByte* state, std::string& error)
{
    // Ends the previous run first, since assigning to a joinable std::thread ends the program. It
    // comes before the lock because stop takes mutex_ itself.
    stop();
    error.clear();
    std::unique_lock lock(mutex_);
    StartRecord record;
    record.key = &format;
    record.format = format;
    record.mode = mode_;
    record.hadRequest = BackendRegistry::instance().request(&format, record.request);
    // The wait gives up the mutex, so releaseStart can get in. Once released, later starts pass
    // too, until holdStarts is called again.
    if (holdStarts_)
        wake_.wait(lock, [&] { return startReleased_; });
    if (!nextStartError_.empty()) {
        error = nextStartError_;
        nextStartError_.clear();
        starts_.push_back(record);
        return false;
    }
    // Scripted failures are counted down: after failStarts(2, text) two starts fail and the third
    // goes through. Passthrough is refused only when the registry held a request for this format
    // object. The max below keeps the count at 0 when the refusal alone caused the failure.
    if (startFailuresLeft_ > 0 || (refusePassthrough_ && record.hadRequest && record.request.passthrough)) {
        error = startFailuresLeft_ > 0 ? repeatedStartError_ : passthroughError_;
        startFailuresLeft_ = std::max(startFailuresLeft_ - 1, 0);
        starts_.push_back(record);
        return false;
    }
    if (reportStatus_)
        BackendRegistry::instance().setStatus(&format, status_);
    record.succeeded = true;
    starts_.push_back(record);
    // Failed starts are recorded but get no capture. After one failure and one success, starts()
    // has two entries and the successful run is capture(0).
    captures_.emplace_back();
    key_ = &format;
    format_ = format;
    ring_ = ring;
    endOfStream_ = endOfStream;
    state_ = state;
    consumed_.store(0);
    credit_ = 0;
    command_ = Command::None;
    running_.store(true);
    // Playing is stored before the thread exists, so the caller sees it as soon as start returns.
    // The thread then waits for the mutex held here.
    storeState(*state_, EngineState::Playing);
    thread_ = std::thread([this] { render(); });
    return true;
}

std::uint64_t FakeAudioBackend::periodBytes() const
{
    // The division rounds down, so at least one frame is kept for very low rates.
    const std::uint64_t frames = std::max<std::uint64_t>(1, format_.sampleRate * periodMs / 1000);
    return frames * format_.blockAlign;
}

// Moves up to limit bytes from the ring to the newest capture. The buffer is grown to the limit,
// then cut back to what the ring really gave. The caller must hold mutex_.
std::uint64_t FakeAudioBackend::take(std::uint64_t limit)
{
    std::vector<std::uint8_t>& capture = captures_.back();
    const std::size_t before = capture.size();
    capture.resize(before + limit);
    const std::uint64_t got = ring_->read({capture.data() + before, static_cast<std::size_t>(limit)});
    capture.resize(before + got);
    consumed_.fetch_add(got);
    return got;
}

void FakeAudioBackend::render()
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(periodMs) / speed_);
    auto nextPeriod = Clock::now();
    bool paused = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        // There is a single command slot: taking the command empties it, and a newer command
        // replaces one not yet taken.
        const Command command = std::exchange(command_, Command::None);
        if (command == Command::Quit)
            break;
        if (command == Command::Fail) {
            EngineLog::instance().error("device", failText_);
            break;
        }
        if (command == Command::Pause && !paused) {
            paused = true;
            storeState(*state_, EngineState::Paused);
        }
        if (command == Command::Resume && paused) {
            paused = false;
            storeState(*state_, EngineState::Playing);
            // Without this reset, the periods missed during the pause would count as overdue and
            // be taken in a burst.
            nextPeriod = Clock::now();
        }
        if (paused) {
            // A paused stream takes nothing and skips the end check, so it cannot play out until
            // it is resumed.
            wake_.wait(lock, [&] { return command_ != Command::None; });
            continue;
        }
        std::uint64_t got = 0;
        switch (pace_) {
        case Pace::FlatOut:
            got = take(1 << 16);
            break;
        case Pace::Periods:
            if (Clock::now() >= nextPeriod) {
                got = take(periodBytes());
                nextPeriod += period;
            }
            break;
        case Pace::OnDemand:
            got = take(credit_);
            // Only bytes actually read use up credit; the rest stays for when the ring fills
            // again.
            credit_ -= got;
            break;
        }
        // Played out: the engine said the end and the ring is empty.
        if (got == 0 && endOfStream_->load(std::memory_order_acquire) && ring_->queuedBytes() == 0)
            break;
        // Both waits release the mutex and end early on a command. The other paces wait only after
        // an empty read, and then look again every 200 microseconds, because new data in the ring
        // does not signal wake_.
        if (pace_ == Pace::Periods)
            wake_.wait_until(lock, nextPeriod, [&] { return command_ != Command::None; });
        else if (got == 0)
            wake_.wait_for(lock, std::chrono::microseconds(200), [&] { return command_ != Command::None; });
    }
    // Quit, device failure and play-out all end here. The thread stays joinable until stop is
    // called.
    storeState(*state_, EngineState::Stopped);
    running_.store(false);
}

void FakeAudioBackend::sendCommand(Command command)
{
    std::lock_guard lock(mutex_);
    // A command for a stream that has already ended is dropped.
    if (!running_.load())
        return;
    command_ = command;
    wake_.notify_all();
}

void FakeAudioBackend::pause()
{
    {
        // The call is counted even when nothing is running. The lock is released before
        // sendCommand, which takes it again.
        std::lock_guard lock(mutex_);
        ++pauseCalls_;
    }
    sendCommand(Command::Pause);
}

void FakeAudioBackend::resume()
{
    sendCommand(Command::Resume);
}

void FakeAudioBackend::failDevice(const std::string& text)
{
    {
        std::lock_guard lock(mutex_);
        // The text is stored before the command is sent, so the render thread finds it when it
        // handles the failure.
        failText_ = text;
    }
    sendCommand(Command::Fail);
}

void FakeAudioBackend::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable())
            return;
        command_ = Command::Quit;
        wake_.notify_all();
    }
    // Joined without the mutex, which the render thread needs in order to see Quit and leave. The
    // pointers are cleared only afterwards, while captures and start records remain readable.
    thread_.join();
    std::lock_guard lock(mutex_);
    ring_ = nullptr;
    endOfStream_ = nullptr;
    state_ = nullptr;
    key_ = nullptr;
}

void FakeAudioBackend::setMode(OutputMode mode)
{
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

void FakeAudioBackend::setVolume(float linearGain)
{
    std::lock_guard lock(mutex_);
    volume_ = linearGain;
}

void FakeAudioBackend::setDevice(const std::string& endpointId)
{
    std::lock_guard lock(mutex_);
    device_ = endpointId;
}

OutputMode FakeAudioBackend::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

OutputStatus FakeAudioBackend::status() const
{
    std::lock_guard lock(mutex_);
    return BackendRegistry::instance().outputStatus(key_);
}

void FakeAudioBackend::failNextStart(std::string error)
{
    std::lock_guard lock(mutex_);
    nextStartError_ = std::move(error);
}

void FakeAudioBackend::failStarts(int count, std::string error)
{
    std::lock_guard lock(mutex_);
    startFailuresLeft_ = count;
    repeatedStartError_ = std::move(error);
}

void FakeAudioBackend::refusePassthrough(bool refuse, std::string error)
{
    std::lock_guard lock(mutex_);
    refusePassthrough_ = refuse;
    passthroughError_ = std::move(error);
}

void FakeAudioBackend::reportStatus(const BackendStatus& status)
{
    std::lock_guard lock(mutex_);
    reportStatus_ = true;
    status_ = status;
}

void FakeAudioBackend::holdStarts(bool hold)
{
    std::lock_guard lock(mutex_);
    holdStarts_ = hold;
    startReleased_ = false;
}

void FakeAudioBackend::releaseStart()
{
    std::lock_guard lock(mutex_);
    startReleased_ = true;
    wake_.notify_all();
}

// Adds to the credit used by the OnDemand pace. Call it after start, which sets the credit back to
// 0.
void FakeAudioBackend::allow(std::uint64_t bytes)
{
    std::lock_guard lock(mutex_);
    credit_ += bytes;
    wake_.notify_all();
}

std::vector<FakeAudioBackend::StartRecord> FakeAudioBackend::starts() const
{
    std::lock_guard lock(mutex_);
    return starts_;
}

int FakeAudioBackend::pauseCalls() const
{
    std::lock_guard lock(mutex_);
    return pauseCalls_;
}

std::vector<std::uint8_t> FakeAudioBackend::capture(std::size_t start) const
{
    std::lock_guard lock(mutex_);
    // An index without a capture gives an empty result.
    return start < captures_.size() ? captures_[start] : std::vector<std::uint8_t>();
}

std::vector<std::uint8_t> FakeAudioBackend::lastCapture() const
{
    std::lock_guard lock(mutex_);
    return captures_.empty() ? std::vector<std::uint8_t>() : captures_.back();
}

float FakeAudioBackend::volume() const
{
    std::lock_guard lock(mutex_);
    return volume_;
}

std::string FakeAudioBackend::device() const
{
    std::lock_guard lock(mutex_);
    return device_;
}

}  // namespace CorvelaneTest
