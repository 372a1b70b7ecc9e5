// What the backings' audio clients share: the event handle, the render client that hands its
// calls back to its audio client, and the lock both take. One render thread calls a client; the
// backing's own clock thread meets it under mutex_.
#pragma once

#include "platform/audio/CoreAudio.h"
#include "platform/audio/VirtualEndpoints.h"

#include <mutex>

namespace win::detail {

class ClientBase : public IAudioClient {
public:
    HRESULT SetEventHandle(HANDLE event) override;
    HRESULT GetService(REFIID iid, void** object) override;

    // IAudioRenderClient's calls, made on the client.
    virtual HRESULT getBuffer(UINT32 frames, BYTE** data) = 0;
    virtual HRESULT releaseBuffer(UINT32 frames, DWORD flags) = 0;

protected:
    // Scripted behaviour of the virtual endpoints; nothing for a real device.
    virtual void enterCall(virtualaudio::Call) {}
    virtual bool failService() { return false; }

    // WASAPI's rules, checked under mutex_. Start: initialised, not running, and an event set for
    // an event-driven stream. The render client: one buffer out at a time (FITS: the frames asked
    // for fit the buffer), given back with at most the frames taken.
    HRESULT startAllowed() const;
    HRESULT lendBuffer(UINT32 frames, bool fits);
    HRESULT takeBackBuffer(UINT32 frames);

    std::mutex mutex_;
    bool initialized_ = false;
    bool unusable_ = false;  // an Initialize failed: the client cannot be initialised again
    bool eventDriven_ = false;
    bool started_ = false;
    HANDLE event_ = nullptr;

private:
    bool bufferOut_ = false;
    UINT32 framesOut_ = 0;
};

}  // namespace win::detail
