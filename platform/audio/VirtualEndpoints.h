// Virtual audio endpoints: the backing used by tests; never chosen by the program itself. Each running stream has a device-clock thread that drains one period at a time
// (at real-time pace, k times faster, or stepped by the test), signals the stream's event and
// records every released byte in a capture file. install() and uninstall() are called by the
// test's main thread while no audio object exists; the other calls may come from any thread.
#pragma once

#include "platform/audio/WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace win::virtualaudio {

// A format the endpoint accepts in exclusive mode. A mask of 0 accepts any mask; formatTag 0
// means PCM or float samples, any other value an encoded (IEC 61937) stream of that tag.
struct Format {
    UINT32 sampleRate = 48000;
    WORD channels = 2;
    WORD containerBits = 16;
    WORD validBits = 16;
    bool isFloat = false;
    DWORD channelMask = 0;
    WORD formatTag = 0;
};

struct Endpoint {
    std::string id;                   // UTF-8
    std::optional<std::string> name;  // none: the property store holds no friendly name
    DWORD state = DEVICE_STATE_ACTIVE;
    UINT32 mixRate = 48000;
    WORD mixChannels = 2;
    DWORD mixMask = 0x3;
    std::vector<Format> exclusiveFormats;
    bool busy = false;               // exclusive Initialize: AUDCLNT_E_DEVICE_IN_USE
    bool busyInShared = false;       // shared Initialize too
    bool exclusiveRefused = false;   // exclusive Initialize: AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED
    bool rejectsAll = false;         // IsFormatSupported refuses every format
    bool unalignedBuffers = false;   // exclusive buffers must be a multiple of alignFrames
    UINT32 alignFrames = 128;
    bool timerOnly = false;          // exclusive event-driven Initialize fails
    REFERENCE_TIME defaultPeriod = 100000;  // 10 ms
    REFERENCE_TIME minimumPeriod = 30000;   // 3 ms; 0 models a driver that reports none
    REFERENCE_TIME shortestPeriod = 0;      // exclusive buffers shorter than this are refused
    std::int64_t silentAfterEvents = -1;       // the clock stops (no events, no draining) after N
    std::int64_t invalidatedAfterFrames = -1;  // every call fails as invalidated after N frames
    std::int64_t stallAfterFrames = -1;        // the device stops taking data after N frames
};

// The calls a configuration can make hang (each once, until releaseHangs).
enum class Call {
    CoCreateInstance, GetDevice, GetDefaultAudioEndpoint, Activate, IsFormatSupported,
    Initialize, GetMixFormat, GetBufferSize, SetEventHandle, GetService, Start, Stop,
    GetCurrentPadding, GetBuffer, ReleaseBuffer,
    ReleaseClient  // the last reference to an audio client goes away
};

enum class Pace { RealTime, Stepped };

struct Configuration {
    std::vector<Endpoint> endpoints;
    int defaultEndpoint = 0;  // index; -1: no default endpoint
    Pace pace = Pace::RealTime;
    double speed = 1.0;  // the device clock runs this many times faster than real time
    std::filesystem::path captureDir;  // empty: no captures
    // Start-up failures: each counter fails that many calls, then the calls succeed.
    int coInitializeFailures = 0;
    int classNotRegistered = 0;          // CoCreateInstance answers REGDB_E_CLASSNOTREG
    int activateClassNotRegistered = 0;  // IMMDevice::Activate answers REGDB_E_CLASSNOTREG
    int createEventFailures = 0;
    int getServiceFailures = 0;
    int startFailures = 0;
    std::set<Call> hangs;
};

// One stream's capture: the released bytes (silent buffers as zeros) and a sidecar text with
// the format, the mode, one line per release, and before each "stop" the frames the device has
// played and the periods its clock has run ("drained frames=N periods=P").
struct Capture {
    std::string endpointId;
    std::filesystem::path data;
    std::filesystem::path sidecar;
};

void install(const Configuration& configuration);
void uninstall();

void releaseHangs();
int hungCalls();  // threads inside a hung call right now

// Stepped pace: lets every running device clock take N periods.
void step(int periods = 1);

std::vector<Capture> captures();  // in the order the streams were initialised

// A configuration of one endpoint that accepts the common PCM formats in exclusive mode.
Endpoint standardEndpoint(const std::string& id, const std::string& name);

}  // namespace win::virtualaudio
