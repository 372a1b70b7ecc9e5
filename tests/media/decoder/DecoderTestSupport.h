// Helpers of the video decoder tests: opening a decoder on a fixture, pulling its pictures
// like an owner does, and installing scripted FFmpeg calls. Test thread only.
#pragma once

#include "media/decoder/DecoderCalls.h"
#include "media/decoder/VideoDecoder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace CorvelaneTest {

using Picture = std::shared_ptr<CorvelaneVideo::VideoFrame>;

std::filesystem::path decoderClip(const std::string& name);

// A decoder opened on PATH in hardware MODE (0 or 1), not started; fails the test when it
// does not open.
std::unique_ptr<CorvelaneVideo::VideoDecoder> openDecoder(const std::filesystem::path& path,
                                                          int mode = 0);

// Every picture until atEnd(), popping each, or until SECONDS pass.
std::vector<Picture> pullAll(CorvelaneVideo::VideoDecoder& decoder, double seconds = 60);

// The front picture as soon as there is one; empty at the end or after SECONDS.
Picture waitFront(CorvelaneVideo::VideoDecoder& decoder, double seconds = 20);

// The picture index of the lossless H.264 clips, whose luma is mod(N * 7, 256).
int clipIndex(const CorvelaneVideo::VideoFrame& picture);

// Decoders made while it lives take their calls from FACTORY.
class ScopedDecoderCalls {
public:
    explicit ScopedDecoderCalls(CorvelaneVideo::DecoderCallsFactory factory);
    ~ScopedDecoderCalls();
    ScopedDecoderCalls(const ScopedDecoderCalls&) = delete;
    ScopedDecoderCalls& operator=(const ScopedDecoderCalls&) = delete;
};

}  // namespace CorvelaneTest
