/*
 * Opens a path for decoding, whether it names an audio file or one track of a CUE sheet. A track
 * reference is looked up in its sheet, the audio file behind it is opened, and the decoder is then
 * limited to the track's part of that file. Failures return false with a text in the caller's
 * error string.
 */
#include "sound/cue/AudioSource.h"

#include "platform/text/Paths.h"
#include "sound/cue/CueSheetFile.h"
#include "sound/cue/CueTime.h"
#include "sound/cue/CueTrackRef.h"

namespace Corvelane {
namespace {

bool fileExists(const std::filesystem::path& file)
{
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(file, failure);
    return !failure && std::filesystem::exists(status);
}

// The track's frames at the decoder's rate; an end of -1 (to the end of the file) becomes 0.
bool limitToTrack(AudioFileDecoder& decoder, const CueTrackSource& source, std::string& error)
{
    // The sample rate is known only once the decoder has opened the file, so this must follow
    // open.
    const std::uint32_t rate = decoder.format().sampleRate;
    const std::uint64_t start = cueFramesToSamples(static_cast<std::uint64_t>(source.start), rate);
    // The negative end is caught before the cast, which would turn -1 into a huge unsigned number.
    const std::uint64_t end = source.end < 0 ? 0 : cueFramesToSamples(static_cast<std::uint64_t>(source.end), rate);
    return decoder.setTrackRange(start, end, error);
}

bool openTrack(AudioFileDecoder& decoder, const CueTrackRef& ref, std::string& error)
{
    CueSheet sheet;
    if (!loadCueSheetCached(platform::pathFromUtf8(ref.sheetPath), sheet, error))
        return false;
    // Searches by track number, not by position: in a sheet with tracks 3, 4 and 5, track 4 is at
    // index 1.
    std::size_t index = 0;
    while (index < sheet.tracks.size() && sheet.tracks[index].number != ref.track)
        ++index;
    if (index == sheet.tracks.size()) {
        error = "The CUE sheet has no track " + std::to_string(ref.track) + ".";
        return false;
    }
    const CueTrackSource source = sheet.trackSource(index);
    if (!fileExists(source.file)) {
        error = "The audio file named by the CUE sheet was not found: " + platform::pathToUtf8(source.file);
        return false;
    }
    return decoder.open(source.file, error) && limitToTrack(decoder, source, error);
}

}  // namespace

bool openAudioSource(AudioFileDecoder& decoder, const std::filesystem::path& path, std::string& error)
{
    error.clear();
    const CueTrackRef ref = parseCueTrackRef(platform::pathToUtf8(path));
    if (!ref.valid)
        return decoder.open(path, error);
    if (openTrack(decoder, ref, error))
        return true;
    // openTrack can fail after the file was opened, when setting the range fails; without this the
    // decoder would stay open on a file the caller was told had failed.
    decoder.close();
    return false;
}

}  // namespace Corvelane
