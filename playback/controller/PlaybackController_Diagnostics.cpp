// What the controller notices about its own playback: the seek log ("seek.log" lines), slow
// jumps, sound dropouts and late pictures, decoder trouble, a clock that stands still (with its
// recovery) and the once-per-file problemObserved reasons. GUI thread only, from the tick and
// from open, seek and the sound side.
#include "playback/controller/PlaybackController.h"
#include "playback/controller/SeekLogScope.h"

#include "media/input/NetworkPath.h"
#include "platform/files/RegularFile.h"
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace CorvelaneVideo {

namespace {

using namespace std::chrono_literals;

constexpr auto stutterCheckInterval = 1s;
constexpr auto afterSeekNotCounted = 4s;
constexpr auto stallActionInterval = 1500ms;
constexpr std::int32_t stallActionLimit = 3;
constexpr double clockMoveEpsilon = 1e-6;
constexpr std::int64_t slowJumpMs = 4000;
constexpr std::int64_t verySlowJumpMs = 8000;
constexpr std::int32_t slowJumpsToReport = 2;
constexpr std::int64_t latePicturesPerLine = 5;
constexpr std::uint64_t dropoutsToReport = 3;
constexpr std::int64_t latePicturesToReport = 25;
constexpr std::int32_t decodeErrorsToReport = 25;
constexpr std::int32_t fallbacksToReport = 3;

std::int64_t millisecondsBetween(PlaybackController::TimePoint from, PlaybackController::TimePoint to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Whole seconds, truncated toward zero; the log never shows a fraction of a position.
std::string wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return "0";
    constexpr double limit = 9.0e18;
    return std::to_string(static_cast<std::int64_t>(std::trunc(std::clamp(seconds, -limit, limit))));
}

// "%f" of the C locale, whatever the process locale says.
std::string sixDecimals(double value)
{
    std::array<char, 400> text{};
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(text.data(), end) : std::string("0.000000");
}

std::string localTimeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// The log is a Windows text file: every line feed reaches it as CR LF, the one ending the line too.
std::string withCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

PlaybackController::TimePoint PlaybackController::diagnosticsNow() const
{
    return diagnosticsClock ? diagnosticsClock() : std::chrono::steady_clock::now();
}

// One open per line, so several controllers on one file interleave whole lines. A path that does
// not survive the conversion would name another file: that line is lost, as is one that cannot
// be opened.
void PlaybackController::appendSeekLog(const std::string& text)
{
    if (seekLogPath.empty())
        return;
    const std::u16string file = platform::wideToUtf16(seekLogPath);
    if (platform::utf16ToWide(file) != seekLogPath)
        return;
    const std::string line = withCrLf(localTimeText() + "\t" + text + "\n");
    // The data folder is outside the program's control: a link at the name is not followed and a
    // FIFO does not hold the GUI thread. The file stays shared with other openers.
    FILE* out = platform::openRegularFileForAppending(platform::pathFromUtf16(file));
    if (!out)
        return;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fclose(out);
}

SeekLogScope::SeekLogScope(PlaybackController& controller, std::string label, std::string detail)
    : controller(controller), label(std::move(label)), detail(std::move(detail)), created(controller.diagnosticsNow())
{
}

SeekLogScope::~SeekLogScope()
{
    try {
        const std::int64_t ms = millisecondsBetween(created, controller.diagnosticsNow());
        controller.appendSeekLog(label + "\tcall " + std::to_string(ms) + " ms\t" + detail);
    } catch (...) {
        // Out of memory while unwinding or not: the line is lost, the call's outcome is not.
    }
}

void PlaybackController::reportProblemOnce(bool& flag, const QString& reason)
{
    if (flag)
        return;
    flag = true;
    emit problemObserved(reason);
}

// Every counter and report starts afresh with a file, the stutter totals too: a new file's
// dropouts are its own.
void PlaybackController::clearFileDiagnostics()
{
    lastFallbacks = lastDecodeErrors = 0;
    slowJumps = 0;
    stallReported = decoderTroubleReported = slowJumpReported = stutterReported = false;
    underrunBaseline = underrunTotal = 0;
    lateBaseline = lateTotal = 0;
}

std::string PlaybackController::driveWord() const
{
    return isNetworkPath(filePath()) ? "network drive" : "local drive";
}

void PlaybackController::reportFirstPicture()
{
    if (!seekWaitsForPicture)
        return;
    seekWaitsForPicture = false;
    if (seekLogPath.empty())
        return;
    const std::int64_t n = millisecondsBetween(seekStarted, diagnosticsNow());
    bool slow = n > verySlowJumpMs;
    if (n > slowJumpMs && !slow)
        slow = ++slowJumps >= slowJumpsToReport;
    if (slow)
        reportProblemOnce(slowJumpReported,
                          QStringLiteral("slow jump: the picture came %1 ms after a jump").arg(qlonglong(n)));
    appendSeekLog("seek to " + wholeSeconds(seekTarget) + " s\tcall " + std::to_string(seekCallMs) +
                  " ms\tfirst picture " + std::to_string(n) + " ms\t" + decoderDescription() + "\t" +
                  platform::pathToUtf8(filePath()) + "\t" + decoder->lastSeekTiming());
}

void PlaybackController::checkStutter()
{
    const TimePoint now = diagnosticsNow();
    if (now - lastStutterCheck < stutterCheckInterval)
        return;
    lastStutterCheck = now;
    const std::uint64_t underruns = hasAudio ? engine->underrunCount() : 0;
    // Dropouts and late pictures right after a jump belong to the jump, not to the playback.
    if (now - seekStarted < afterSeekNotCounted) {
        underrunBaseline = underruns;
        lateBaseline = picturesDropped;
    }
    countSoundDropouts(underruns);
    countLatePictures();
    if (underrunTotal >= dropoutsToReport || lateTotal >= latePicturesToReport)
        reportProblemOnce(stutterReported, QStringLiteral("the playback stuttered: %1 sound dropouts, %2 late pictures")
                                               .arg(qulonglong(underrunTotal))
                                               .arg(qlonglong(lateTotal)));
    checkDecoderCounters();
}

void PlaybackController::countSoundDropouts(std::uint64_t underruns)
{
    // The output counts from 0 again after every start of its stream (an audio track switch, a
    // new output): its new dropouts are all new.
    if (underruns < underrunBaseline)
        underrunBaseline = 0;
    if (underruns <= underrunBaseline)
        return;
    const std::uint64_t added = underruns - underrunBaseline;
    underrunTotal += added;
    appendSeekLog("sound underruns\t+" + std::to_string(added) + "\tat " + wholeSeconds(position()) + " s\t" +
                  driveWord());
    underrunBaseline = underruns;
}

// Fewer than a handful of late pictures stay pending and count with the next ones.
void PlaybackController::countLatePictures()
{
    const std::int64_t late = picturesDropped - lateBaseline;
    if (late < latePicturesPerLine)
        return;
    lateTotal += late;
    appendSeekLog("pictures late\t+" + std::to_string(late) + "\tat " + wholeSeconds(position()) + " s\t" +
                  driveWord() + "\t" + decoder->description());
    lateBaseline = picturesDropped;
}

void PlaybackController::checkDecoderCounters()
{
    const std::int32_t fallbacks = decoder->hardwareFallbackCount();
    const std::int32_t errors = decoder->decodeErrorCount();
    if (fallbacks == lastFallbacks && errors == lastDecodeErrors)
        return;
    lastFallbacks = fallbacks;
    lastDecodeErrors = errors;
    if (errors >= decodeErrorsToReport || fallbacks >= fallbacksToReport)
        reportProblemOnce(decoderTroubleReported, QStringLiteral("decoder trouble: %1 damaged pictures, %2 hardware fallbacks")
                                                      .arg(errors)
                                                      .arg(fallbacks));
    appendSeekLog("decoder\tat " + wholeSeconds(position()) + " s\t" + decoder->description() +
                  "\thardware fallbacks " + std::to_string(fallbacks) + "\tdamaged packets/frames " +
                  std::to_string(errors) + "\tpictures dropped " + std::to_string(picturesDropped));
}

void PlaybackController::checkStall(double t)
{
    const TimePoint now = diagnosticsNow();
    const bool settled = hasAudio && !wallClock && !workerBusy.load() && !soundRestartPending;
    // An engine left paused under a playing controller (a failed restart) is simply resumed.
    if (settled && state == Playing && engine->state() == Corvelane::EngineState::Paused) {
        resumeSound();
        stallClock = t;
        stallSince = now;
        return;
    }
    // The decoder's end is asked last: on a playing tick the clock has moved. After a pause or
    // a seek's wait for its sound the clock may stand where the watch last saw it, for as long
    // as that lasted: the watch starts again rather than count it.
    const bool moved = std::abs(t - stallClock) > clockMoveEpsilon;
    const bool resumed = std::exchange(stallWatchSkipped, false);
    if (!settled || moved || resumed || decoder->atEnd()) {
        if (moved)
            stallActions = 0;
        stallClock = t;
        stallSince = now;
        return;
    }
    if (now - stallSince < stallActionInterval)
        return;
    stallSince = now;
    if (stallActions >= stallActionLimit)
        return;
    ++stallActions;
    reportProblemOnce(stallReported, QStringLiteral("the playback stood still"));
    appendSeekLog("clock stands at " + sixDecimals(t) + " s\tsound state " +
                  std::to_string(static_cast<int>(engine->state())) + "\tengine frame " +
                  std::to_string(engine->positionFrames()) + "\tanchor frame " + std::to_string(clockBaseFrame) +
                  "\taction " + std::to_string(stallActions));
    recoverFromStall(t);
}

// An output that plays without its position moving is rebuilt at the same place; an engine that
// does not play is started. The rebuild does not snap to a key frame: that would move the place.
void PlaybackController::recoverFromStall(double t)
{
    if (engine->state() == Corvelane::EngineState::Playing)
        seekTo(t, false);
    else
        resumeSound();
}

void PlaybackController::resumeSound()
{
    std::string error;
    if (!engine->startPlayback(error))
        emit errorOccurred(QString::fromStdString(error));
}

}  // namespace CorvelaneVideo
