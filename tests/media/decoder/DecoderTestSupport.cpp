/*
 * Drives a decoder from the test thread by polling: the helpers look at the front picture first
 * and ask about the end only when there is none. Their waits are bounded by a deadline stretched
 * by timingScale(), so a stalled decoder gives a failure or an empty result, not a hang.
 */
#include "tests/media/decoder/DecoderTestSupport.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace CorvelaneTest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::filesystem::path decoderClip(const std::string& name)
{
    return fixture("decoder/" + name);
}

std::unique_ptr<CorvelaneVideo::VideoDecoder> openDecoder(const std::filesystem::path& path,
                                                          int mode)
{
    auto decoder = std::make_unique<CorvelaneVideo::VideoDecoder>();
    decoder->setHardwareMode(mode);
    std::string error;
    // EXPECT rather than ASSERT: a failed open is recorded, and the caller still gets a non-null
    // decoder.
    EXPECT_TRUE(decoder->open(path, error)) << path << ": " << error;
    return decoder;
}

static Clock::time_point deadline(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(seconds * timingScale()));
}

std::vector<Picture> pullAll(CorvelaneVideo::VideoDecoder& decoder, double seconds)
{
    std::vector<Picture> pictures;
    const auto end = deadline(seconds);
    while (Clock::now() < end) {
        if (Picture picture = decoder.frontFrame()) {
            pictures.push_back(picture);
            decoder.popFrame();
        } else if (decoder.atEnd()) {
            return pictures;
        } else {
            std::this_thread::sleep_for(1ms);
        }
    }
    ADD_FAILURE() << "the decoder did not reach its end in time";
    return pictures;
}

Picture waitFront(CorvelaneVideo::VideoDecoder& decoder, double seconds)
{
    const auto end = deadline(seconds);
    while (Clock::now() < end) {
        if (Picture picture = decoder.frontFrame())
            return picture;
        if (decoder.atEnd())
            return nullptr;
        std::this_thread::sleep_for(1ms);
    }
    // Time ran out: the same empty result as at the end, and no failure is recorded here, so
    // callers must check it.
    return nullptr;
}

// Gives -1 without luma. 7 * 183 = 1281 = 5 * 256 + 1, so the product undoes the clip's factor:
// picture 50 has luma 94, and 94 * 183 = 17202 leaves 50. Indexes from 256 on wrap.
int clipIndex(const CorvelaneVideo::VideoFrame& picture)
{
    // 183 is the inverse of 7 modulo 256.
    return picture.luma.empty() ? -1 : (picture.luma[0] * 183) % 256;
}

ScopedDecoderCalls::ScopedDecoderCalls(CorvelaneVideo::DecoderCallsFactory factory)
{
    CorvelaneVideo::setDecoderCallsFactory(std::move(factory));
}

ScopedDecoderCalls::~ScopedDecoderCalls()
{
    // Goes back to an empty factory, not to the one installed before, so scopes must not be
    // nested.
    CorvelaneVideo::setDecoderCallsFactory({});
}

}  // namespace CorvelaneTest
