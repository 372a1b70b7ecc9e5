// The enumerator, device collections, devices and property stores of an endpoint list.
#include "platform/audio/detail/Backing.h"
#include "platform/audio/detail/WideText.h"
#include "platform/text/Unicode.h"

namespace win::detail {

namespace {

using virtualaudio::Call;

// Answers property queries from a copied name, so the store does not depend on the device that
// opened it.
class EndpointPropertyStore : public IPropertyStore {
public:
    explicit EndpointPropertyStore(std::optional<std::string> name) : name_(std::move(name)) {}
    HRESULT GetValue(const PROPERTYKEY& key, PROPVARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        PropVariantInit(value);
        // Any other key, or an endpoint without a name, still returns S_OK with the value left
        // empty, so callers must look at vt and not only at the result.
        if (key.pid == PKEY_Device_FriendlyName.pid && key.fmtid == PKEY_Device_FriendlyName.fmtid && name_) {
            value->vt = VT_LPWSTR;
            // The string is task memory that now belongs to the caller's PROPVARIANT;
            // PropVariantClear frees it.
            value->pwszVal = taskMemoryStringFromUtf8(*name_);
        }
        return S_OK;
    }

private:
    std::optional<std::string> name_;
};

class EndpointDevice : public IMMDevice {
public:
    // The index must be valid for endpoints(). The entry is read through backing_ because the
    // parameter has already been moved from, which relies on backing_ being declared before
    // entry_.
    EndpointDevice(std::shared_ptr<EndpointBacking> backing, std::size_t index)
        : backing_(std::move(backing)), index_(index), entry_(backing_->endpoints()[index])
    {
    }
    HRESULT Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        backing_->hangPoint(Call::Activate);
        if (!(iid == IID_IAudioClient))
            return E_NOINTERFACE;
        if (backing_->failActivate())
            return REGDB_E_CLASSNOTREG;
        // Inactive endpoints can be listed and opened as devices, but they give no audio client.
        if (entry_.state != DEVICE_STATE_ACTIVE)
            return AUDCLNT_E_DEVICE_INVALIDATED;
        *object = backing_->makeClient(index_);
        // A null client from the backing is reported as lack of memory.
        return *object ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT OpenPropertyStore(DWORD, IPropertyStore** store) override
    {
        if (!store)
            return E_POINTER;
        *store = new EndpointPropertyStore(entry_.name);
        return S_OK;
    }
    HRESULT GetId(LPWSTR* id) override
    {
        if (!id)
            return E_POINTER;
        *id = taskMemoryStringFromUtf8(entry_.id);
        return *id ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetState(DWORD* state) override
    {
        if (!state)
            return E_POINTER;
        *state = entry_.state;
        return S_OK;
    }

private:
    std::shared_ptr<EndpointBacking> backing_;
    std::size_t index_;
    // A copy taken at construction, so id, name and state stay the same for this device object.
    EndpointEntry entry_;
};

// Keeps positions in the backing's list rather than entries. With states active, disabled, active
// and a mask for active, indices_ is 0, 2 and Item(1) yields endpoint 2.
class EndpointCollection : public IMMDeviceCollection {
public:
    EndpointCollection(std::shared_ptr<EndpointBacking> backing, std::vector<std::size_t> indices)
        : backing_(std::move(backing)), indices_(std::move(indices))
    {
    }
    HRESULT GetCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<UINT>(indices_.size());
        return S_OK;
    }
    HRESULT Item(UINT index, IMMDevice** device) override
    {
        if (!device)
            return E_POINTER;
        *device = nullptr;
        if (index >= indices_.size())
            return E_INVALIDARG;
        *device = new EndpointDevice(backing_, indices_[index]);
        return S_OK;
    }

private:
    std::shared_ptr<EndpointBacking> backing_;
    std::vector<std::size_t> indices_;
};

class EndpointEnumerator : public IMMDeviceEnumerator {
public:
    explicit EndpointEnumerator(std::shared_ptr<EndpointBacking> backing) : backing_(std::move(backing)) {}
    HRESULT EnumAudioEndpoints(EDataFlow flow, DWORD stateMask, IMMDeviceCollection** devices) override
    {
        if (!devices)
            return E_POINTER;
        *devices = nullptr;
        // Capture alone is refused; eAll is accepted and lists the same render endpoints as
        // eRender.
        if (flow != eRender && flow != eAll)
            return E_INVALIDARG;
        std::vector<std::size_t> matching;
        const auto& entries = backing_->endpoints();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].state & stateMask)
                matching.push_back(i);
        *devices = new EndpointCollection(backing_, std::move(matching));
        return S_OK;
    }
    HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice** device) override
    {
        if (!device)
            return E_POINTER;
        *device = nullptr;
        backing_->hangPoint(Call::GetDefaultAudioEndpoint);
        int index = backing_->defaultEndpoint();
        // Unlike enumeration, eAll finds nothing here. The range check covers both -1 for no
        // default and an index past the end of the list. The role is ignored, so each role gets
        // the same endpoint.
        if (flow != eRender || index < 0 || index >= static_cast<int>(backing_->endpoints().size()))
            return E_NOTFOUND;
        *device = new EndpointDevice(backing_, static_cast<std::size_t>(index));
        return S_OK;
    }
    HRESULT GetDevice(LPCWSTR id, IMMDevice** device) override
    {
        if (!device || !id)
            return E_POINTER;
        *device = nullptr;
        backing_->hangPoint(Call::GetDevice);
        // Ids are stored as UTF-8, so the wanted one is converted once and then compared byte for
        // byte, with case significant.
        const std::string wanted = platform::utf16ToUtf8(id);
        const auto& entries = backing_->endpoints();
        // The first match wins if two entries share an id. State is not looked at, so a disabled
        // or unplugged endpoint is found too.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].id == wanted) {
                *device = new EndpointDevice(backing_, i);
                return S_OK;
            }
        return E_NOTFOUND;
    }

private:
    std::shared_ptr<EndpointBacking> backing_;
};

}  // namespace

// The backing must already be owned by a shared_ptr, or shared_from_this throws. The enumerator
// passes that ownership on to its collections and devices, so each of them keeps the backing alive
// by itself.
HRESULT EndpointBacking::createEnumerator(IMMDeviceEnumerator** enumerator)
{
    *enumerator = new EndpointEnumerator(shared_from_this());
    return S_OK;
}

}  // namespace win::detail
