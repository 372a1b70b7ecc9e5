/*
 * Implements the walk from a device through its adapter and factory to a swap chain, and the swap
 * chain itself. Nearly every entry point first passes through enterCall, which can order the call
 * to fail. A swap chain registers itself for its window, owns one back buffer texture made by the
 * device, and at Present reads that texture back into an X window. Resizing replaces the texture,
 * so callers must first give up their references to it.
 */
#include "platform/gpu/detail/DxgiObjects.h"

#include "platform/gpu/detail/Formats.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace platform::gpu {

using namespace win;

namespace {

// Takes over the reference OBJECT was created with. On success QueryInterface has added the
// caller's reference and Release drops the first; on failure Release drops the only one, which
// frees the object.
template <typename T>
HRESULT handOut(T* object, REFIID riid, void** result)
{
    const HRESULT hr = object->QueryInterface(riid, result);
    object->Release();
    return hr;
}

std::string sizeText(UINT width, UINT height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

bool isFlipModel(DXGI_SWAP_EFFECT effect)
{
    return effect == DXGI_SWAP_EFFECT_FLIP_DISCARD || effect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
}

// Copies no terminator, so NAME must already be zeroed. The modulo keeps the number to one digit:
// index 0 gives DISPLAY1, index 8 gives DISPLAY9 and index 9 gives DISPLAY1 again.
void fillDeviceName(WCHAR (&name)[32], UINT index)
{
    const std::u16string text = u"\\\\.\\DISPLAY" + std::u16string(1, static_cast<char16_t>(u'1' + index % 9));
    std::memcpy(name, text.data(), text.size() * sizeof(char16_t));
}

// Both conditions are needed: a 10-bit output left in an SDR colour space is not HDR.
bool isHdr(const seam::GpuOutput& output)
{
    return output.bitsPerColor >= 10 && output.colorSpace == DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
}

}  // namespace

HRESULT DxgiDevice::GetParent(REFIID riid, void** parent)
{
    // GetAdapter does the enterCall here, so the call is not entered twice. The cast holds because
    // riid has just been matched to IDXGIAdapter.
    if (riid == IDXGIAdapter::iid)
        return GetAdapter(reinterpret_cast<IDXGIAdapter**>(parent));
    return E_NOINTERFACE;
}

HRESULT DxgiDevice::GetAdapter(IDXGIAdapter** adapter)
{
    if (enterCall("GetAdapter").fail)
        return E_FAIL;
    *adapter = new Adapter(0);
    return S_OK;
}

HRESULT Adapter::GetParent(REFIID riid, void** parent)
{
    if (enterCall("GetParent", interfaceName(riid)).fail)
        return E_FAIL;
    // Only IDXGIFactory2 is offered. Each request makes a new Factory, which is harmless as a
    // Factory has no fields.
    if (riid != IDXGIFactory2::iid)
        return E_NOINTERFACE;
    return handOut(new Factory, riid, parent);
}

HRESULT Adapter::EnumOutputs(UINT output, IDXGIOutput** result)
{
    if (enterCall("EnumOutputs", std::to_string(output)).fail)
        return E_FAIL;
    *result = nullptr;
    // The displays are read anew, so index_ may lie past the end if the configuration has shrunk
    // since this adapter was made. DXGI_ERROR_NOT_FOUND is also what ends a caller's enumeration
    // loop.
    const auto displays = currentDisplays();
    if (index_ >= displays.size() || output >= displays[index_].size())
        return DXGI_ERROR_NOT_FOUND;
    *result = new Output(this, displays[index_][output], output);
    return S_OK;
}

HRESULT Output::GetParent(REFIID riid, void** parent)
{
    // The parent is the very adapter that enumerated this output, kept alive by adapter_.
    return adapter_->QueryInterface(riid, parent);
}

// The fields both output descriptions share.
template <typename Desc>
void describeOutput(Desc& desc, const Display& display, UINT index)
{
    // Clearing first also gives fillDeviceName the zeroes that terminate its text.
    desc = {};
    fillDeviceName(desc.DeviceName, index);
    desc.DesktopCoordinates = display.output.desktop;
    desc.AttachedToDesktop = TRUE;
    desc.Rotation = DXGI_MODE_ROTATION_IDENTITY;
    desc.Monitor = display.monitor;
}

HRESULT Output::GetDesc(DXGI_OUTPUT_DESC* desc)
{
    if (enterCall("GetDesc", std::to_string(index_)).fail)
        return E_FAIL;
    describeOutput(*desc, display_, index_);
    return S_OK;
}

HRESULT Output::GetDesc1(DXGI_OUTPUT_DESC1* desc)
{
    if (enterCall("GetDesc1", std::to_string(index_)).fail)
        return E_FAIL;
    describeOutput(*desc, display_, index_);
    desc->BitsPerColor = display_.output.bitsPerColor;
    desc->ColorSpace = display_.output.colorSpace;
    // Fixed figures rather than measured ones. An SDR output reports the same 270 for peak and
    // full frame, while an HDR one reports a higher peak than it can hold over the full frame.
    desc->MaxLuminance = isHdr(display_.output) ? 1000.0f : 270.0f;
    desc->MaxFullFrameLuminance = isHdr(display_.output) ? 600.0f : 270.0f;
    desc->MinLuminance = 0.1f;
    return S_OK;
}

HRESULT Factory::GetParent(REFIID, void**)
{
    return E_NOINTERFACE;
}

HRESULT Factory::CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                        const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                        IDXGIOutput* restrictToOutput, IDXGISwapChain1** swapChain)
{
    // Must come before enterCall, whose arguments already read the description.
    if (!desc || !swapChain)
        return E_INVALIDARG;
    const CallOutcome call = enterCall("CreateSwapChainForHwnd", formatName(desc->Format), [&] {
        return sizeText(desc->Width, desc->Height) + " buffers=" + std::to_string(desc->BufferCount) +
               " effect=" + std::to_string(desc->SwapEffect) + " scaling=" + std::to_string(desc->Scaling) +
               " alpha=" + std::to_string(desc->AlphaMode) + " flags=" + std::to_string(desc->Flags);
    });
    *swapChain = nullptr;
    if (call.fail)
        return E_FAIL;
    // Null for a null pointer as well as for an object that is not this layer's Device; the test
    // below refuses both.
    auto* owner = dynamic_cast<Device*>(device);
    const bool formatOk = desc->Format == DXGI_FORMAT_B8G8R8A8_UNORM || desc->Format == DXGI_FORMAT_R10G10B10A2_UNORM;
    // Flip-model chains need at least two buffers, the older effects only one. A count of 1
    // therefore passes with DISCARD and fails with FLIP_DISCARD.
    const bool countOk = isFlipModel(desc->SwapEffect) ? desc->BufferCount >= 2 && desc->BufferCount <= 16
                                                       : desc->BufferCount >= 1 && desc->BufferCount <= 16;
    // Fullscreen, output-restricted, stereo and multisampled chains are turned away here, so the
    // rest of SwapChain need not consider them.
    if (!owner || fullscreenDesc || restrictToOutput || !formatOk || !countOk || desc->Stereo ||
        desc->SampleDesc.Count != 1 || !(desc->BufferUsage & DXGI_USAGE_RENDER_TARGET_OUTPUT)) {
        noteMisuse("CreateSwapChainForHwnd: description refused");
        return DXGI_ERROR_INVALID_CALL;
    }
    // make dereferences the window's rectangle without testing it, so a window that cannot be
    // found has to be stopped here.
    if (!windowRect(window))
        return DXGI_ERROR_INVALID_CALL;
    HRESULT result = S_OK;
    SwapChain* made = SwapChain::make(owner, window, *desc, result);
    *swapChain = made;
    return result;
}

