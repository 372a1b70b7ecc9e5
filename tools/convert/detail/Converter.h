// One conversion's working state and steps; lives on the worker thread for one runConvert call
// and releases every FFmpeg object, the decoder and its thread when it goes.
// Converter.cpp: the run, stream choice, container and file; Converter_Picture.cpp: the
// picture set-up and step; Converter_Sound.cpp: the sound set-up, step, resampler and FIFO;
// Converter_Output.cpp: draining encoders, progress and the output file.
#pragma once

#include "media/decoder/VideoDecoder.h"
#include "media/probe/MediaInfo.h"
#include "tools/convert/ConvertJob.h"
#include "tools/convert/ConvertPlans.h"

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace CorvelaneVideo {

class Converter {
public:
    explicit Converter(const ConvertJob& job);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    ConvertResult run();

private:
    bool convert();
    bool fail(const std::string& message);
    bool cancelRequested() const;
    bool failCancelled();

    bool chooseStreams();
    bool openContainer();
    bool startFile();
    bool mainLoop();
    bool finish();

    bool setUpPicture();
    bool waitFirstFrame();
    bool openPictureEncoder();
    AVCodecContext* tryPictureEncoder(const AVCodec* codec, bool hardware);
    bool pictureStep();
    std::shared_ptr<VideoFrame> takeFrame(bool& pollsRanOut);
    bool endPicture(bool pollsRanOut);
    bool encodePicture(const VideoFrame& frame, long long slot);
    bool fillNv12(const VideoFrame& frame, AVFrame& target);

    bool setUpSound();
    bool openSoundDecoder();
    bool openSoundEncoder();
    bool soundStep();
    bool decodeSoundPacket(const AVPacket* packet);
    bool finishSound();
    bool resampleToFifo(const AVFrame* frame);
    bool resamplerMatches(const AVFrame& frame) const;
    bool configureResampler(const AVChannelLayout& layout, AVSampleFormat format, int rate);
    bool convertIntoFifo(const AVFrame* frame);
    bool encodeFromFifo(bool final);

    bool drainEncoder(AVCodecContext* encoder, AVStream* stream);
    double heldSoundTime() const;
    void reportProgress();
    void closeFile();
    void deleteOutput();

    ConvertJob job;
    ConvertResult result;
    std::string outputUtf8;
    MediaInfo info;
    const StreamInfo* pictureInfo = nullptr;
    const StreamInfo* soundInfo = nullptr;
    bool writeSound = false;

    AVFormatContext* output = nullptr;
    bool globalHeader = false;
    bool fileOpen = false;

    std::unique_ptr<VideoDecoder> decoder;
    std::shared_ptr<VideoFrame> firstFrame;
    AVCodecContext* pictureEncoder = nullptr;
    AVStream* pictureStream = nullptr;
    PictureSize size;
    AVRational fps{25, 1};
    ColourTags colourTags;
    long long lastSlot = -1;
    double pictureTime = 0.0;
    std::vector<std::uint8_t> luma, chroma, rgb;

    AVFormatContext* soundInput = nullptr;
    int soundIndex = -1;
    AVCodecContext* soundDecoder = nullptr;
    AVCodecContext* soundEncoder = nullptr;
    ConvertAudioCodec soundCodec = ConvertAudioCodec::None;
    std::string soundEncoderName;
    SwrContext* resampler = nullptr;
    AVChannelLayout resamplerLayout{};
    AVSampleFormat resamplerFormat = AV_SAMPLE_FMT_NONE;
    int resamplerRate = 0;
    AVAudioFifo* fifo = nullptr;
    AVStream* soundStream = nullptr;
    AVPacket* packet = nullptr;
    AVPacket* encodedPacket = nullptr;
    AVFrame* soundFrame = nullptr;
    int rate = 48000;
    int channels = 2;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_FLTP;
    long long nextSample = 0;
    long long leadSamples = 0;  // where the first sound frame was placed, to keep its lead
    double soundTime = 0.0;
    double soundStart = 0.0;
    bool firstSoundFrameSeen = false;
    long long decodedSamples = 0;  // of the source, at its own rate

    double progressDuration = 0.0;
    bool pictureDone = false;
    bool soundDone = false;
};

}  // namespace CorvelaneVideo
