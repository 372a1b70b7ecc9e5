// One trim's working state; lives on the worker thread for one runTrim call and closes every
// FFmpeg object when it goes. Trimmer.cpp: opening, stream mapping, file and seek;
// Trimmer_Copy.cpp: the copy loop and its time stamps.
#pragma once

#include "tools/trim/TrimJob.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace CorvelaneVideo {

class Trimmer {
public:
    explicit Trimmer(const TrimJob& job);
    ~Trimmer();
    Trimmer(const Trimmer&) = delete;
    Trimmer& operator=(const Trimmer&) = delete;

    TrimResult run();

private:
    bool trim();
    bool fail(const std::string& message);
    bool openInput();
    bool openOutput();
    bool checkStreams();
    bool mapStreams();
    bool mapStream(int index);
    bool startFile();
    bool seekToStart();
    bool copyLoop();
    bool copyPacket(AVPacket& packet, bool& loopDone);
    bool pastEveryEnd(double time) const;
    bool finish();
    void deleteOutput();
    double seconds(std::int64_t stamp, int inputIndex) const;
    bool isVideo(int inputIndex) const;

    struct StreamState {
        int output = -1;  // -1: not copied
        bool finished = false;
        bool hasLastDts = false;
        std::int64_t lastDts = 0;
    };
    bool copyCover(AVPacket& sent, StreamState& state);

    TrimJob job;
    TrimResult result;
    std::string inputUtf8, outputUtf8;
    AVFormatContext* input = nullptr;
    AVFormatContext* output = nullptr;
    bool fileOpen = false;
    std::vector<StreamState> states;
    int reference = -1;
    double containerStart = 0.0;
    bool started = false;
    double startDts = 0.0;
    double largestTime = 0.0;
    AVPacket* packet = nullptr;
};

}  // namespace CorvelaneVideo