SwapChain::SwapChain(Device* device, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc)
    : device_(device), window_(window), desc_(desc)
{
}

// Registers the chain before making its back buffer, so a second chain for the window is refused
// before any texture is created. The X target comes last, once nothing else can fail. On failure
// the chain releases itself and RESULT tells why.
SwapChain* SwapChain::make(Device* device, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc, HRESULT& result)
{
    DXGI_SWAP_CHAIN_DESC1 sized = desc;
    const RECT rect = *windowRect(window);
    // Zero means the window's own size: left 100 and right 900 give 800. The floor of 1 keeps the
    // texture from having an empty side.
    if (sized.Width == 0)
        sized.Width = static_cast<UINT>(std::max<LONG>(1, rect.right - rect.left));
    if (sized.Height == 0)
        sized.Height = static_cast<UINT>(std::max<LONG>(1, rect.bottom - rect.top));
    auto* chain = new SwapChain(device, window, sized);
    if (!registerSwapChain(window, chain)) {
        // DXGI allows one swap chain per window.
        chain->window_ = nullptr;
        // With window_ cleared the destructor skips unregistering, which leaves the window to the
        // chain that already holds it.
        chain->Release();
        result = E_ACCESSDENIED;
        return nullptr;
    }
    result = chain->makeBackBuffer();
    if (FAILED(result)) {
        // Here window_ is still set, so the destructor run by this Release also frees the window
        // for another attempt.
        chain->Release();
        return nullptr;
    }
    if (!standInWindow(window))
        chain->xTarget_ = XWindowTarget::open(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)));
    return chain;
}

