// The converter's job and result records and its one entry point. runConvert runs to completion
// on the caller's worker thread; the job is copied in, the result returned by value; only the
// cancel flag is shared with the owner, and progress is called on the worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace CorvelaneVideo {

enum class ConvertAudioCodec : int {
    None = 0,
    Aac = 1,   // "aac"
    Flac = 2,  // "flac"
    Ac3 = 3,   // "ac3"
    Mp3 = 4,   // "mp3_mf"
};

struct ConvertJob {
    std::wstring input;
    std::wstring output;  // its extension chooses the container
    bool video = true;
    int maxHeight = 0;  // 0: keep the source size
    int videoKbps = 0;  // 0 or less: derived from quality
    int quality = 1;    // 0 low, 1 medium, 2 high
    ConvertAudioCodec audioCodec = ConvertAudioCodec::Aac;
    bool stereo = false;
    int audioKbps = 192;  // per stereo pair
    int audioStream = -1;  // source stream index; -1: automatic
    std::function<void(double)> progress;  // fraction done, 0..1; may be empty
    std::shared_ptr<std::atomic<bool>> cancel;  // may be null
};

struct ConvertResult {
    bool ok = false;
    bool cancelled = false;
    std::string message;       // failure text; empty on success
    std::string videoEncoder;  // "h264_mf (video card)" / "h264_mf (software)" once open
    std::string audioEncoder;  // "aac", "flac", "ac3" or "mp3_mf" once open
    double duration = 0.0;     // seconds written
    std::uint64_t bytes = 0;   // size of the written file
};

// Re-encodes the job's input into its output; never throws. A partial output is deleted on
// every failure and on cancellation.
ConvertResult runConvert(const ConvertJob& job);

}  // namespace CorvelaneVideo
