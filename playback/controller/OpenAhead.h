// The first file of a start, probed and its video decoder opened and started on a thread of its
// own while the window is still being built. The controller's open of that very file (the same
// path, unchanged since) with the same hardware mode takes this work instead of doing it again
// on the GUI thread; its first open of any other file drops it. Made, taken and dropped on the
// GUI thread; the work thread is joined before its results are handed over or dropped. At most
// one lives at a time; it must outlive the controllers that may take it.
#pragma once

#include "media/decoder/VideoDecoder.h"
#include "media/probe/MediaInfo.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace CorvelaneVideo {

struct OpenedAhead {
    MediaInfo info;
    // Opened and started when OPENED; null when the probe failed.
    std::unique_ptr<VideoDecoder> decoder;
    bool opened = false;
    std::string videoError;  // the decoder's message when it could not open
};

class OpenAhead {
public:
    // HARDWARE MODE as VideoDecoder::setHardwareMode takes it.
    OpenAhead(std::filesystem::path file, int hardwareMode);
    ~OpenAhead();
    OpenAhead(const OpenAhead&) = delete;
    OpenAhead& operator=(const OpenAhead&) = delete;

    // The work for FILE opened with HARDWARE MODE, once; none for anything else (and none from
    // then on). Waits for the work to end.
    static std::optional<OpenedAhead> take(const std::filesystem::path& file, int hardwareMode);
    // Waits until the work has ended.
    void finish();

private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written{};
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> stampOf(const std::filesystem::path& file);

    std::filesystem::path file_;
    int hardwareMode_;
    std::optional<Stamp> stamp_;  // the file as it was when the work began
    OpenedAhead result_;
    std::thread worker_;
    bool taken_ = false;
};

}  // namespace CorvelaneVideo