SwapChain::~SwapChain()
{
    if (window_)
        unregisterSwapChain(window_, this);
}

HRESULT SwapChain::makeBackBuffer()
{
    // Drops the old texture before the new one is made, so that both are not held at once during a
    // resize.
    backBuffer_ = nullptr;
    D3D11_TEXTURE2D_DESC texture{};
    texture.Width = desc_.Width;
    texture.Height = desc_.Height;
    texture.MipLevels = 1;
    texture.ArraySize = 1;
    texture.Format = desc_.Format;
    texture.SampleDesc = {1, 0};
    texture.BindFlags = D3D11_BIND_RENDER_TARGET;
    Texture2D* made = nullptr;
    const HRESULT hr = device_->makeTexture(texture, &made);
    // Attach takes over the reference makeTexture returned without adding another. An extra one
    // would make ResizeBuffers believe the caller still holds the buffer.
    backBuffer_.Attach(made);
    return hr;
}

HRESULT SwapChain::GetParent(REFIID riid, void** parent)
{
    if (riid == IDXGIFactory2::iid)
        return handOut(new Factory, riid, parent);
    return E_NOINTERFACE;
}

HRESULT SwapChain::Present(UINT syncInterval, UINT flags)
{
    // Fails with the device-removed code rather than E_FAIL, as this is where applications look
    // for a lost device.
    if (enterCall("Present", std::to_string(syncInterval), [&] { return std::to_string(flags); }).fail)
        return DXGI_ERROR_DEVICE_REMOVED;
    // Counted before the early return, so record() also counts presents that reach no screen.
    ++presents_;
    if (!xTarget_ || rasterOff())
        return S_OK;
    const int w = static_cast<int>(desc_.Width);
    const int h = static_cast<int>(desc_.Height);
    std::uint8_t* frame = xTarget_->frame(w, h);
    // A 10-bit back buffer is shown as 8-bit: X has no deeper visual here.
    device_->gl()->makeCurrent();
    // Four bytes a pixel with no row padding, which relies on the pack alignment of 1 set in
    // GlContext::create. A frame of 100 by 50 fills 20000 bytes.
    glGetTextureImage(backBuffer_->name(), 0, GL_BGRA, GL_UNSIGNED_BYTE, w * h * 4, frame);
    device_->gl()->check("Present");
    xTarget_->put();
    return S_OK;
}

HRESULT SwapChain::GetBuffer(UINT buffer, REFIID riid, void** surface)
{
    if (enterCall("GetBuffer", std::to_string(buffer)).fail)
        return E_FAIL;
    // Only buffer 0 can be reached, as with the discard and flip models.
    if (buffer != 0 || !backBuffer_)
        return DXGI_ERROR_INVALID_CALL;
    // Adds a reference for the caller, which must be released before ResizeBuffers.
    return backBuffer_->QueryInterface(riid, surface);
}

