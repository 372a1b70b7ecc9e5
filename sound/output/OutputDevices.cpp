#include "sound/output/OutputDevices.h"

#include "platform/audio/CoreAudio.h"
#include "platform/text/Unicode.h"
#include "sound/output/detail/ComPtr.h"

namespace Corvelane {

using namespace win;

namespace {

std::string idOf(IMMDevice* device)
{
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id)) || !id)
        return {};
    std::string text = platform::utf16ToUtf8(id);
    CoTaskMemFree(id);
    return text;
}

std::string nameOf(IMMDevice* device)
{
    detail::ComPtr<IPropertyStore> store;
    if (FAILED(device->OpenPropertyStore(STGM_READ, store.put())) || !store)
        return {};
    PROPVARIANT value;
    PropVariantInit(&value);
    std::string name;
    if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
        name = platform::utf16ToUtf8(value.pwszVal);
    PropVariantClear(&value);
    return name;
}

std::vector<OutputDevice> listWith(IMMDeviceEnumerator* enumerator)
{
    std::vector<OutputDevice> list;
    std::string defaultId;
    detail::ComPtr<IMMDevice> defaultDevice;
    if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, defaultDevice.put())) && defaultDevice)
        defaultId = idOf(defaultDevice.get());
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
        entry.id = idOf(device.get());
        if (entry.id.empty())
            continue;
        entry.name = nameOf(device.get());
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
        detail::ComPtr<IMMDeviceEnumerator> enumerator;
        if (SUCCEEDED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                       enumerator.putVoid())) &&
            enumerator)
            list = listWith(enumerator.get());
    }
    if (comStarted)
        CoUninitialize();
    return list;
}

}  // namespace Corvelane
