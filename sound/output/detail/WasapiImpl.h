// The state of one WASAPI output start after start: shared by the controlling thread and the
// render thread. Lock order: statusMutex before the registry's mutex, keyMutex before the
// registry's mutex. Once abandoned is set (under statusMutex) the render thread writes nothing of
// the engine's (state byte, registry, ring) again; a stuck Impl is never freed.
//   WasapiSharedBackend.cpp                   the controlling side: the backend's calls, start
//                                             with its handshake, stop, commands to the render
//                                             thread and the giving up of a stuck one
//   WasapiSharedBackend_RenderThreadOpen.cpp  the render thread's body and opening: endpoint,
//                                             client, stream format, status, the start report
//   WasapiSharedBackend_RenderLoop.cpp        the render thread's loop that feeds the device
#pragma once

#include "platform/audio/Events.h"
#include "sound/output/OutputConverter.h"
#include "sound/output/WasapiSharedBackend.h"
#include "sound/registry/BackendRegistry.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Corvelane {

enum class RenderCommand : std::uint8_t { None = 0, Pause = 1, Resume = 2, Quit = 3 };

struct RenderThreadArgs;

struct WasapiSharedBackend::Impl {
    std::mutex settingsMutex;  // deviceName, deviceId
    std::mutex keyMutex;       // key
    std::string deviceName;
    std::string deviceId;

    std::mutex startMutex;
    std::condition_variable startCondition;
    bool startReported = false;
    std::string startError;

    std::thread thread;
    // The backend's controlMutex_: written by the controlling thread under it are controlEvent,
    // renderEvent and a Quit command; sendCommand runs under it. A stuck Impl, which may outlive
    // the backend, never takes it again.
    std::mutex* controlMutex = nullptr;
    win::HANDLE controlEvent = nullptr;
    win::HANDLE renderEvent = nullptr;
    std::atomic<std::uint8_t> command{static_cast<std::uint8_t>(RenderCommand::None)};
    std::atomic<bool> running{false};
    std::atomic<OutputMode> mode{OutputMode::Shared};
    std::atomic<std::uint64_t> bytesConsumed{0};
    OutputConverter converter;
    std::atomic<std::uint64_t> underruns{0};
    PcmRing* ring = nullptr;
    const std::atomic<bool>* endOfStream = nullptr;
    EngineStateByte* state = nullptr;
    BackendRegistry::Key key = nullptr;

    std::mutex endMutex;
    std::condition_variable endCondition;
    bool threadEnded = true;

    std::mutex statusMutex;
    bool abandoned = false;  // under statusMutex
    bool stuck = false;      // controlling thread only
    bool startPaused = false;  // controlling thread only: the next start leaves the device stopped

    bool start(const AudioFormat& format, PcmRing* ring, const std::atomic<bool>* endOfStream,
               EngineStateByte* state, std::string& error);
    void stop();
    bool waitForThreadEnd(std::chrono::milliseconds timeout);
    void markAbandoned();
    void copySettingsFrom(Impl& old);
    void sendCommand(RenderCommand command);  // caller holds *controlMutex
    void sendQuit();
    void closeEvents();

    // Render thread.
    static void threadEntry(RenderThreadArgs* args);
    void renderThread(const RenderThreadArgs& args);
    void reportStart(const std::string& text);
    bool isAbandoned();
    // Writes STATE into the engine's byte under statusMutex unless abandoned.
    void publishState(EngineState state);
    std::string currentDeviceName();
};

struct RenderThreadArgs {
    WasapiSharedBackend::Impl* impl = nullptr;
    AudioFormat format;
    bool tryExclusive = false;
    bool exclusiveOnly = false;
    BackendRegistry::Key key = nullptr;
    bool startPaused = false;
};

}  // namespace Corvelane