HRESULT SwapChain::ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT newFormat, UINT swapChainFlags)
{
    if (enterCall("ResizeBuffers", std::to_string(bufferCount), [&] {
            return sizeText(width, height) + " " + formatName(newFormat) + " " + std::to_string(swapChainFlags);
        }).fail)
        return E_FAIL;
    // The chain itself accounts for one reference; anything above that is a caller or a view still
    // using the texture about to be replaced.
    if (backBuffer_ && backBuffer_->references() > 1) {
        noteMisuse("ResizeBuffers while the back buffer is still referenced");
        return DXGI_ERROR_INVALID_CALL;
    }
    // Checked before desc_ is touched, so a refused call leaves the chain as it was.
    if (newFormat != DXGI_FORMAT_UNKNOWN && newFormat != DXGI_FORMAT_B8G8R8A8_UNORM &&
        newFormat != DXGI_FORMAT_R10G10B10A2_UNORM)
        return DXGI_ERROR_INVALID_CALL;
    // The window may have gone since the chain was made; a 1 by 1 rectangle then serves for sizes
    // left at zero.
    const RECT rect = windowRect(window_).value_or(RECT{0, 0, 1, 1});
    // Zero keeps the present count, just as DXGI_FORMAT_UNKNOWN keeps the format. A zero width or
    // height instead follows the window.
    if (bufferCount != 0)
        desc_.BufferCount = bufferCount;
    if (newFormat != DXGI_FORMAT_UNKNOWN)
        desc_.Format = newFormat;
    desc_.Width = width ? width : static_cast<UINT>(std::max<LONG>(1, rect.right - rect.left));
    desc_.Height = height ? height : static_cast<UINT>(std::max<LONG>(1, rect.bottom - rect.top));
    // The new texture does not take over the old one's contents, so the caller has to draw again.
    return makeBackBuffer();
}

HRESULT SwapChain::GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc)
{
    *desc = desc_;
    return S_OK;
}

// Ordinary gamma 2.2 is accepted for every chain. HDR10 needs both a 10-bit back buffer and an HDR
// display under or nearest to the window, looked up at each call, so the answer can change when
// the window moves.
bool SwapChain::supports(DXGI_COLOR_SPACE_TYPE colorSpace) const
{
    if (colorSpace == DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709)
        return true;
    if (colorSpace != DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020 || desc_.Format != DXGI_FORMAT_R10G10B10A2_UNORM)
        return false;
    const auto display = displayOfWindow(window_, MONITOR_DEFAULTTONEAREST);
    return display && isHdr(display->output);
}

HRESULT SwapChain::CheckColorSpaceSupport(DXGI_COLOR_SPACE_TYPE colorSpace, UINT* support)
{
    if (enterCall("CheckColorSpaceSupport", std::to_string(colorSpace)).fail)
        return E_FAIL;
    *support = supports(colorSpace) ? DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT : 0;
    return S_OK;
}

HRESULT SwapChain::SetColorSpace1(DXGI_COLOR_SPACE_TYPE colorSpace)
{
    if (enterCall("SetColorSpace1", std::to_string(colorSpace)).fail)
        return E_FAIL;
    // The same test CheckColorSpaceSupport uses, so the two cannot disagree for an unchanged
    // window and display. A refusal keeps the earlier colour space.
    if (!supports(colorSpace))
        return DXGI_ERROR_UNSUPPORTED;
    // Kept for record(); Present does no conversion by it.
    colorSpace_ = colorSpace;
    return S_OK;
}

HRESULT SwapChain::SetHDRMetaData(DXGI_HDR_METADATA_TYPE type, UINT size, void* metaData)
{
    if (enterCall("SetHDRMetaData", std::to_string(type), [&] { return std::to_string(size); }).fail)
        return E_FAIL;
    if (type == DXGI_HDR_METADATA_TYPE_NONE) {
        hdrMetadata_.clear();
        return S_OK;
    }
    // The size must match the structure exactly, since that many bytes are copied below.
    if (type != DXGI_HDR_METADATA_TYPE_HDR10 || size != sizeof(DXGI_HDR_METADATA_HDR10) || !metaData)
        return E_INVALIDARG;
    const auto* bytes = static_cast<const std::uint8_t*>(metaData);
    // A copy, so the caller may reuse its structure once the call returns.
    hdrMetadata_.assign(bytes, bytes + size);
    return S_OK;
}

seam::SwapChainRecord SwapChain::record() const
{
    return {desc_, colorSpace_, hdrMetadata_, presents_};
}

std::optional<seam::BackBuffer> SwapChain::readBack() const
{
    if (!backBuffer_)
        return std::nullopt;
    // The size and format can be taken from desc_ because makeBackBuffer built the texture from
    // those same fields.
    return seam::BackBuffer{desc_.Width, desc_.Height, desc_.Format, backBuffer_->readBack()};
}

}  // namespace platform::gpu
