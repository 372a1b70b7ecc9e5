// The subtitle side of the controller: the tracks inside the file and the files beside it, the
// default choice, the background loads of tracks inside the file and the subtitle delay.
#include "playback/controller/PlaybackController.h"

#include "handover/GuiHandOver.h"
#include "media/probe/Probe.h"
#include "media/subtitles/EmbeddedSubtitles.h"
#include "media/subtitles/SubtitleParser.h"
#include "media/subtitles/SubtitleText.h"
#include "playback/subtitles/Language.h"
#include "playback/subtitles/SubtitleFiles.h"
#include "playback/subtitles/SubtitleMerge.h"
#include "playback/subtitles/TestSeam.h"
#include "platform/text/Paths.h"
#include "platform/threads/StartThread.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

namespace CorvelaneVideo {

namespace {

// In seconds, either way: a requested delay of 4000 becomes 3600 and -4000 becomes -3600.
constexpr double subtitleDelayLimit = 3600.0;
// A seek this close to the part already read needs no new load.
constexpr double reloadMarginSeconds = 1.0;
// A cancel reaches the extraction after about this time at the latest. The end of every load also
// waits up to one period for the watchdog to notice it.
constexpr auto watchdogPeriod = std::chrono::milliseconds(20);

// The id is the stream index in the file, which is how defaultSubtitleStream finds the track
// again. The title counts beside the flags: a stream titled "English Forced" is treated as forced
// even if the file does not mark it so.
SubtitleTrackInfo embeddedTrackInfo(const EmbeddedSubtitleTrack& stream)
{
    SubtitleTrackInfo info;
    info.id = stream.streamIndex;
    info.usable = stream.supported;
    info.codec = stream.codec;
    info.language = stream.language;
    info.title = stream.title;
    info.forced = stream.forced || containsNoCase(stream.title, "forced");
    info.sdh = stream.hearingImpaired || containsNoCase(stream.title, "sdh");
    return info;
}

}  // namespace

// --- The track list ---

std::vector<SubtitleTrackInfo> PlaybackController::subtitleTracks() const
{
    std::vector<SubtitleTrackInfo> infos;
    infos.reserve(subtitleTrackList.size());
    for (const SubtitleTrack& track : subtitleTrackList)
        infos.push_back(track.info);
    return infos;
}

// The pointer leads into the vector and is good only until a track is added or the list is
// cleared. An unknown id, such as the -1 for no selection, gives null.
const PlaybackController::SubtitleTrack* PlaybackController::findSubtitleTrack(std::int32_t id) const
{
    const auto it = std::find_if(subtitleTrackList.begin(), subtitleTrackList.end(),
                                 [id](const SubtitleTrack& track) { return track.info.id == id; });
    return it == subtitleTrackList.end() ? nullptr : &*it;
}

// Uses the const search above. Removing the const is allowed because this object is not const
// here.
PlaybackController::SubtitleTrack* PlaybackController::findSubtitleTrack(std::int32_t id)
{
    return const_cast<SubtitleTrack*>(std::as_const(*this).findSubtitleTrack(id));
}

// One more than the largest id in the list, but never below firstSubtitleFileId. The first file
// gets exactly that id and the next one more, so no two tracks share an id.
std::int32_t PlaybackController::nextSubtitleFileId() const
{
    std::int32_t largest = -1;
    for (const SubtitleTrack& track : subtitleTrackList)
        largest = std::max(largest, track.info.id);
    return std::max(firstSubtitleFileId, largest + 1);
}

// Fills the list first with the tracks inside the file and then with the files beside it, and
// picks one: the first file that loads, otherwise the track chosen by language. Without a choice
// nothing is selected.
void PlaybackController::discoverSubtitles(const std::wstring& openedPath)
{
    for (const EmbeddedSubtitleTrack& stream : embeddedSubtitleTracks(mediaInfo)) {
        SubtitleTrack track;
        track.info = embeddedTrackInfo(stream);
        subtitleTrackList.push_back(std::move(track));
    }
    // A file beside the video was put there for this video: it wins over the language rule.
    std::int32_t choice = -1;
    for (const std::filesystem::path& file : subtitleFilesBeside(platform::pathFromWide(openedPath))) {
        // A file that cannot be read is left out without a message, since the user did not ask for
        // it. Its id of -1 leaves the choice open for the next file.
        std::string ignored;
        const std::int32_t id = loadSubtitleFile(file, ignored);
        if (choice < 0)
            choice = id;
    }
    if (choice < 0)
        choice = subtitleTrackByLanguage();
    if (choice >= 0)
        selectSubtitleTrack(choice);
    emit subtitlesChanged();
}

// Returns the id of the track, or -1 with the reason in error. A text file is read and parsed
// completely in this call, and is added to the list only once that has worked.
std::int32_t PlaybackController::loadSubtitleFile(const std::filesystem::path& file, std::string& error)
{
    for (const SubtitleTrack& track : subtitleTrackList) {
        std::error_code ec;
        // Compares the files on disk, not the spelling of the paths, so the same file reached by
        // another path gives the existing id. With the error code a failed comparison counts as
        // different and does not throw.
        if (track.info.external && std::filesystem::equivalent(platform::pathFromUtf16(track.info.path), file, ec))
            return track.info.id;
    }
    const std::string extension = platform::pathToUtf8(file.extension());
    if (extension == ".idx")
        return loadVobSubIndex(file, error);

    std::vector<char> bytes;
    if (!readSubtitleFile(file, bytes, error))
        return -1;
    auto data = std::make_shared<SubtitleTrackData>();
    if (!parseSubtitleText(decodeSubtitleBytes(bytes), *data)) {
        error = "This file has no subtitles.";
        return -1;
    }
    SubtitleTrack track;
    track.info.id = nextSubtitleFileId();
    track.info.external = true;
    // Drops the dot, so ".srt" becomes "srt". The check is needed because substr(1) throws on an
    // empty string.
    track.info.codec = extension.empty() ? std::string() : extension.substr(1);
    track.info.language = subtitleFileLanguage(file);
    track.info.title = platform::pathToUtf8(file.filename());
    track.info.path = platform::pathToUtf16(file);
    track.data = std::move(data);
    // Everything is in memory already, so no background load is ever started for this track.
    track.complete = true;
    subtitleTrackList.push_back(std::move(track));
    return subtitleTrackList.back().info.id;
}

// A VobSub index is a media file of its own with one subtitle stream; it loads in the background
// like a track inside the file.
std::int32_t PlaybackController::loadVobSubIndex(const std::filesystem::path& file, std::string& error)
{
    const MediaInfo info = probeMedia(file, false);
    // The first subtitle stream is used; any further ones in the index are not offered.
    const auto stream = std::find_if(info.streams.begin(), info.streams.end(),
                                     [](const StreamInfo& s) { return s.kind == StreamKind::Subtitle; });
    if (!info.error.empty() || stream == info.streams.end()) {
        error = "The VobSub index could not be opened.";
        return -1;
    }
    SubtitleTrack track;
    track.info.id = nextSubtitleFileId();
    track.info.external = true;
    track.info.codec = "vobsub";
    track.info.title = platform::pathToUtf8(file.filename());
    track.info.path = platform::pathToUtf16(file);
    // The id is a file id here, so the stream index is kept apart for startEmbeddedLoad. The data
    // stays null, which makes selectSubtitleTrack start the load.
    track.streamIndex = stream->index;
    subtitleTrackList.push_back(std::move(track));
    return subtitleTrackList.back().info.id;
}

// --- The default choice ---

std::int32_t PlaybackController::subtitleTrackByLanguage() const
{
    // Without a preferred language the choice is the file's own default track.
    if (preferredSubtitleLanguage.empty())
        return defaultSubtitleStream();
    const std::string preferred = normalizeLanguage(preferredSubtitleLanguage);
    // Stays empty if no audio stream matches the one in use, and then differs from any preferred
    // language that is not empty.
    std::string sound;
    for (const StreamInfo& stream : mediaInfo.streams) {
        if (stream.kind == StreamKind::Audio && stream.index == audioStream) {
            sound = normalizeLanguage(stream.language);
            break;
        }
    }
    std::vector<const SubtitleTrack*> candidates;
    for (const SubtitleTrack& track : subtitleTrackList) {
        // Files beside the video are not candidates: discoverSubtitles has dealt with them before
        // it asks for a track by language.
        if (!track.info.external && track.info.usable && normalizeLanguage(track.info.language) == preferred)
            candidates.push_back(&track);
    }
    if (candidates.empty())
        return defaultSubtitleStream();

    // Sound in the preferred language needs subtitles only where it leaves that language.
    if (sound == preferred) {
        for (const SubtitleTrack* track : candidates) {
            if (track->info.forced)
                return track->info.id;
        }
        // No forced track in that language means no subtitles at all, even if full ones exist.
        return -1;
    }
    if (const std::int32_t full = pickFullSubtitleTrack(candidates); full >= 0)
        return full;
    using Test = bool (*)(const SubtitleTrackInfo&);
    // From the best match to the last resort: neither forced nor for the hard of hearing, then not
    // forced, then whatever there is.
    constexpr std::array<Test, 3> tests{
        [](const SubtitleTrackInfo& info) { return !info.forced && !info.sdh; },
        [](const SubtitleTrackInfo& info) { return !info.forced; },
        [](const SubtitleTrackInfo&) { return true; },
    };
    // The tests form the outer loop, so a better kind of track beats the order in the file. With
    // forced, SDH and plain tracks in this order the plain one wins; with only forced and SDH it
    // is the SDH one.
    for (const Test test : tests) {
        for (const SubtitleTrack* track : candidates) {
            if (test(track->info))
                return track->info.id;
        }
    }
    return -1;
}

// Gives a track whose title says "full" the first place among those that are neither forced nor
// SDH; -1 leaves the choice to the tests in subtitleTrackByLanguage.
std::int32_t PlaybackController::pickFullSubtitleTrack(const std::vector<const SubtitleTrack*>& candidates) const
{
    for (const SubtitleTrack* track : candidates) {
        const SubtitleTrackInfo& info = track->info;
        if (!info.forced && !info.sdh && containsNoCase(info.title, "full"))
            return info.id;
    }
    return -1;
}

std::int32_t PlaybackController::defaultSubtitleStream() const
{
    for (const StreamInfo& stream : mediaInfo.streams) {
        if (stream.kind != StreamKind::Subtitle || !stream.isDefault)
            continue;
        // A default stream that is not in the list or not usable is passed over, and the search
        // goes on with the next one marked as default.
        if (const SubtitleTrack* track = findSubtitleTrack(stream.index); track && track->info.usable)
            return stream.index;
    }
    return -1;
}

// --- Choice and delay ---

bool PlaybackController::selectSubtitleTrack(std::int32_t id)
{
    if (state == Closed)
        return false;
    // A negative id switches the subtitles off. A load that is still running is not cancelled, and
    // what it reads still goes into its track.
    if (id < 0) {
        selectedSubtitleTrack = -1;
        sink->setSubtitleTrack({});
        emit subtitlesChanged();
        return true;
    }
    SubtitleTrack* track = findSubtitleTrack(id);
    if (!track || !track->info.usable)
        return false;
    selectedSubtitleTrack = id;
    // Shows at once what has been read so far, even if more is still to come.
    sink->setSubtitleTrack(track->data);
    const bool insideFile = id < firstSubtitleFileId;
    // Without data a load always starts, from the present position. A track inside the file that
    // was read only in part is read on, unless a load for it is already running.
    if (!track->data || (insideFile && !track->complete && !track->loading))
        startEmbeddedLoad(id, position());
    sink->setSubtitleTime(subtitleClock(clockPosition()));
    emit subtitlesChanged();
    return true;
}

void PlaybackController::setSubtitleDelay(double seconds)
{
    // Has to come before the clamp, which would pass NaN through unchanged.
    if (!std::isfinite(seconds))
        return;
    subtitleDelay = std::clamp(seconds, -subtitleDelayLimit, subtitleDelayLimit);
    if (selectedSubtitleTrack >= 0)
        sink->setSubtitleTime(subtitleClock(clockPosition()));
    emit subtitlesChanged();
}

// A file that is already in the list is not added twice; it is selected again.
bool PlaybackController::addSubtitleFile(const std::wstring& file, std::string& error)
{
    error.clear();
    if (state == Closed) {
        error = "Open a video first.";
        return false;
    }
    const std::int32_t id = loadSubtitleFile(platform::pathFromWide(file), error);
    return id >= 0 && selectSubtitleTrack(id);
}

// --- Background loads ---

void PlaybackController::reloadSubtitlesAround(double target)
{
    // Nothing selected, a track read completely and the files beside the video need no reload.
    const SubtitleTrack* track = findSubtitleTrack(selectedSubtitleTrack);
    if (!track || track->complete || track->info.id >= firstSubtitleFileId)
        return;
    // With 100 to 160 read, a seek to 99.5 lies within the margin and starts nothing, while one to
    // 98 starts a load there.
    if (!track->data || target < track->loadedFrom - reloadMarginSeconds ||
        target > track->loadedTo + reloadMarginSeconds)
        startEmbeddedLoad(track->info.id, target);
}

// At most one load per track counts. An older one is told to stop but not waited for, so two
// threads may read the same track for a moment; the generation number tells their results apart.
void PlaybackController::startEmbeddedLoad(std::int32_t id, double position)
{
    SubtitleTrack* track = findSubtitleTrack(id);
    if (!track)
        return;
    joinFinishedSubtitleLoaders();
    if (track->loading && track->cancel)
        track->cancel->store(true);
    track->loading = true;
    // A new flag for each load: the old thread still holds its own, which has to stay set.
    track->cancel = std::make_shared<std::atomic<bool>>(false);
    ++track->loadGeneration;
    // What earlier loads have read is kept aside, for mergeSubtitlePart to join with the new
    // parts.
    track->carried = track->data;

    // The thread gets its own copy of all it needs and never reads the track list. The shared
    // pointers keep the flags and the inbox alive even after the controller has replaced its own.
    SubtitleLoad load;
    load.controller = QPointer(this);
    load.path = track->info.external ? platform::pathFromUtf16(track->info.path) : filePath();
    // A VobSub file carries its stream index separately; for a track inside the file the id is the
    // index.
    load.streamIndex = track->streamIndex >= 0 ? track->streamIndex : track->info.id;
    load.trackId = id;
    load.controllerGeneration = subtitleLoadGeneration;
    load.trackGeneration = track->loadGeneration;
    load.trackCancel = track->cancel;
    load.globalCancel = subtitleCancel;
    load.finished = std::make_shared<std::atomic<bool>>(false);
    load.position = position;
    load.budget = subtitleLoadBudget();
    load.inbox = subtitleInbox;
    notifySubtitleLoadStarted(id, position);
    try {
        subtitleLoaders.push_back({platform::startThread([load] { embeddedLoadThread(load); }), load.finished});
    } catch (const std::system_error& e) {
        // Without a thread the track cannot be read at all; say so as a failed load does.
        embeddedLoadFailed(id, load.controllerGeneration, load.trackGeneration, false, e.what());
    }
}

// Runs on the loader thread. The extraction takes a single abort flag, so a second thread watches
// the two cancel flags, one for this track and one for all loads, and passes them on.
void PlaybackController::embeddedLoadThread(SubtitleLoad load)
{
    std::atomic<bool> running{true};
    std::atomic<bool> abort{false};
    std::string error;
    bool ok = false;
    std::thread watchdog;
    try {
        // The watchdog gets plain references and pointers to locals. That holds because it is
        // joined before this function returns.
        watchdog = platform::startThread([&running, &abort, trackCancel = load.trackCancel.get(),
                                          globalCancel = load.globalCancel.get()] {
            subtitleCancelWatchdog(running, *trackCancel, *globalCancel, abort);
        });
    } catch (const std::system_error& e) {
        // Unwatched, the extraction could not be cancelled: better not to start it.
        error = e.what();
    }
    if (watchdog.joinable()) {
        SubtitleTrackData data;
        const ExtractProgress progress = [&load](const SubtitleTrackData& part, double from, double to, bool done) {
            embeddedLoadProgress(load, part, from, to, done);
        };
        ok = extractEmbeddedSubtitles(load.path, load.streamIndex, load.position, data, error, &abort, progress,
                                      load.budget ? &*load.budget : nullptr);
        // Has to come before the join: the watchdog loops until this flag is cleared, so the join
        // would otherwise never return.
        running.store(false);
        watchdog.join();
    }
    // Only a failure is delivered here. A successful load has already sent its parts through the
    // progress callback.
    if (!ok) {
        SubtitleResult result;
        result.failed = true;
        // The cancel flags tell a stopped load from a broken one, and embeddedLoadFailed treats
        // the two differently.
        result.cancelled = load.trackCancel->load() || load.globalCancel->load();
        result.error = error;
        deliverSubtitleResult(load, std::move(result));
    }
    // Comes last, so joining a thread that has set it takes hardly any time.
    load.finished->store(true);
}

// Called on the loader thread. The ids and generations are stamped on each result, so that the GUI
// thread can tell whether it still applies.
void PlaybackController::deliverSubtitleResult(const SubtitleLoad& load, SubtitleResult result)
{
    result.trackId = load.trackId;
    result.controllerGeneration = load.controllerGeneration;
    result.trackGeneration = load.trackGeneration;
    {
        std::lock_guard lock(load.inbox->mutex);
        load.inbox->results.push_back(std::move(result));
    }
    // Only a wake-up: the result itself travels through the inbox.
    postToGuiFor(load.controller, &PlaybackController::takeSubtitleResults);
}

// One call takes all that has arrived, in order, so a later wake-up may find the inbox empty. The
// swap keeps the lock short, and the results are handled without it.
void PlaybackController::takeSubtitleResults()
{
    std::vector<SubtitleResult> results;
    {
        std::lock_guard lock(subtitleInbox->mutex);
        results.swap(subtitleInbox->results);
    }
    for (const SubtitleResult& result : results) {
        if (result.failed)
            embeddedLoadFailed(result.trackId, result.controllerGeneration, result.trackGeneration, result.cancelled,
                               result.error);
        else
            mergeEmbeddedSubtitles(result);
    }
}

// Once set, abort is not cleared again. The loop ends only when the load clears running, not when
// it is cancelled.
void PlaybackController::subtitleCancelWatchdog(const std::atomic<bool>& running, const std::atomic<bool>& trackCancel,
                                                const std::atomic<bool>& globalCancel, std::atomic<bool>& abort)
{
    while (running.load()) {
        if (trackCancel.load() || globalCancel.load())
            abort.store(true);
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + watchdogPeriod);
    }
}

