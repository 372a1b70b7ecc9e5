/*
 * Decodes the source picture, places it on a grid of output frame slots and encodes it as H.264.
 * Set-up comes first: it waits for one decoded frame, takes the size and colours from it, opens
 * the encoder and keeps the frame for the first step. Each step then takes one frame, turns its
 * time into a slot, fills an NV12 frame and drains the encoder at once. When the decoder has
 * ended, the encoder is flushed and pictureDone is set.
 */
#include "tools/convert/detail/Converter.h"

#include "media/export/FrameToRgb.h"
#include "media/probe/FfmpegError.h"
#include "platform/mfenc/MfEncoders.h"
#include "platform/text/Paths.h"
#include "tools/nv12/Nv12.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace CorvelaneVideo {

namespace {

// At least 40 seconds in all, as a sleep can last longer than asked.
constexpr int firstFramePolls = 20000;  // 2 ms apart
constexpr int framePolls = 60000;       // 1 ms apart

}  // namespace

bool Converter::setUpPicture()
{
    decoder = std::make_unique<VideoDecoder>();
    decoder->setHardwareMode(1);
    std::string error;
    if (!decoder->open(platform::pathFromWide(job.input), error))
        return fail(error);
    decoder->start();
    if (!waitFirstFrame())
        return false;
    int displayWidth = 0;
    int displayHeight = 0;
    firstFrame->displaySize(displayWidth, displayHeight);
    size = outputPictureSize(displayWidth, displayHeight, job.maxHeight);
    // A pixel aspect from the file can ask for any width; refuse before any buffer is made.
    if (!pictureSizeAllowed(size))
        return fail("The picture is too large to convert.");
    fps = outputFrameRate(decoder->frameRate());
    colourTags = colourTagsFor(*firstFrame);
    // Comes last because the encoder needs size, fps and colourTags, all set just above.
    return openPictureEncoder();
}

