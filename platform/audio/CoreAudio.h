// The Windows Core Audio interfaces the output calls: the device enumerator, endpoints and
// their property store, IAudioClient and IAudioRenderClient, shaped like the Windows calls.
// One audio client and its render client are used by one thread at a time (the render thread);
// the backing's own device clock runs on a thread of its own.
#pragma once

#include "platform/audio/Com.h"
#include "platform/audio/WaveFormat.h"

namespace win {

extern const GUID CLSID_MMDeviceEnumerator;
extern const GUID IID_IMMDeviceEnumerator;
extern const GUID IID_IAudioClient;
extern const GUID IID_IAudioRenderClient;
extern const PROPERTYKEY PKEY_Device_FriendlyName;

class IPropertyStore : public IUnknown {
public:
    virtual HRESULT GetValue(const PROPERTYKEY& key, PROPVARIANT* value) = 0;
};

class IMMDevice : public IUnknown {
public:
    virtual HRESULT Activate(REFIID iid, DWORD context, PROPVARIANT* params, void** object) = 0;
    virtual HRESULT OpenPropertyStore(DWORD access, IPropertyStore** store) = 0;
    virtual HRESULT GetId(LPWSTR* id) = 0;  // task memory, freed with CoTaskMemFree
    virtual HRESULT GetState(DWORD* state) = 0;
};

class IMMDeviceCollection : public IUnknown {
public:
    virtual HRESULT GetCount(UINT* count) = 0;
    virtual HRESULT Item(UINT index, IMMDevice** device) = 0;
};

class IMMDeviceEnumerator : public IUnknown {
public:
    virtual HRESULT EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                       IMMDeviceCollection** devices) = 0;
    virtual HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** device) = 0;
    virtual HRESULT GetDevice(LPCWSTR id, IMMDevice** device) = 0;
};

class IAudioClient : public IUnknown {
public:
    virtual HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME bufferDuration,
                               REFERENCE_TIME periodicity, const WAVEFORMATEX* format,
                               const GUID* session) = 0;
    virtual HRESULT GetBufferSize(UINT32* frames) = 0;
    virtual HRESULT GetCurrentPadding(UINT32* frames) = 0;
    // closest (shared mode only) receives task memory or null.
    virtual HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format,
                                      WAVEFORMATEX** closest) = 0;
    virtual HRESULT GetMixFormat(WAVEFORMATEX** format) = 0;  // task memory
    virtual HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod,
                                    REFERENCE_TIME* minimumPeriod) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT SetEventHandle(HANDLE event) = 0;
    virtual HRESULT GetService(REFIID iid, void** object) = 0;
};

class IAudioRenderClient : public IUnknown {
public:
    virtual HRESULT GetBuffer(UINT32 frames, BYTE** data) = 0;
    virtual HRESULT ReleaseBuffer(UINT32 frames, DWORD flags) = 0;
};

}  // namespace win
