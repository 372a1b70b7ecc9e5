/*
 * Creates and releases the Direct3D and DXGI objects the presenter draws with. createDevice starts
 * from nothing, makes the device, shaders and fixed states, then a swap chain when there is a
 * window, and last the offscreen render target, whose format depends on whether the chain became
 * an HDR one. A step that fails sets the error text and returns with ready still false; what was
 * made by then stays until releaseAll runs, at the next createDevice or in the destructor.
 * loadDriverAhead is independent of this and only warms up the driver on a thread of its own.
 */
#include "render/presenter/detail/PresenterImpl.h"

#include "platform/gpu/D3DCompiler.h"
#include "platform/threads/StartThread.h"
#include "platform/trace/StartupTrace.h"
#include "render/presenter/PresenterShader.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace CorvelaneVideo {

using namespace win;

namespace {

// Fixed HDR10 metadata sent with HDR output, whatever the stream carries: BT.2020 primaries,
// D65, 1000 nits mastering peak, 0.005 nits black, MaxCLL 1000, MaxFALL 400.
constexpr DXGI_HDR_METADATA_HDR10 hdr10Metadata{
    {35400, 14600}, {8500, 39850}, {6550, 2300}, {15635, 16450}, 10000000, 50, 1000, 400};

// The null adapter leaves the choice to Direct3D, which tries the feature levels in the order
// given. Both outputs are released first, so a second attempt does not inherit anything from a
// failed one.
bool createDevice(D3D_DRIVER_TYPE driver, const D3D_FEATURE_LEVEL* levels, UINT count,
                  ComPtr<ID3D11Device>& device, ComPtr<ID3D11DeviceContext>& context)
{
    return SUCCEEDED(D3D11CreateDevice(nullptr, driver, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, count,
                                       D3D11_SDK_VERSION, device.ReleaseAndGetAddressOf(), nullptr,
                                       context.ReleaseAndGetAddressOf()));
}

// The byte code of ENTRY, or null with the compiler's message (empty when it gave none).
ComPtr<ID3DBlob> compile(const char* entry, const char* target, std::string& message)
{
    ComPtr<ID3DBlob> code;
    ComPtr<ID3DBlob> errors;
    const HRESULT hr = D3DCompile(presenterShaderSource.data(), presenterShaderSource.size(), nullptr, nullptr,
                                  nullptr, entry, target, 0, 0, code.GetAddressOf(), errors.GetAddressOf());
    // Warnings of a successful compile are dropped and MESSAGE is left as it was.
    if (SUCCEEDED(hr) && code)
        return code;
    // Cleared because createDevice passes the same string to several compiles.
    message.clear();
    if (errors && errors->GetBufferSize() > 0) {
        message.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        // The compiler's text is NUL-terminated inside the blob; cutting at the first NUL keeps
        // the terminator out of the string.
        message.erase(std::find(message.begin(), message.end(), '\0'), message.end());
    }
    return nullptr;
}

bool createBlendState(ID3D11Device* device, ComPtr<ID3D11BlendState>& state)
{
    // Premultiplied-alpha "over".
    D3D11_BLEND_DESC desc{};
    // Result = source + destination * (1 - source alpha). Half-transparent white, stored as 0.5
    // with alpha 0.5, over 0.2 gives 0.5 + 0.2 * 0.5 = 0.6. Colours not multiplied by their alpha
    // would come out too bright. Independent blending stays off, so this first entry is the one
    // that counts.
    D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[0];
    target.BlendEnable = TRUE;
    target.SrcBlend = D3D11_BLEND_ONE;
    target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    target.BlendOp = D3D11_BLEND_OP_ADD;
    target.SrcBlendAlpha = D3D11_BLEND_ONE;
    target.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    return SUCCEEDED(device->CreateBlendState(&desc, state.ReleaseAndGetAddressOf()));
}

bool createConstantBuffer(ID3D11Device* device, ComPtr<ID3D11Buffer>& buffer)
{
    D3D11_BUFFER_DESC desc{};
    // Eight registers of four floats; the size must be a multiple of 16. draw and drawImage upload
    // a RegisterBlock without a box, which reads all 128 bytes, so the struct and this number must
    // change together.
    desc.ByteWidth = 128;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    return SUCCEEDED(device->CreateBuffer(&desc, nullptr, buffer.ReleaseAndGetAddressOf()));
}

bool createSampler(ID3D11Device* device, ComPtr<ID3D11SamplerState>& sampler)
{
    D3D11_SAMPLER_DESC desc{};
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    // Clamping keeps linear filtering at an edge from mixing in texels of the opposite edge.
    desc.AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.MipLODBias = 0;
    desc.MaxAnisotropy = 0;
    desc.MinLOD = 0;
    // The textures have a single mip level, so there is no other level to choose.
    desc.MaxLOD = 0;
    return SUCCEEDED(device->CreateSamplerState(&desc, sampler.ReleaseAndGetAddressOf()));
}

// The swap chain has to come from the factory that belongs to the device's own adapter, so the two
// are fetched together.
struct Dxgi {
    ComPtr<IDXGIAdapter> adapter;
    ComPtr<IDXGIFactory2> factory;
};

// The device's adapter and that adapter's factory; either may stay empty.
Dxgi dxgiOf(const ComPtr<ID3D11Device>& device)
{
    Dxgi dxgi;
    ComPtr<IDXGIDevice> dxgiDevice;
    if (FAILED(device.As(&dxgiDevice)) || FAILED(dxgiDevice->GetAdapter(dxgi.adapter.GetAddressOf())))
        return dxgi;
    // The result is not tested here: a failure leaves the factory empty, and createDevice checks
    // for that.
    dxgi.adapter->GetParent(uuidOf<IDXGIFactory2>(), reinterpret_cast<void**>(dxgi.factory.GetAddressOf()));
    return dxgi;
}

// True when the output of the device's adapter that shows the window's monitor scans out
// 10 bits or more with PQ over BT.2020. Outputs of other adapters are not looked at.
bool windowOnHdrDisplay(IDXGIAdapter* adapter, HWND window)
{
    // A window lying outside every monitor still gets the nearest one.
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (!adapter || !monitor)
        return false;
    for (UINT i = 0;; ++i) {
        ComPtr<IDXGIOutput> output;
        if (FAILED(adapter->EnumOutputs(i, output.GetAddressOf())))
            return false;  // DXGI_ERROR_NOT_FOUND after the last one
        DXGI_OUTPUT_DESC desc{};
        if (FAILED(output->GetDesc(&desc)) || desc.Monitor != monitor)
            continue;
        // Needs IDXGIOutput6; where it is lacking the search runs on to the end and answers false.
        // PQ output at 8 bits per colour also counts as standard.
        ComPtr<IDXGIOutput6> output6;
        DXGI_OUTPUT_DESC1 desc1{};
        if (SUCCEEDED(output.As(&output6)) && SUCCEEDED(output6->GetDesc1(&desc1)) && desc1.BitsPerColor >= 10 &&
            desc1.ColorSpace == DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020)
            return true;
    }
}

DXGI_SWAP_CHAIN_DESC1 swapChainDesc(int width, int height, DXGI_FORMAT format, UINT buffers, DXGI_SWAP_EFFECT effect)
{
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.Format = format;
    desc.Stereo = FALSE;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = buffers;
    // While window and buffers differ in size, such as before resize is called, DXGI stretches the
    // picture to the window.
    desc.Scaling = DXGI_SCALING_STRETCH;
    desc.SwapEffect = effect;
    desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    desc.Flags = 0;
    return desc;
}

// A 10-bit flip-model swap chain scanning out PQ over BT.2020, with the HDR10 metadata; empty
// when any step fails (the standard one is then made instead).
ComPtr<IDXGISwapChain1> hdrSwapChain(IDXGIFactory2* factory, ID3D11Device* device, HWND window, int width, int height)
{
    // The flip model demands at least two buffers.
    const DXGI_SWAP_CHAIN_DESC1 desc =
        swapChainDesc(width, height, DXGI_FORMAT_R10G10B10A2_UNORM, 2, DXGI_SWAP_EFFECT_FLIP_DISCARD);
    ComPtr<IDXGISwapChain1> chain;
    if (FAILED(factory->CreateSwapChainForHwnd(device, window, &desc, nullptr, nullptr, chain.GetAddressOf())))
        return nullptr;
    ComPtr<IDXGISwapChain3> chain3;
    UINT support = 0;
    // The colour space must be set explicitly, because a 10-bit chain is otherwise taken as
    // ordinary gamma-encoded RGB and PQ values would be shown wrongly. Support is asked for first,
    // and a refusal at any point gives up the HDR chain.
    if (FAILED(chain.As(&chain3)) ||
        FAILED(chain3->CheckColorSpaceSupport(DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020, &support)) ||
        !(support & DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT) ||
        FAILED(chain3->SetColorSpace1(DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020)))
        return nullptr;
    ComPtr<IDXGISwapChain4> chain4;
    if (SUCCEEDED(chain.As(&chain4))) {
        // A local copy, since SetHDRMetaData takes a pointer to non-const data. The metadata is
        // optional: without IDXGISwapChain4, or when the call fails, the chain is still used as
        // HDR.
        DXGI_HDR_METADATA_HDR10 metadata = hdr10Metadata;
        chain4->SetHDRMetaData(DXGI_HDR_METADATA_TYPE_HDR10, sizeof metadata, &metadata);
    }
    return chain;
}

}  // namespace

