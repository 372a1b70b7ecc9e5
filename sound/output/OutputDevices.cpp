/*
 * Lists the endpoints in two steps: listOutputDevices starts COM on the calling thread and creates
 * the enumerator, then listWith walks the active render endpoints and puts the default in front. A
 * failing call costs an entry or leaves the list empty.
 */
#include "sound/output/OutputDevices.h"

#include "platform/audio/CoreAudio.h"
#include "sound/output/detail/ComPtr.h"
#include "sound/output/detail/EndpointText.h"

namespace Corvelane {

using namespace win;

namespace {

std::vector<OutputDevice> listWith(IMMDeviceEnumerator* enumerator)
{
    std::vector<OutputDevice> list;
    std::string defaultId;
    detail::ComPtr<IMMDevice> defaultDevice;
    if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, defaultDevice.put())) && defaultDevice)
        defaultId = detail::endpointId(defaultDevice.get());
    detail::ComPtr<IMMDeviceCollection> devices;
    if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, devices.put())) || !devices)
        return list;
    UINT count = 0;
    if (FAILED(devices->GetCount(&count)))
        return list;
    for (UINT i = 0; i < count; ++i) {
        detail::ComPtr<IMMDevice> device;
        if (FAILED(devices->Item(i, device.put())) || !device)
            continue;
        OutputDevice entry;
        entry.id = detail::endpointId(device.get());
        if (entry.id.empty())
            continue;
        entry.name = detail::endpointFriendlyName(device.get()).value_or("");
        // Without a default endpoint defaultId is empty; entries with an empty id were skipped
        // above, so none is marked by mistake.
        entry.isDefault = entry.id == defaultId;
        if (entry.isDefault)
            list.insert(list.begin(), std::move(entry));
        else
            list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

std::vector<OutputDevice> listOutputDevices()
{
    const bool comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    std::vector<OutputDevice> list;
    {
        // The inner scope releases the enumerator before CoUninitialize, as no interface may
        // outlive COM on its thread.
        detail::ComPtr<IMMDeviceEnumerator> enumerator;
        if (SUCCEEDED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                       enumerator.putVoid())) &&
            enumerator)
            list = listWith(enumerator.get());
    }
    // Balances a successful CoInitializeEx only; a thread already in another apartment keeps its
    // COM.
    if (comStarted)
        CoUninitialize();
    return list;
}

}  // namespace Corvelane
