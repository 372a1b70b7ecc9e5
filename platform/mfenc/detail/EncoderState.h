// The encoder layer's process-wide state: names asked for, hardware requests, the seam's
// script and log. Every member takes the one mutex; any thread.
#pragma once

#include "platform/mfenc/TestSeam.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

// Pointers are all this header needs of the two FFmpeg types, so forward declarations keep the
// library's own headers out of it.
struct AVCodec;
struct AVCodecContext;

namespace platform::detail {

class EncoderState {
public:
    bool isMissing(const std::string& name);
    void noteName(const AVCodec* codec, const std::string& name);
    std::string nameOf(const AVCodec* codec);
    void markHardware(void* privateData, bool on);
    bool hardwareAsked(void* privateData);
    bool hardwarePresent();
    bool openShouldFail(const std::string& name);
    bool sendShouldFail(const AVCodecContext* context);
    void logOpen(const seam::EncoderOpen& open, const AVCodecContext* context);
    void forget(AVCodecContext* context);

    // The seam's side.
    void setMissing(const std::string& name);
    void setHardwarePresent(bool present);
    void failOpenAt(const std::string& name, int k);
    void failSendAt(const std::string& name, int k);
    std::vector<seam::EncoderOpen> opens();
    int framesSent(const std::string& name);
    void reset();

private:
    // A default-built Failure is disarmed because its count is 0; the empty name alone does not
    // arm it.
    struct Failure {
        std::string name;  // empty: any encoder
        int at = 0;        // 0: none
    };
    static bool matches(const Failure& failure, const std::string& name);

    // Not recursive: a member that already holds it would deadlock by calling another member that
    // locks it.
    std::mutex mutex;
    std::map<const AVCodec*, std::string> names;
    // Bare addresses, not owned here: an entry left after its object is freed would match whatever
    // is next allocated at that address.
    std::set<void*> hardwareRequests;
    // Keyed by address as well, so an entry has to go before a new context can reuse the address.
    std::map<const AVCodecContext*, std::string> openContexts;
    std::set<std::string> missing;
    bool hardware = false;
    Failure openFailure, sendFailure;
    int opensCounted = 0;
    std::map<std::string, int> sends;
    int sendsCounted = 0;
    std::vector<seam::EncoderOpen> log;
};

EncoderState& encoderState();

}  // namespace platform::detail