void D3D11Presenter::Impl::loadDriverAhead()
{
    // The first device of a process waits tens of milliseconds for the graphics driver to load.
    // The first presenter made asks Direct3D for its feature levels on a thread of its own, which
    // loads the driver while the window around the presenter is still being built.
    static std::atomic<bool> asked{false};
    // The exchange lets exactly one caller through, even if presenters are made on several
    // threads. In the others driverLoad stays empty and the destructor has nothing to join.
    if (asked.exchange(true))
        return;
    try {
        driverLoad = platform::startThread([] {
            const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0};
            // With all outputs null no device is handed back; the call is made for the driver
            // loading it causes. The lambda captures nothing, so it touches no member of the
            // presenter.
            D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, 2,
                              D3D11_SDK_VERSION, nullptr, nullptr, nullptr);
        });
    } catch (const std::system_error&) {
        // The first device then loads the driver itself.
    }
}

bool D3D11Presenter::Impl::createDevice(HWND window, int width, int height, bool warp, std::string& error)
{
    // Textures and swap chain buffers cannot have a zero size, so 0 x 0 becomes 1 x 1. releaseAll
    // leaves these two values alone.
    outputWidth = std::max(1, width);
    outputHeight = std::max(1, height);

    // A second creation starts from nothing rather than mixing objects of two devices.
    releaseAll();
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0};
    // A runtime that does not know level 11.1 rejects any list naming it, so the fallback asks for
    // 11.0 alone.
    const D3D_FEATURE_LEVEL warpLevels[] = {D3D_FEATURE_LEVEL_11_0};
    // Qualified because the member function of the same name hides the free one. Without hardware
    // Direct3D the software rasterizer WARP is used; when WARP was asked for, the second attempt
    // differs only in its feature levels.
    if (!CorvelaneVideo::createDevice(warp ? D3D_DRIVER_TYPE_WARP : D3D_DRIVER_TYPE_HARDWARE, levels, 2, device,
                                      context) &&
        !CorvelaneVideo::createDevice(D3D_DRIVER_TYPE_WARP, warpLevels, 1, device, context)) {
        error = "Direct3D 11 is not available.";
        return false;
    }
    platform::trace::markStartStep(platform::trace::StartStep::GlContext);

    std::string message;
    ComPtr<ID3DBlob> vsCode = compile("vs", "vs_5_0", message);
    if (!vsCode) {
        error = message.empty() ? "Shader compile failed." : message;
        return false;
    }
    ComPtr<ID3DBlob> psCode = compile("ps", "ps_5_0", message);
    if (!psCode) {
        error = message.empty() ? "Shader compile failed." : message;
        return false;
    }
    // This vertex shader serves the picture and the overlays alike; only the pixel shader changes
    // between them.
    if (FAILED(device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr,
                                          vs.GetAddressOf())) ||
        FAILED(device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), nullptr,
                                         ps.GetAddressOf()))) {
        error = "Shaders could not be created.";
        return false;
    }
    ComPtr<ID3DBlob> overlayCode = compile("psOverlay", "ps_5_0", message);
    if (!overlayCode || FAILED(device->CreatePixelShader(overlayCode->GetBufferPointer(), overlayCode->GetBufferSize(),
                                                         nullptr, psOverlay.GetAddressOf()))) {
        error = "Overlay shader could not be created.";
        return false;
    }
    platform::trace::markStartStep(platform::trace::StartStep::ShadersReady);

    if (!createBlendState(device.Get(), blendState)) {
        error = "Blend state could not be created.";
        return false;
    }
    if (!createConstantBuffer(device.Get(), constantBuffer) || !createSampler(device.Get(), sampler)) {
        error = "Direct3D resources could not be created.";
        return false;
    }

    // Without a window there is no chain and hdrOutput stays false. The render target is still
    // made, so drawing works and present returns early.
    if (window) {
        const Dxgi dxgi = dxgiOf(device);
        // Decided once, here. Moving the window to another monitor, or switching HDR on or off,
        // has no effect until createDevice runs again.
        if (dxgi.factory && windowOnHdrDisplay(dxgi.adapter.Get(), window)) {
            swapChain = hdrSwapChain(dxgi.factory.Get(), device.Get(), window, outputWidth, outputHeight);
            // Set only when the HDR chain really exists, as it also selects the render target's
            // format and is passed to the register functions for picture and overlays.
            hdrOutput = static_cast<bool>(swapChain);
        }
        if (!swapChain) {
            // Uses the same 8-bit format as the standard render target, so that present can copy
            // between them.
            const DXGI_SWAP_CHAIN_DESC1 desc =
                swapChainDesc(outputWidth, outputHeight, DXGI_FORMAT_B8G8R8A8_UNORM, 1, DXGI_SWAP_EFFECT_DISCARD);
            if (!dxgi.factory || FAILED(dxgi.factory->CreateSwapChainForHwnd(device.Get(), window, &desc, nullptr,
                                                                             nullptr, swapChain.GetAddressOf()))) {
                error = "The swap chain could not be created.";
                return false;
            }
        }
    }

    // Must follow the swap chain, because hdrOutput is settled only then.
    if (!createRenderTarget()) {
        error = "The render target could not be created.";
        return false;
    }
    ready = true;
    return true;
}

