/*
 * Lets a caller list the adapters and read their descriptions. CreateDXGIFactory1 makes the
 * factory, EnumAdapters1 hands out Adapter objects that hold just an index, and GetDesc1 resolves
 * that index against the configuration of the moment.
 */
#include "platform/gpu/detail/DxgiObjects.h"

#include <algorithm>
#include <string>

namespace platform::gpu {

using namespace win;

HRESULT Adapter::GetDesc1(DXGI_ADAPTER_DESC1* desc)
{
    if (!desc)
        return E_INVALIDARG;
    if (enterCall("GetDesc1", "adapter " + std::to_string(index_)).fail)
        return E_FAIL;
    const std::vector<seam::GpuAdapter> adapters = currentAdapters();
    // The list may have become shorter since this adapter was enumerated.
    if (index_ >= adapters.size())
        return DXGI_ERROR_DEVICE_REMOVED;
    const seam::GpuAdapter& adapter = adapters[index_];
    *desc = {};
    // Cuts a long description so that the last element keeps its zero from the clearing above: an
    // array of 128 takes at most 127 characters.
    const std::size_t length = std::min<std::size_t>(adapter.description.size(), std::size(desc->Description) - 1);
    std::copy_n(adapter.description.begin(), length, desc->Description);
    desc->VendorId = adapter.vendorId;
    desc->DedicatedVideoMemory = static_cast<SIZE_T>(adapter.dedicatedVideoMemory);
    // The index plus one, so adapter 0 gets 1 and no adapter has an all-zero LUID.
    desc->AdapterLuid = {static_cast<DWORD>(index_ + 1), 0};
    desc->Flags = adapter.software ? DXGI_ADAPTER_FLAG_SOFTWARE : 0;
    return S_OK;
}

HRESULT AdapterFactory::GetParent(REFIID, void**)
{
    return E_NOINTERFACE;
}

HRESULT AdapterFactory::EnumAdapters1(UINT adapter, IDXGIAdapter1** result)
{
    if (!result)
        return E_INVALIDARG;
    *result = nullptr;
    if (enterCall("EnumAdapters1", std::to_string(adapter)).fail)
        return E_FAIL;
    // Callers count upwards until they get this code, so it marks the end of the list rather than
    // a fault.
    if (adapter >= currentAdapters().size())
        return DXGI_ERROR_NOT_FOUND;
    *result = new Adapter(adapter);
    return S_OK;
}

}  // namespace platform::gpu

namespace win {
inline namespace gpu {

HRESULT CreateDXGIFactory1(REFIID riid, void** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (platform::gpu::enterCall("CreateDXGIFactory1").fail)
        return E_FAIL;
    auto* made = new platform::gpu::AdapterFactory;
    // Adds the caller's reference on success; the Release below then drops the creating one, or
    // frees the factory if the interface was refused.
    const HRESULT hr = made->QueryInterface(riid, factory);
    made->Release();
    return hr;
}

}  // namespace gpu
}  // namespace win