void PlaybackController::embeddedLoadProgress(const SubtitleLoad& load, const SubtitleTrackData& data, double from,
                                              double to, bool done)
{
    SubtitleResult part;
    // A copy, because the extraction still owns its data and the GUI thread reads this part later.
    part.data = std::make_shared<SubtitleTrackData>(data);
    part.from = from;
    part.to = to;
    part.done = done;
    deliverSubtitleResult(load, std::move(part));
}

void PlaybackController::mergeEmbeddedSubtitles(const SubtitleResult& part)
{
    // The result belongs to a track list that has since been cleared. Stream indexes repeat from
    // file to file, so without this check it could end up in a track of the next one.
    if (part.controllerGeneration != subtitleLoadGeneration)
        return;
    if (SubtitleTrack* track = findSubtitleTrack(part.trackId)) {
        // A part from a replaced load is still handed to the merge, but it must not change the
        // range read or mark the track as complete, as those describe the newest load.
        const bool current = part.trackGeneration == track->loadGeneration;
        mergeSubtitlePart(track->data, track->carried, part.data, current, part.done);
        if (current) {
            track->loadedFrom = part.from;
            track->loadedTo = part.to;
            if (part.done) {
                track->loading = false;
                track->complete = true;
                track->carried.reset();
            }
        }
        if (selectedSubtitleTrack == part.trackId)
            sink->setSubtitleTrack(track->data);
    }
    emit subtitlesChanged();
}

