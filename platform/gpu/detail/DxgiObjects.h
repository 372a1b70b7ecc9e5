// DXGI's objects over the display configuration: the device's DXGI side, adapters, outputs, the
// factory and swap chains for windows. GUI thread.
//   DxgiObjects.cpp              DxgiDevice, Adapter's parent and outputs, Output, Factory and
//                                SwapChain
//   DxgiObjects_AdapterList.cpp  the adapter list: AdapterFactory, Adapter::GetDesc1 and
//                                CreateDXGIFactory1
#pragma once

#include "platform/gpu/Dxgi.h"
#include "platform/gpu/detail/ComObject.h"
#include "platform/gpu/detail/Device.h"
#include "platform/gpu/detail/Displays.h"
#include "platform/gpu/detail/XDisplay.h"

#include <memory>

namespace platform::gpu {

// The device seen through DXGI. It holds a reference to the Device, which therefore lives at least
// as long as this object.
class DxgiDevice final : public ComObject<win::IDXGIDevice, win::IDXGIObject, win::IUnknown> {
public:
    explicit DxgiDevice(Device* device) : device_(device) {}
    win::HRESULT GetParent(win::REFIID riid, void** parent) override;
    win::HRESULT GetAdapter(win::IDXGIAdapter** adapter) override;

private:
    win::ComPtr<Device> device_;
};

// Holds an index and no data: GetDesc1 and EnumOutputs look the adapter up again at each call, so
// an existing object follows configuration changes and may find its entry gone.
class Adapter final : public ComObject<win::IDXGIAdapter1, win::IDXGIAdapter, win::IDXGIObject, win::IUnknown> {
public:
    explicit Adapter(std::size_t index) : index_(index) {}
    win::HRESULT GetParent(win::REFIID riid, void** parent) override;
    win::HRESULT EnumOutputs(win::UINT output, win::IDXGIOutput** result) override;
    win::HRESULT GetDesc1(win::DXGI_ADAPTER_DESC1* desc) override;

private:
    std::size_t index_;
};

// Unlike Adapter, it carries a copy of its display taken at enumeration. Its descriptions stay the
// same when the configuration changes; a caller has to enumerate again to see the new state.
class Output final : public ComObject<win::IDXGIOutput6, win::IDXGIOutput, win::IDXGIObject, win::IUnknown> {
public:
    Output(win::IDXGIAdapter* adapter, const Display& display, win::UINT index)
        : adapter_(adapter), display_(display), index_(index) {}
    win::HRESULT GetParent(win::REFIID riid, void** parent) override;
    win::HRESULT GetDesc(win::DXGI_OUTPUT_DESC* desc) override;
    win::HRESULT GetDesc1(win::DXGI_OUTPUT_DESC1* desc) override;

private:
    // The reference keeps the parent alive even after the caller has released the adapter.
    win::ComPtr<win::IDXGIAdapter> adapter_;
    Display display_;
    // Position within its adapter, from which the device name is formed. The monitor handle, by
    // contrast, counts across adapters.
    win::UINT index_;
};

// Has no state, so it makes no difference which Factory object a caller reaches through an adapter
// or a swap chain.
class Factory final : public ComObject<win::IDXGIFactory2, win::IDXGIObject, win::IUnknown> {
public:
    win::HRESULT GetParent(win::REFIID riid, void** parent) override;
    win::HRESULT CreateSwapChainForHwnd(win::IUnknown* device, win::HWND window, const win::DXGI_SWAP_CHAIN_DESC1* desc,
                                        const win::DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                        win::IDXGIOutput* restrictToOutput, win::IDXGISwapChain1** swapChain) override;
};

// The factory that lists adapters (CreateDXGIFactory1).
class AdapterFactory final : public ComObject<win::IDXGIFactory1, win::IDXGIObject, win::IUnknown> {
public:
    win::HRESULT GetParent(win::REFIID riid, void** parent) override;
    win::HRESULT EnumAdapters1(win::UINT adapter, win::IDXGIAdapter1** result) override;
};

// A window's swap chain with a single real back buffer, whatever BufferCount says. The constructor
// and destructor are private: a chain begins in make, which also registers it for its window, and
// ends when its last reference is released, which unregisters it.
class SwapChain final
    : public ComObject<win::IDXGISwapChain4, win::IDXGISwapChain3, win::IDXGISwapChain1, win::IDXGISwapChain,
                       win::IDXGIObject, win::IUnknown>,
      public SwapChainView {
public:
    // Null (with RESULT set) when the back buffer cannot be made.
    static SwapChain* make(Device* device, win::HWND window, const win::DXGI_SWAP_CHAIN_DESC1& desc,
                           win::HRESULT& result);

    win::HRESULT GetParent(win::REFIID riid, void** parent) override;
    win::HRESULT Present(win::UINT syncInterval, win::UINT flags) override;
    win::HRESULT GetBuffer(win::UINT buffer, win::REFIID riid, void** surface) override;
    win::HRESULT ResizeBuffers(win::UINT bufferCount, win::UINT width, win::UINT height, win::DXGI_FORMAT newFormat,
                               win::UINT swapChainFlags) override;
    win::HRESULT GetDesc1(win::DXGI_SWAP_CHAIN_DESC1* desc) override;
    win::HRESULT CheckColorSpaceSupport(win::DXGI_COLOR_SPACE_TYPE colorSpace, win::UINT* support) override;
    win::HRESULT SetColorSpace1(win::DXGI_COLOR_SPACE_TYPE colorSpace) override;
    win::HRESULT SetHDRMetaData(win::DXGI_HDR_METADATA_TYPE type, win::UINT size, void* metaData) override;

    // Returns copies, so the result stays as it is while the chain goes on presenting.
    seam::SwapChainRecord record() const override;
    std::optional<seam::BackBuffer> readBack() const override;

private:
    SwapChain(Device* device, win::HWND window, const win::DXGI_SWAP_CHAIN_DESC1& desc);
    ~SwapChain() override;
    win::HRESULT makeBackBuffer();
    bool supports(win::DXGI_COLOR_SPACE_TYPE colorSpace) const;

    // Declared before backBuffer_ and so destroyed after it: the texture goes while the device
    // that made it is still held.
    win::ComPtr<Device> device_;
    // Null only in a chain refused because its window already had one; the destructor then leaves
    // the registration alone.
    win::HWND window_;
    // Width and Height hold real sizes, never the zeros a caller may pass, as make and
    // ResizeBuffers fill those in from the window. GetDesc1 reports these resolved values.
    win::DXGI_SWAP_CHAIN_DESC1 desc_;
    // The chain's own single reference, which ResizeBuffers allows for when it looks for others.
    win::ComPtr<Texture2D> backBuffer_;
    win::DXGI_COLOR_SPACE_TYPE colorSpace_ = win::DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
    // The raw bytes of the last accepted HDR10 structure, empty when none is set.
    std::vector<std::uint8_t> hdrMetadata_;
    long presents_ = 0;
    std::unique_ptr<XWindowTarget> xTarget_;
};

}  // namespace platform::gpu
