#include "platform/audio/detail/VirtualWorld.h"

#include "platform/audio/detail/WideText.h"
#include "platform/text/Unicode.h"

#include <cctype>

#include <fstream>

namespace win::detail {

namespace {

class VirtualPropertyStore : public IPropertyStore {
public:
    explicit VirtualPropertyStore(std::optional<std::string> name) : name_(std::move(name)) {}
    HRESULT GetValue(const PROPERTYKEY& key, PROPVARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        PropVariantInit(value);
        if (key.pid == PKEY_Device_FriendlyName.pid && key.fmtid == PKEY_Device_FriendlyName.fmtid &&
            name_) {
            value->vt = VT_LPWSTR;
            value->pwszVal = taskMemoryStringFromUtf8(*name_);
        }
        return S_OK;
    }

private:
    std::optional<std::string> name_;
};

class VirtualDevice : public IMMDevice {
public:
    VirtualDevice(std::shared_ptr<VirtualWorld> world, virtualaudio::Endpoint endpoint)
        : world_(std::move(world)), endpoint_(std::move(endpoint))
    {
    }
    HRESULT Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        world_->hangPoint(virtualaudio::Call::Activate);
        if (!(iid == IID_IAudioClient))
            return E_NOINTERFACE;
        if (world_->failActivate())
            return REGDB_E_CLASSNOTREG;
        if (endpoint_.state != DEVICE_STATE_ACTIVE)
            return AUDCLNT_E_DEVICE_INVALIDATED;
        *object = makeVirtualClient(world_, endpoint_);
        return S_OK;
    }
    HRESULT OpenPropertyStore(DWORD, IPropertyStore** store) override
    {
        if (!store)
            return E_POINTER;
        *store = new VirtualPropertyStore(endpoint_.name);
        return S_OK;
    }
    HRESULT GetId(LPWSTR* id) override
    {
        if (!id)
            return E_POINTER;
        *id = taskMemoryStringFromUtf8(endpoint_.id);
        return *id ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetState(DWORD* state) override
    {
        if (!state)
            return E_POINTER;
        *state = endpoint_.state;
        return S_OK;
    }

private:
    std::shared_ptr<VirtualWorld> world_;
    virtualaudio::Endpoint endpoint_;
};

class VirtualCollection : public IMMDeviceCollection {
public:
    VirtualCollection(std::shared_ptr<VirtualWorld> world, std::vector<virtualaudio::Endpoint> endpoints)
        : world_(std::move(world)), endpoints_(std::move(endpoints))
    {
    }
    HRESULT GetCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<UINT>(endpoints_.size());
        return S_OK;
    }
    HRESULT Item(UINT index, IMMDevice** device) override
    {
        if (!device)
            return E_POINTER;
        *device = nullptr;
        if (index >= endpoints_.size())
            return E_INVALIDARG;
        *device = new VirtualDevice(world_, endpoints_[index]);
        return S_OK;
    }

private:
    std::shared_ptr<VirtualWorld> world_;
    std::vector<virtualaudio::Endpoint> endpoints_;
};

class VirtualEnumerator : public IMMDeviceEnumerator {
public:
    explicit VirtualEnumerator(std::shared_ptr<VirtualWorld> world) : world_(std::move(world)) {}
    HRESULT EnumAudioEndpoints(EDataFlow flow, DWORD stateMask, IMMDeviceCollection** devices) override
    {
        if (!devices)
            return E_POINTER;
        *devices = nullptr;
        if (flow != eRender && flow != eAll)
            return E_INVALIDARG;
        std::vector<virtualaudio::Endpoint> matching;
        for (const virtualaudio::Endpoint& endpoint : world_->configuration().endpoints)
            if (endpoint.state & stateMask)
                matching.push_back(endpoint);
        *devices = new VirtualCollection(world_, std::move(matching));
        return S_OK;
    }
    HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice** device) override
    {
        if (!device)
            return E_POINTER;
        *device = nullptr;
        world_->hangPoint(virtualaudio::Call::GetDefaultAudioEndpoint);
        const auto& config = world_->configuration();
        if (flow != eRender || config.defaultEndpoint < 0 ||
            config.defaultEndpoint >= static_cast<int>(config.endpoints.size()))
            return E_NOTFOUND;
        *device = new VirtualDevice(world_, config.endpoints[static_cast<std::size_t>(config.defaultEndpoint)]);
        return S_OK;
    }
    HRESULT GetDevice(LPCWSTR id, IMMDevice** device) override
    {
        if (!device || !id)
            return E_POINTER;
        *device = nullptr;
        world_->hangPoint(virtualaudio::Call::GetDevice);
        std::string wanted = platform::utf16ToUtf8(id);
        for (const virtualaudio::Endpoint& endpoint : world_->configuration().endpoints)
            if (endpoint.id == wanted) {
                *device = new VirtualDevice(world_, endpoint);
                return S_OK;
            }
        return E_NOTFOUND;
    }

private:
    std::shared_ptr<VirtualWorld> world_;
};

std::string fileSafe(const std::string& id)
{
    std::string safe;
    for (char c : id)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return safe;
}

}  // namespace

VirtualWorld::VirtualWorld(virtualaudio::Configuration configuration)
    : configuration_(std::move(configuration)),
      coInitializeFailures_(configuration_.coInitializeFailures),
      classNotRegistered_(configuration_.classNotRegistered),
      activateClassNotRegistered_(configuration_.activateClassNotRegistered),
      createEventFailures_(configuration_.createEventFailures),
      getServiceFailures_(configuration_.getServiceFailures),
      startFailures_(configuration_.startFailures),
      pendingHangs_(configuration_.hangs)
{
}

HRESULT VirtualWorld::createEnumerator(IMMDeviceEnumerator** enumerator)
{
    hangPoint(virtualaudio::Call::CoCreateInstance);
    *enumerator = new VirtualEnumerator(shared_from_this());
    return S_OK;
}

bool VirtualWorld::takeFailure(std::atomic<int>& counter)
{
    int left = counter.load();
    while (left > 0)
        if (counter.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}

void VirtualWorld::hangPoint(virtualaudio::Call call)
{
    std::unique_lock lock(mutex_);
    if (latchOpen_ || pendingHangs_.erase(call) == 0)
        return;
    ++hung_;
    latchOpened_.wait(lock, [this] { return latchOpen_; });
    --hung_;
}

void VirtualWorld::releaseHangs()
{
    {
        std::lock_guard lock(mutex_);
        latchOpen_ = true;
    }
    latchOpened_.notify_all();
}

int VirtualWorld::hungCalls()
{
    std::lock_guard lock(mutex_);
    return hung_;
}

void VirtualWorld::step(int periods)
{
    steps_.fetch_add(static_cast<std::uint64_t>(periods > 0 ? periods : 0), std::memory_order_acq_rel);
}

virtualaudio::Capture VirtualWorld::newCapture(const std::string& endpointId)
{
    std::lock_guard lock(mutex_);
    virtualaudio::Capture capture;
    capture.endpointId = endpointId;
    std::string stem = std::to_string(captures_.size() + 1) + "-" + fileSafe(endpointId);
    capture.data = configuration_.captureDir / (stem + ".pcm");
    capture.sidecar = configuration_.captureDir / (stem + ".txt");
    std::ofstream(capture.data, std::ios::binary | std::ios::trunc);
    std::ofstream(capture.sidecar, std::ios::trunc);
    captures_.push_back(capture);
    return capture;
}

std::vector<virtualaudio::Capture> VirtualWorld::captures()
{
    std::lock_guard lock(mutex_);
    return captures_;
}

}  // namespace win::detail
