// One trim's working state; lives on the worker thread for one runTrim call and closes every
// FFmpeg object when it goes. Trimmer.cpp: opening, stream mapping, file and finish;
// Trimmer_Seek.cpp: the seek to the start and the read-ahead from the landing;
// Trimmer_Copy.cpp: the copy loop and its time stamps.
#pragma once

#include "tools/trim/TrimJob.h"

#include <cstdint>
#include <deque>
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
    int seekStreamIndex() const;
    bool seekTo(int seekStream, double seconds);
    enum class Landing { AtOrBefore, Past, Unknown, Failed };
    Landing readToTheStart(int seekStream);
    bool startsPiece(const AVPacket& read, int seekStream) const;
    void dropHeld(bool keepCovers);
    int nextPacket(AVPacket* into);
    bool copyLoop();
    bool copyPacket(AVPacket& packet, bool& loopDone);
    bool pastEveryEnd(double time) const;
    bool finish();
    void deleteOutput();
    double seconds(std::int64_t stamp, int inputIndex) const;
    bool isVideo(int inputIndex) const;
    bool isCover(int inputIndex) const;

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
    // Read ahead from the seek's landing, oldest first; the copy loop takes them before reading on.
    std::deque<AVPacket*> held;
};

}  // namespace CorvelaneVideo
