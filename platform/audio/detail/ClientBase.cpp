/*
 * Holds the call-order rules that the audio clients share, and the render client that forwards to
 * them. A stream is initialised, given its event if it is event-driven, and then started; buffers
 * are lent and taken back in strict pairs. The rule helpers take no lock themselves, so their
 * callers hold mutex_.
 */
#include "platform/audio/detail/ClientBase.h"

namespace win::detail {

namespace {

class RenderClient : public IAudioRenderClient {
public:
    // The reference keeps the audio client alive for as long as its render client exists,
    // whichever the caller releases first.
    explicit RenderClient(ClientBase* client) : client_(client) { client_->AddRef(); }
    ~RenderClient() override { client_->Release(); }
    HRESULT GetBuffer(UINT32 frames, BYTE** data) override { return client_->getBuffer(frames, data); }
    HRESULT ReleaseBuffer(UINT32 frames, DWORD flags) override { return client_->releaseBuffer(frames, flags); }

private:
    ClientBase* client_;
};

constexpr HRESULT AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED = hresult(0x88890011u);

}  // namespace

HRESULT ClientBase::SetEventHandle(HANDLE event)
{
    enterCall(virtualaudio::Call::SetEventHandle);
    if (!event)
        return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (!initialized_)
        return AUDCLNT_E_NOT_INITIALIZED;
    if (!eventDriven_)
        return AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED;
    // Only the handle value is stored, so the caller keeps the event open while the stream may
    // signal it.
    event_ = event;
    return S_OK;
}

HRESULT ClientBase::startAllowed() const
{
    if (!initialized_)
        return AUDCLNT_E_NOT_INITIALIZED;
    if (started_)
        return AUDCLNT_E_NOT_STOPPED;
    if (eventDriven_ && !event_)
        return AUDCLNT_E_EVENTHANDLE_NOT_SET;
    return S_OK;
}

HRESULT ClientBase::lendBuffer(UINT32 frames, bool fits)
{
    if (bufferOut_)
        return AUDCLNT_E_OUT_OF_ORDER;
    if (!fits)
        return AUDCLNT_E_BUFFER_TOO_LARGE;
    bufferOut_ = true;
    framesOut_ = frames;
    return S_OK;
}

HRESULT ClientBase::takeBackBuffer(UINT32 frames)
{
    if (!bufferOut_)
        return AUDCLNT_E_OUT_OF_ORDER;
    // A refused count leaves the buffer out: after lending 480, giving back 481 fails and a second
    // try with 480 succeeds.
    if (frames > framesOut_)
        return AUDCLNT_E_INVALID_SIZE;
    bufferOut_ = false;
    return S_OK;
}

HRESULT ClientBase::GetService(REFIID iid, void** object)
{
    enterCall(virtualaudio::Call::GetService);
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Scripted failure looks the same to the caller as an unknown interface.
    if (!(iid == IID_IAudioRenderClient) || failService())
        return E_NOINTERFACE;
    std::lock_guard lock(mutex_);
    if (!initialized_)
        return AUDCLNT_E_NOT_INITIALIZED;
    *object = static_cast<IAudioRenderClient*>(new RenderClient(this));
    return S_OK;
}

}  // namespace win::detail
