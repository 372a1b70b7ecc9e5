// The reference counting and QueryInterface shared by every object of the layer. INTERFACES are
// the most derived interface first, then each base that QueryInterface answers for. GUI thread.
#pragma once

#include "platform/gpu/D3D11.h"
#include "platform/gpu/D3DCompiler.h"
#include "platform/gpu/Dxgi.h"
#include "platform/gpu/WinCom.h"
#include "platform/gpu/detail/Seam.h"

namespace platform::gpu {

// Folds over the list with ||, so the first match stores its name through the comma expression and
// stops the search. An id outside the list yields "unknown".
template <typename... Interfaces>
constexpr const char* nameAmong(win::REFIID riid)
{
    const char* name = nullptr;
    const bool found = ((riid == Interfaces::iid ? (name = Interfaces::name, true) : false) || ...);
    return found ? name : "unknown";
}

// The name of any interface of the layer, for the call log.
constexpr const char* interfaceName(win::REFIID riid)
{
    using namespace win;
    // Serves the log only: an interface left out here is logged as "unknown", yet QueryInterface
    // still answers for it.
    return nameAmong<IUnknown, IDXGIObject, IDXGIOutput, IDXGIOutput6, IDXGIAdapter, IDXGIAdapter1, IDXGIDevice,
                     IDXGISwapChain, IDXGISwapChain1, IDXGISwapChain3, IDXGISwapChain4, IDXGIFactory1, IDXGIFactory2,
                     ID3D11DeviceChild, ID3D11Resource, ID3D11Texture2D, ID3D11Buffer, ID3D11View,
                     ID3D11ShaderResourceView, ID3D11RenderTargetView, ID3D11VertexShader,
                     ID3D11PixelShader, ID3D11BlendState, ID3D11SamplerState, ID3D11DeviceContext,
                     ID3D11Device, ID3D10Blob>(riid);
}

// Objects are born with one reference, which belongs to whoever called new. Copying is deleted
// because the count belongs to a single address.
template <typename Interface, typename... Bases>
class ComObject : public Interface {
public:
    ComObject() { objectMade(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    win::HRESULT QueryInterface(win::REFIID riid, void** object) override
    {
        if (!object)
            return win::E_POINTER;
        *object = nullptr;
        void* found = nullptr;
        find<Interface, Bases...>(riid, found);
        // The lookup is already done, but a failure asked for by enterCall wins over it: *object
        // stays null and no reference is taken.
        if (enterCall("QueryInterface", interfaceName(riid)).fail)
            return win::E_NOINTERFACE;
        // No AddRef follows on this path, so an override of queryOther must hand out a reference
        // of its own.
        if (!found)
            return queryOther(riid, object);
        *object = found;
        AddRef();
        return win::S_OK;
    }

    win::UINT AddRef() override { return ++refs_; }

    win::UINT Release() override
    {
        // The count is copied to a local because refs_ no longer exists after delete this.
        const win::UINT left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    win::UINT references() const { return refs_; }

protected:
    ~ComObject() override { objectGone(); }

    // Interfaces answered by another object (a device's DXGI side).
    virtual win::HRESULT queryOther(win::REFIID, void**) { return win::E_NOINTERFACE; }

private:
    template <typename First, typename... Rest>
    void find(win::REFIID riid, void*& found)
    {
        if (riid == First::iid) {
            // The cast must happen before the pointer becomes void*, since the caller reads it
            // back as a First*.
            found = static_cast<First*>(this);
            return;
        }
        if constexpr (sizeof...(Rest) > 0)
            find<Rest...>(riid, found);
    }

    win::UINT refs_ = 1;
};

}  // namespace platform::gpu
