// What the render thread's opening hands to its render loop: the COM objects, the device buffer
// and the stream's mode. Owned by the render thread alone; released in order at its end.
#pragma once

#include "platform/audio/CoreAudio.h"
#include "platform/threads/WinThreads.h"
#include "sound/output/detail/ComPtr.h"
#include "sound/output/detail/WasapiImpl.h"

namespace Corvelane::detail {

struct RenderStream {
    bool comInitialised = false;
    win::HANDLE mmcssTask = nullptr;
    ComPtr<win::IMMDeviceEnumerator> enumerator;
    ComPtr<win::IMMDevice> device;
    ComPtr<win::IAudioClient> client;
    ComPtr<win::IAudioRenderClient> renderClient;
    win::UINT32 bufferFrames = 0;
    std::uint32_t deviceRate = 0;
    bool exclusive = false;
    bool eventDriven = false;
    // winmm's 1 ms timer period, in force for exclusive timer-driven streams only.
    win::HMODULE winmm = nullptr;
    win::MMRESULT (*timeEndPeriod)(win::UINT) = nullptr;
    bool timerPeriodInForce = false;
    bool loopRan = false;
    bool startPaused = false;  // opened paused: the device starts at the first resume
};

// The render loop: feeds the device until the stream has played out, Quit comes or the device
// fails; leaves the engine's state Stopped.
void runRenderLoop(WasapiSharedBackend::Impl& impl, RenderStream& stream);

}  // namespace Corvelane::detail
