// The COM stand-in: apartment start-up per thread, reference-counted objects, task memory and
// property values. Objects may be released from any thread; CoInitializeEx and CoUninitialize
// pair up per thread as on Windows.
#pragma once

#include "platform/audio/WinTypes.h"

#include <atomic>
#include <cstddef>

namespace win {

// The base of every interface here: the last Release deletes the object.
class IUnknown {
public:
    virtual ~IUnknown() = default;
    UINT AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    UINT Release()
    {
        UINT left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<UINT> refs_{1};
};

HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();

// Creates the one class the program asks for, the device enumerator.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* block);

enum VARENUM : WORD { VT_EMPTY = 0, VT_LPWSTR = 31 };

struct PROPERTYKEY {
    GUID fmtid;
    DWORD pid;
};

struct PROPVARIANT {
    WORD vt;
    LPWSTR pwszVal;  // owned task memory when vt is VT_LPWSTR
};

void PropVariantInit(PROPVARIANT* value);
HRESULT PropVariantClear(PROPVARIANT* value);

}  // namespace win
