// The Windows result codes, flags and types that the sound output's calls use, declared as the
// Windows headers name them (the base types come from the text layer). Plain values; any thread.
#pragma once

#include "platform/audio/WaveFormat.h"
#include "platform/text/WinTypes.h"

#include <cstdint>

namespace win {

using HRESULT = std::int32_t;
using UINT32 = std::uint32_t;
using REFERENCE_TIME = std::int64_t;  // 100-ns units

// Tests the sign only, so S_FALSE (1) counts as success too; compare with S_OK where the two must
// differ.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Codes with the top bit set do not fit a positive int32, so the cast wraps them: 0x80004005
// becomes -2147467259, which FAILED sees as negative.
constexpr HRESULT hresult(std::uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT S_OK = 0;
// A success that carries a "no": the ALSA client returns it from Stop on a stream that is not
// started, and from IsFormatSupported when shared mode would need another format.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = hresult(0x80004005u);
constexpr HRESULT E_POINTER = hresult(0x80004003u);
constexpr HRESULT E_NOINTERFACE = hresult(0x80004002u);
constexpr HRESULT E_INVALIDARG = hresult(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000Eu);
constexpr HRESULT E_ACCESSDENIED = hresult(0x80070005u);
constexpr HRESULT E_NOTFOUND = hresult(0x80070490u);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154u);
constexpr HRESULT RPC_E_CHANGED_MODE = hresult(0x80010106u);

// The audio client's own codes share the high word 0x8889, which keeps each of them negative.
constexpr HRESULT AUDCLNT_E_NOT_INITIALIZED = hresult(0x88890001u);
constexpr HRESULT AUDCLNT_E_ALREADY_INITIALIZED = hresult(0x88890002u);
constexpr HRESULT AUDCLNT_E_DEVICE_INVALIDATED = hresult(0x88890004u);
constexpr HRESULT AUDCLNT_E_NOT_STOPPED = hresult(0x88890005u);
constexpr HRESULT AUDCLNT_E_BUFFER_TOO_LARGE = hresult(0x88890006u);
constexpr HRESULT AUDCLNT_E_OUT_OF_ORDER = hresult(0x88890007u);
constexpr HRESULT AUDCLNT_E_UNSUPPORTED_FORMAT = hresult(0x88890008u);
constexpr HRESULT AUDCLNT_E_INVALID_SIZE = hresult(0x88890009u);
constexpr HRESULT AUDCLNT_E_DEVICE_IN_USE = hresult(0x8889000Au);
constexpr HRESULT AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED = hresult(0x8889000Eu);
constexpr HRESULT AUDCLNT_E_ENDPOINT_CREATE_FAILED = hresult(0x8889000Fu);
constexpr HRESULT AUDCLNT_E_EVENTHANDLE_NOT_SET = hresult(0x88890014u);
constexpr HRESULT AUDCLNT_E_BUFFER_SIZE_NOT_ALIGNED = hresult(0x88890019u);
constexpr HRESULT AUDCLNT_E_INVALID_DEVICE_PERIOD = hresult(0x88890020u);

// Unscoped, like the enums below, so that callers can write the enumerators bare, as with the
// Windows headers.
enum AUDCLNT_SHAREMODE { AUDCLNT_SHAREMODE_SHARED = 0, AUDCLNT_SHAREMODE_EXCLUSIVE = 1 };
constexpr DWORD AUDCLNT_STREAMFLAGS_EVENTCALLBACK = 0x00040000;
constexpr DWORD AUDCLNT_BUFFERFLAGS_SILENT = 0x2;

enum EDataFlow { eRender = 0, eCapture = 1, eAll = 2 };
enum ERole { eConsole = 0, eMultimedia = 1, eCommunications = 2 };
// The device states are separate bits, so a mask can combine them: active or unplugged is 0x9.
constexpr DWORD DEVICE_STATE_ACTIVE = 0x1;
constexpr DWORD DEVICE_STATE_DISABLED = 0x2;
constexpr DWORD DEVICE_STATE_NOTPRESENT = 0x4;
constexpr DWORD DEVICE_STATE_UNPLUGGED = 0x8;

constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD STGM_READ = 0x0;

// Has the same bits as WAIT_FAILED, but this one is a timeout passed to a wait, while WAIT_FAILED
// is a result that comes back from one.
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

using REFIID = const GUID&;
using REFCLSID = const GUID&;

}  // namespace win