// Also called by resize, so it drops the old target first. It ends with both texture and view or
// with neither: draw tests the view and present the texture.
bool D3D11Presenter::Impl::createRenderTarget()
{
    renderTarget = nullptr;
    renderTexture = nullptr;
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = static_cast<UINT>(outputWidth);
    desc.Height = static_cast<UINT>(outputHeight);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    // Must equal the swap chain's format, or the copy in present would not be valid.
    desc.Format = hdrOutput ? DXGI_FORMAT_R10G10B10A2_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, renderTexture.GetAddressOf())) ||
        FAILED(device->CreateRenderTargetView(renderTexture.Get(), nullptr, renderTarget.GetAddressOf()))) {
        renderTarget = nullptr;
        renderTexture = nullptr;
        return false;
    }
    return true;
}

void D3D11Presenter::Impl::releaseAll()
{
    // The context first lets go of what is bound to it.
    if (context) {
        // Three slots: luma and chroma in 0 and 1, the overlay image in 2.
        ID3D11ShaderResourceView* none[3] = {};
        context->PSSetShaderResources(0, 3, none);
        context->OMSetRenderTargets(0, nullptr, nullptr);
        context->VSSetShader(nullptr, nullptr, 0);
        context->PSSetShader(nullptr, nullptr, 0);
        ID3D11Buffer* noBuffer[1] = {};
        context->VSSetConstantBuffers(0, 1, noBuffer);
        context->PSSetConstantBuffers(0, 1, noBuffer);
        ID3D11SamplerState* noSampler[1] = {};
        context->PSSetSamplers(0, 1, noSampler);
        context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
    }
    // Only the GPU side goes; images and positions stay. With no texture left, drawPositioned
    // makes one on the new device and marks the layer dirty, so overlays return without being set
    // again.
    for (Positioned* layer : {&overlay, &messageOverlay}) {
        layer->view = nullptr;
        layer->texture = nullptr;
        layer->textureWidth = layer->textureHeight = 0;
    }
    subtitleView = nullptr;
    subtitleTexture = nullptr;
    blendState = nullptr;
    psOverlay = nullptr;
    chromaView = nullptr;
    lumaView = nullptr;
    chromaTexture = nullptr;
    lumaTexture = nullptr;
    sampler = nullptr;
    constantBuffer = nullptr;
    ps = nullptr;
    vs = nullptr;
    renderTarget = nullptr;
    renderTexture = nullptr;
    swapChain = nullptr;
    context = nullptr;
    device = nullptr;
    // The kept frame also survives, but its pixels went with the textures, so after a new
    // createDevice draw returns early until the next uploadFrame.
    planeWidth = planeHeight = 0;
    subtitleTextureWidth = subtitleTextureHeight = 0;
    ready = false;
    hdrOutput = false;
}

}  // namespace CorvelaneVideo
