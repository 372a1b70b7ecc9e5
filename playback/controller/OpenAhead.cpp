/*
 * Probes a file and opens its decoder on a worker thread, then hands the result over through the
 * static take(). The constructor publishes the object in a file-level pointer, which take() reads
 * and the destructor clears. The worker fills result_ without a lock, so the join in finish() has
 * to come before any read of it.
 */
#include "playback/controller/OpenAhead.h"

#include "media/probe/Probe.h"
#include "platform/threads/StartThread.h"
#include "platform/trace/StartupTrace.h"

#include <system_error>
#include <utility>

namespace CorvelaneVideo {

namespace {

// The one that may be taken; GUI thread only.
OpenAhead* current = nullptr;

}  // namespace

// The stamp is read from file_, since the parameter has already been moved from; file_ is declared
// earlier and so is ready.
OpenAhead::OpenAhead(std::filesystem::path file, int hardwareMode)
    : file_(std::move(file)), hardwareMode_(hardwareMode), stamp_(stampOf(file_))
{
    current = this;
    try {
        worker_ = platform::startThread([this] {
            result_.info = probeMedia(file_, false);
            platform::trace::markStartStep(platform::trace::StartStep::Probe);
            // A failed probe still counts as a result: the taker gets the error text and a null
            // decoder.
            if (!result_.info.error.empty())
                return;
            result_.decoder = std::make_unique<VideoDecoder>();
            result_.decoder->setHardwareMode(hardwareMode_);
            result_.opened = result_.decoder->open(file_, result_.videoError);
            platform::trace::markStartStep(platform::trace::StartStep::DecoderOpen);
            if (result_.opened)
                result_.decoder->start();
        });
    } catch (const std::system_error&) {
        // Without the thread the controller does the work itself.
        taken_ = true;
    }
}

OpenAhead::~OpenAhead()
{
    finish();
    if (current == this)
        current = nullptr;
}

// The joinable test lets the destructor call this again after take() has already joined.
void OpenAhead::finish()
{
    if (worker_.joinable())
        worker_.join();
}

std::optional<OpenAhead::Stamp> OpenAhead::stampOf(const std::filesystem::path& file)
{
    std::error_code error;
    Stamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    stamp.written = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return stamp;
}

std::optional<OpenedAhead> OpenAhead::take(const std::filesystem::path& file, int hardwareMode)
{
    OpenAhead* ahead = current;
    if (!ahead || ahead->taken_)
        return std::nullopt;
    // Marked before the comparison, so a request for another file uses up the work too.
    ahead->taken_ = true;
    ahead->finish();
    // A file changed since the work began is opened again as it is now.
    if (file != ahead->file_ || hardwareMode != ahead->hardwareMode_ || !ahead->stamp_ ||
        stampOf(file) != ahead->stamp_) {
        ahead->result_ = OpenedAhead();
        return std::nullopt;
    }
    return std::move(ahead->result_);
}

}  // namespace CorvelaneVideo
