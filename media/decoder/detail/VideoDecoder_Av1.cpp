// AV1 through dav1d's public interface: opening, the configuration record's sequence header,
// feeding packets and handing dav1d's pictures to delivery. Decode thread only (opening also
// from open() on the owner's thread).
#include "media/decoder/detail/VideoDecoderImpl.h"

#include <cstring>

namespace CorvelaneVideo {

namespace {

constexpr std::size_t av1ConfigurationHeader = 4;  // the av1C record before its OBUs

struct LayoutFormats {
    Dav1dPixelLayout layout;
    AVPixelFormat bits8, bits10, bits12;
};

constexpr LayoutFormats layoutFormats[] = {
    {DAV1D_PIXEL_LAYOUT_I400, AV_PIX_FMT_GRAY8, AV_PIX_FMT_GRAY10LE, AV_PIX_FMT_GRAY12LE},
    {DAV1D_PIXEL_LAYOUT_I420, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV420P12LE},
    {DAV1D_PIXEL_LAYOUT_I422, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV422P12LE},
    {DAV1D_PIXEL_LAYOUT_I444, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV444P10LE, AV_PIX_FMT_YUV444P12LE},
};

// Takes the 12-bit column for every depth but 8 and 10; I420 at 10 bits gives YUV420P10LE. A
// layout missing from the table gives AV_PIX_FMT_NONE, on which deliverAv1Picture() reports the
// video as unsupported.
AVPixelFormat pixelFormatOf(const Dav1dPictureParameters& p)
{
    for (const LayoutFormats& entry : layoutFormats) {
        if (entry.layout == p.layout)
            return p.bpc == 8 ? entry.bits8 : p.bpc == 10 ? entry.bits10 : entry.bits12;
    }
    return AV_PIX_FMT_NONE;
}

bool isTaggedMatrix(int matrix)
{
    return matrix == 1 || matrix == 5 || matrix == 6 || matrix == 9 || matrix == 10;
}

}  // namespace

bool VideoDecoder::Impl::openDav1d()
{
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    // Zero leaves both the thread count and the frame delay to dav1d.
    settings.n_threads = 0;
    settings.max_frame_delay = 0;
    // dav1d adds the film grain itself, so the pictures it hands out already carry it.
    settings.apply_grain = 1;
    settings.logger.callback = nullptr;
    if (dav1d_open(&dav1dContext, &settings) < 0) {
        dav1dContext = nullptr;
        return false;
    }
    av1Frame = av_frame_alloc();
    if (!av1Frame) {
        // Also sets dav1dContext to null, so a later closeDav1d() finds no context to close.
        dav1d_close(&dav1dContext);
        return false;
    }
    // From here on decodeStep() and readAndSend() take the dav1d path instead of codecContext.
    dav1dActive.store(true);
    const AVCodecParameters& parameters = *stream->codecpar;
    av1Configuration.clear();
    // A record of 4 bytes or fewer holds no OBUs and leaves the configuration empty; one of 20
    // bytes keeps the last 16.
    if (parameters.extradata && parameters.extradata_size > static_cast<int>(av1ConfigurationHeader))
        av1Configuration.assign(parameters.extradata + av1ConfigurationHeader,
                                parameters.extradata + parameters.extradata_size);
    sendAv1Configuration();
    return true;
}

// Works on a decoder that was never opened or is already closed, as the destructor needs: both
// pointers may be null.
void VideoDecoder::Impl::closeDav1d()
{
    if (dav1dContext)
        dav1d_close(&dav1dContext);
    av_frame_free(&av1Frame);
    dav1dActive.store(false);
    av1Drained = false;
}

void VideoDecoder::Impl::sendAv1Configuration()
{
    if (av1Configuration.empty())
        return;
    Dav1dData data{};
    std::uint8_t* bytes = dav1d_data_create(&data, av1Configuration.size());
    if (!bytes)
        return;
    std::memcpy(bytes, av1Configuration.data(), av1Configuration.size());
    while (data.sz > 0) {
        if (dav1d_send_data(dav1dContext, &data) < 0) {
            // The rest of the configuration is given up; the data still held here must be
            // released, or its buffer would leak.
            dav1d_data_unref(&data);
            return;
        }
    }
}

bool VideoDecoder::Impl::feedAv1Packet(DecodeRequest& request)
{
    if (packet->size <= 0)
        return true;
    Dav1dData data{};
    std::uint8_t* bytes = dav1d_data_create(&data, static_cast<std::size_t>(packet->size));
    if (!bytes)
        return true;  // this packet is lost, decoding goes on
    // Copied because readAndSend() releases the packet right after this call, while dav1d may keep
    // the data for longer.
    std::memcpy(bytes, packet->data, static_cast<std::size_t>(packet->size));
    // Travels with the data and comes back as picture.m.timestamp, from which deliverAv1Picture()
    // stamps the frame; it stays AV_NOPTS_VALUE when the packet has neither time.
    data.m.timestamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    return decodeAv1Packet(data, request.serial, request.target);
}

bool VideoDecoder::Impl::decodeAv1Packet(Dav1dData& data, int serial, double target)
{
    while (data.sz > 0) {
        const int sent = dav1d_send_data(dav1dContext, &data);
        if (sent >= 0)
            continue;
        if (sent != DAV1D_ERR(EAGAIN)) {
            // Any other error costs only the rest of this packet: true lets decoding go on with
            // the next.
            dav1d_data_unref(&data);
            return true;
        }
        // dav1d holds pictures that must go out before it takes more data. One fetch each time:
        // a second fetch in a row would drain its frame threads and serialise decoding.
        Dav1dPicture picture{};
        if (dav1d_get_picture(dav1dContext, &picture) == 0 &&
            (!deliverAv1Picture(picture, serial, target) || !mayGoOn())) {
            dav1d_data_unref(&data);
            return false;
        }
    }
    return true;
}

bool VideoDecoder::Impl::drainAv1(int serial, double target, bool untilEmpty)
{
    av1Drained = av1Drained || untilEmpty;
    Dav1dPicture picture{};
    while (dav1d_get_picture(dav1dContext, &picture) == 0) {
        if (!deliverAv1Picture(picture, serial, target) || !mayGoOn())
            return false;
        // While input lasts, each step fetches one picture at most. At the end of input the loop
        // runs until dav1d has none left, and true then lets decodeStep() call endOfInput().
        if (!untilEmpty)
            break;
    }
    return true;
}

bool VideoDecoder::Impl::deliverAv1Picture(Dav1dPicture& picture, int serial, double target)
{
    frameSeen = true;
    hardwarePictures.store(false);
    const AVPixelFormat pixelFormat = pixelFormatOf(picture.p);
    if (pixelFormat == AV_PIX_FMT_NONE) {
        dav1d_picture_unref(&picture);
        failUnsupported();
        return false;
    }
    // Also resets the colour fields, so the tags of the previous picture do not carry over to one
    // that has none.
    av_frame_unref(av1Frame);
    av1Frame->format = pixelFormat;
    av1Frame->width = picture.p.w;
    av1Frame->height = picture.p.h;
    // The frame only borrows dav1d's planes and holds no buffer reference, so PICTURE must stay
    // referenced until deliverFrame() has returned.
    for (int plane = 0; plane < 3; ++plane)
        av1Frame->data[plane] = static_cast<std::uint8_t*>(picture.data[plane]);
    av1Frame->linesize[0] = static_cast<int>(picture.stride[0]);
    av1Frame->linesize[1] = static_cast<int>(picture.stride[1]);
    av1Frame->linesize[2] = static_cast<int>(picture.stride[1]);
    av1Frame->pts = picture.m.timestamp;
    av1Frame->best_effort_timestamp = picture.m.timestamp;
    if (const Dav1dSequenceHeader* header = picture.seq_hdr) {
        av1Frame->color_range = header->color_range ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        // Other values leave the colorspace unspecified, as av_frame_unref() set it. The cast
        // works because both libraries number the matrices by the same standard code points.
        if (isTaggedMatrix(header->mtrx))
            av1Frame->colorspace = static_cast<AVColorSpace>(header->mtrx);
        if (header->trc == DAV1D_TRC_SMPTE2084 || header->trc == DAV1D_TRC_HLG)
            av1Frame->color_trc = static_cast<AVColorTransferCharacteristic>(header->trc);
    }
    const bool goOn = deliverFrame(av1Frame, serial, target);
    av_frame_unref(av1Frame);
    dav1d_picture_unref(&picture);
    return goOn;
}

}  // namespace CorvelaneVideo
