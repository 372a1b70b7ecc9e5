/*
 * Answers the COM calls out of plain process state and the current backing. A program first enters
 * an apartment on its thread, then asks CoCreateInstance for the device enumerator, which the
 * backing builds and through which endpoints are reached. The backing can also make start-up or
 * class creation fail on request. Strings handed out as task memory come from malloc, and
 * PropVariantClear gives them back the same way.
 */
#include "platform/audio/Com.h"

#include "platform/audio/CoreAudio.h"
#include "platform/audio/detail/Backing.h"

#include <cstdlib>

namespace win {

namespace {
thread_local int apartmentUsers = 0;
}

// {BCDE0395-E52F-467C-8E3D-C4579291692E}
const GUID CLSID_MMDeviceEnumerator = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
// {A95664D2-9614-4F35-A746-DE8DB63617E6}
const GUID IID_IMMDeviceEnumerator = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
// {1CB9AD4C-DBFA-4C32-B178-C2F568A703B2}
const GUID IID_IAudioClient = {
    0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
// {F294ACFC-3146-4483-A7BF-ADDCA7C260E2}
const GUID IID_IAudioRenderClient = {
    0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
const PROPERTYKEY PKEY_Device_FriendlyName = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

HRESULT CoInitializeEx(void*, DWORD)
{
    // Fails before the count moves, so a failed call needs no matching CoUninitialize.
    if (detail::currentBacking()->failCoInitialize())
        return E_OUTOFMEMORY;
    // The thread's first call takes the count from 0 to 1 and gives S_OK, a nested one from 1 to 2
    // gives S_FALSE. Both are successes to be paired.
    return apartmentUsers++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (apartmentUsers > 0)
        --apartmentUsers;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown*, DWORD, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_MMDeviceEnumerator))
        return REGDB_E_CLASSNOTREG;
    if (!(iid == IID_IMMDeviceEnumerator))
        return E_NOINTERFACE;
    // Holding this reference keeps one backing alive and the same across both calls below.
    std::shared_ptr<detail::Backing> backing = detail::currentBacking();
    if (backing->failClassRegistration())
        return REGDB_E_CLASSNOTREG;
    IMMDeviceEnumerator* enumerator = nullptr;
    HRESULT hr = backing->createEnumerator(&enumerator);
    *object = enumerator;
    return hr;
}

void* CoTaskMemAlloc(std::size_t bytes)
{
    // malloc(0) may return null, which a caller would take for exhausted memory.
    return std::malloc(bytes ? bytes : 1);
}

void CoTaskMemFree(void* block)
{
    std::free(block);
}

void PropVariantInit(PROPVARIANT* value)
{
    value->vt = VT_EMPTY;
    value->pwszVal = nullptr;
}

HRESULT PropVariantClear(PROPVARIANT* value)
{
    if (!value)
        return S_OK;
    if (value->vt == VT_LPWSTR)
        CoTaskMemFree(value->pwszVal);
    // Emptying the value makes a second clear harmless, as the freed pointer is gone.
    PropVariantInit(value);
    return S_OK;
}

}  // namespace win