bool Converter::waitFirstFrame()
{
    for (int poll = 0; poll < firstFramePolls; ++poll) {
        if (cancelRequested())
            return failCancelled();
        // The frame is only looked at and stays at the front of the queue; takeFrame pops it when
        // it hands the frame out.
        firstFrame = decoder->frontFrame();
        if (firstFrame)
            return true;
        if (decoder->atEnd())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Reached both when the decoder ended and when the polls ran out, so the error text may be
    // empty.
    const std::string error = decoder->errorText();
    return fail(error.empty() ? "No picture could be decoded." : error);
}

bool Converter::openPictureEncoder()
{
    const AVCodec* codec = mfenc::avcodec_find_encoder_by_name("h264_mf");
    if (!codec)
        return fail("The H.264 encoder of Windows is not available.");
    // The variable's presence asks for the video card first; its value is not read.
    if (std::getenv("CORVELANE_HARDWARE_ENCODING"))
        pictureEncoder = tryPictureEncoder(codec, true);
    if (pictureEncoder) {
        result.videoEncoder = "h264_mf (video card)";
    } else {
        pictureEncoder = tryPictureEncoder(codec, false);
        if (!pictureEncoder)
            return fail("The H.264 encoder could not be started.");
        result.videoEncoder = "h264_mf (software)";
    }
    pictureStream = avformat_new_stream(output, nullptr);
    if (!pictureStream)
        return fail("Out of memory.");
    // Copied only after the encoder is open, since opening it can produce the extradata that the
    // container's header needs.
    avcodec_parameters_from_context(pictureStream->codecpar, pictureEncoder);
    pictureStream->time_base = pictureEncoder->time_base;
    pictureStream->avg_frame_rate = fps;
    return true;
}

AVCodecContext* Converter::tryPictureEncoder(const AVCodec* codec, bool hardware)
{
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    context->width = size.width;
    context->height = size.height;
    context->pix_fmt = AV_PIX_FMT_NV12;
    // One tick is one output frame, so a slot number serves directly as pts: at 25 frames per
    // second, slot 50 is shown at 2 s.
    context->time_base = av_inv_q(fps);
    context->framerate = fps;
    context->bit_rate = pictureBitRate(fps, size, job.videoKbps, job.quality);
    context->gop_size = pictureGopSize(fps);
    // Without B-frames, packets leave the encoder in display order.
    context->max_b_frames = 0;
    context->color_range = AVCOL_RANGE_MPEG;
    context->color_primaries = static_cast<AVColorPrimaries>(colourTags.primaries);
    context->color_trc = static_cast<AVColorTransferCharacteristic>(colourTags.transfer);
    context->colorspace = static_cast<AVColorSpace>(colourTags.matrix);
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // A private option of the encoder, which has to be set before it is opened.
    if (hardware)
        mfenc::av_opt_set_int(context->priv_data, "hw_encoding", 1, 0);
    // Freeing also sets context to null, so a failed open returns null just as a failed allocation
    // does, and the caller can try again in software.
    if (mfenc::avcodec_open2(context, codec, nullptr) < 0)
        mfenc::avcodec_free_context(&context);
    return context;
}

bool Converter::pictureStep()
{
    bool pollsRanOut = false;
    const std::shared_ptr<VideoFrame> frame = takeFrame(pollsRanOut);
    // A cancel returns true with pictureDone still false; otherwise a missing frame means the end
    // or a timeout, which endPicture tells apart.
    if (!frame)
        return cancelRequested() ? true : endPicture(pollsRanOut);
    // At 25 frames per second, source times 0, 0.017, 0.033, 0.050 and 0.067 give slots 0, 0, 1, 1
    // and 2, so the second and fourth pictures are dropped. A gap in the source leaves slots
    // unused; no picture is repeated to fill them.
    const long long slot = std::llround(av_q2d(fps) * frame->time);
    if (slot <= lastSlot)
        return true;  // a duplicate, or a picture beyond the output rate
    if (!encodePicture(*frame, slot))
        return false;
    reportProgress();
    // Also moves on when encodePicture left the picture out, so that slot is not offered to the
    // next frame.
    lastSlot = slot;
    return true;
}

std::shared_ptr<VideoFrame> Converter::takeFrame(bool& pollsRanOut)
{
    // The frame held since set-up is still in the queue: it is popped here, or the polling below
    // would deliver it a second time. The exchange empties firstFrame, so this branch is taken
    // once.
    if (firstFrame) {
        decoder->popFrame();
        return std::exchange(firstFrame, nullptr);
    }
    for (int poll = 0; poll < framePolls; ++poll) {
        if (std::shared_ptr<VideoFrame> frame = decoder->frontFrame()) {
            decoder->popFrame();
            return frame;
        }
        if (decoder->atEnd() || cancelRequested())
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Set only here, so a null frame without it means the end of the picture or a cancel.
    pollsRanOut = true;
    return nullptr;
}

// The decoder also reports its end after a failure: only an end without an error text is the
// end of the picture; anything else must not leave a short file that looks complete.
bool Converter::endPicture(bool pollsRanOut)
{
    const std::string error = decoder->errorText();
    if (!error.empty() || pollsRanOut)
        return fail(error.empty() ? "No picture could be decoded." : error);
    // A null frame starts the flush; the drain that follows then collects the pictures the encoder
    // still holds.
    mfenc::avcodec_send_frame(pictureEncoder, nullptr);
    if (!drainEncoder(pictureEncoder, pictureStream))
        return false;
    pictureDone = true;
    return true;
}

// Each call allocates a new frame, because the encoder may keep a reference to the buffer after
// the call. The slot becomes the time stamp, while pictureTime keeps the source time in seconds
// for the progress report.
bool Converter::encodePicture(const VideoFrame& frame, long long slot)
{
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> target(av_frame_alloc(),
                                                        [](AVFrame* f) { av_frame_free(&f); });
    if (!target)
        return fail("Out of memory.");
    target->format = AV_PIX_FMT_NV12;
    target->width = size.width;
    target->height = size.height;
    // Format, width and height must be set before this call, which works out the plane sizes from
    // them.
    if (av_frame_get_buffer(target.get(), 0) < 0)
        return fail("Out of memory.");
    if (!fillNv12(frame, *target))
        return true;  // a picture that cannot be turned into RGB is left out
    target->pts = slot;
    pictureTime = frame.time;
    const int sent = mfenc::avcodec_send_frame(pictureEncoder, target.get());
    if (sent < 0)
        return fail("The picture encoder refused a frame: " + ffmpegErrorText(sent));
    return drainEncoder(pictureEncoder, pictureStream);
}

// Both paths leave tightly packed planes in luma and chroma, members whose memory can be reused
// from frame to frame.
bool Converter::fillNv12(const VideoFrame& frame, AVFrame& target)
{
    if (needsRgbPath(frame)) {
        if (!frameToRgb(frame, size.width, size.height, rgb))
            return false;
        rgbToNv12(rgb.data(), size.width, size.height, luma, chroma);
    } else {
        frameToNv12(frame, size.width, size.height, luma, chroma);
    }
    const auto width = static_cast<std::size_t>(size.width);
    // Copied row by row, because a row of the target may be padded beyond the picture's width.
    for (int row = 0; row < size.height; ++row)
        std::memcpy(target.data[0] + row * target.linesize[0], luma.data() + row * width, width);
    // NV12 stores U and V interleaved at half size both ways, so a chroma row is as many bytes
    // long as a luma row: 1920 x 1080 has 540 chroma rows of 1920 bytes.
    for (int row = 0; row < size.height / 2; ++row)
        std::memcpy(target.data[1] + row * target.linesize[1], chroma.data() + row * width, width);
    return true;
}

}  // namespace CorvelaneVideo