void PlaybackController::embeddedLoadFailed(std::int32_t id, std::int32_t controllerGeneration,
                                            std::int32_t trackGeneration, bool cancelled, const std::string& error)
{
    if (controllerGeneration != subtitleLoadGeneration)
        return;
    SubtitleTrack* track = findSubtitleTrack(id);
    // The failure of a replaced load is ignored, because a newer one is already at work on the
    // track.
    if (track && track->loadGeneration == trackGeneration) {
        track->loading = false;
        // A cancelled load leaves the track usable, so that it can be started again. After a real
        // failure the track can no longer be selected, and if it was showing, the subtitles are
        // switched off.
        if (!cancelled) {
            track->info.usable = false;
            if (selectedSubtitleTrack == id) {
                selectedSubtitleTrack = -1;
                sink->setSubtitleTrack({});
            }
            emit errorOccurred(QString::fromStdString("The subtitles could not be read: " + error));
        }
    }
    emit subtitlesChanged();
}

// The raised generation makes results still in the inbox void, and the flag stops the running
// threads so that the join does not wait for whole extractions. The flag is then replaced, since a
// set one would abort the next load at once.
void PlaybackController::cancelSubtitleLoads()
{
    ++subtitleLoadGeneration;
    subtitleCancel->store(true);
    joinSubtitleLoaders();
    subtitleCancel = std::make_shared<std::atomic<bool>>(false);
    subtitleTrackList.clear();
    selectedSubtitleTrack = -1;
    sink->setSubtitleTrack({});
}

// Blocks until every loader has returned. It cancels nothing itself, so the caller sets the cancel
// flag first.
void PlaybackController::joinSubtitleLoaders()
{
    for (SubtitleLoader& loader : subtitleLoaders) {
        if (loader.thread.joinable())
            loader.thread.join();
    }
    subtitleLoaders.clear();
}

// A loader that has returned is joined when the next load starts, so a file played for hours
// with many far seeks does not collect finished threads.
void PlaybackController::joinFinishedSubtitleLoaders()
{
    std::erase_if(subtitleLoaders, [](SubtitleLoader& loader) {
        // Loaders still at work stay in the list, so starting a load never waits for an
        // extraction.
        if (!loader.finished->load())
            return false;
        loader.thread.join();
        return true;
    });
}

}  // namespace CorvelaneVideo
