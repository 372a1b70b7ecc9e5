/*
 * Builds Direct3D 11 objects on an OpenGL context, starting with the device itself.
 * D3D11CreateDevice checks its arguments, settles a feature level, opens one context and gives it
 * to both the Device and the DeviceContext, so what one makes the other can use. The creation
 * methods share a path: refuse null pointers, null the output, pass through enterCall, which logs
 * the call and may make it fail, then check the arguments where there are rules for them and build
 * the object. A new object's first reference goes to the caller.
 */
#include "platform/gpu/detail/Device.h"

#include "platform/gpu/detail/DeviceContext.h"
#include "platform/gpu/detail/DxgiObjects.h"

#include <string>

namespace platform::gpu {

using namespace win;

namespace {

// A 640 by 480 texture with BindFlags 8 is logged as "640x480 bind=8".
std::string textureDetails(const D3D11_TEXTURE2D_DESC& d)
{
    return std::to_string(d.Width) + "x" + std::to_string(d.Height) + " bind=" + std::to_string(d.BindFlags);
}

// FORMAT may be null, which refuses the texture; the test comes first so that format->renderTarget
// is read only through a valid pointer. A side of 16384 passes and 16385 does not. Bind flags may
// be zero, but a bit outside the two allowed ones refuses the description.
bool validTexture(const D3D11_TEXTURE2D_DESC& d, const FormatInfo* format)
{
    constexpr UINT maxSize = 16384;  // Direct3D 11's limit
    const UINT allowedBinds = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    return format && d.Width >= 1 && d.Height >= 1 && d.Width <= maxSize && d.Height <= maxSize &&
           d.MipLevels == 1 && d.ArraySize == 1 && d.SampleDesc.Count == 1 && d.Usage == D3D11_USAGE_DEFAULT &&
           d.CPUAccessFlags == 0 && (d.BindFlags & ~allowedBinds) == 0 &&
           (!(d.BindFlags & D3D11_BIND_RENDER_TARGET) || format->renderTarget);
}

}  // namespace

// Does not go through enterCall, so textures made directly for back buffers leave no
// CreateTexture2D entry in the log. TEXTURE must not be null here; CreateTexture2D checks it
// before calling.
HRESULT Device::makeTexture(const D3D11_TEXTURE2D_DESC& desc, Texture2D** texture)
{
    *texture = nullptr;
    const FormatInfo* format = formatInfo(desc.Format);
    if (!validTexture(desc, format)) {
        noteMisuse("CreateTexture2D: description refused");
        return E_INVALIDARG;
    }
    *texture = Texture2D::make(gl_, desc, *format);
    // A null from make, after the description has passed, is reported as lack of memory rather
    // than as a bad argument.
    return *texture ? S_OK : E_OUTOFMEMORY;
}

HRESULT Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                ID3D11Texture2D** texture)
{
    if (!desc || !texture)
        return E_INVALIDARG;
    *texture = nullptr;
    // The null checks must come first, because the arguments of this call already read desc.
    if (enterCall("CreateTexture2D", formatName(desc->Format), [&] { return textureDetails(*desc); }).fail)
        return E_OUTOFMEMORY;
    Texture2D* made = nullptr;
    const HRESULT hr = makeTexture(*desc, &made);
    if (FAILED(hr))
        return hr;
    // Data with a null pSysMem counts as no data, and the upload is skipped.
    if (initialData && initialData->pSysMem)
        made->upload(initialData->pSysMem, initialData->SysMemPitch);
    *texture = made;
    return S_OK;
}

HRESULT Device::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                         ID3D11ShaderResourceView** view)
{
    return createView("CreateShaderResourceView", D3D11_BIND_SHADER_RESOURCE, resource, desc, view,
                      [](Texture2D* texture) { return new ShaderResourceView(texture); });
}

HRESULT Device::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                       ID3D11RenderTargetView** view)
{
    // Unlike the shader resource view, which is built with plain new, this one comes from a make
    // function whose null result createView turns into E_OUTOFMEMORY.
    return createView("CreateRenderTargetView", D3D11_BIND_RENDER_TARGET, resource, desc, view,
                      [](Texture2D* texture) { return RenderTargetView::make(texture); });
}

// The shared path of both view calls; BIND is the flag the texture must have been created with,
// and MAKE builds the concrete view. The template is private and used only in this file, so its
// definition can stay out of the header.
template <typename Interface, typename Desc, typename Make>
HRESULT Device::createView(const char* call, UINT bind, ID3D11Resource* resource, const Desc* desc, Interface** view,
                           Make make)
{
    if (!view)
        return E_INVALIDARG;
    *view = nullptr;
    if (enterCall(call).fail)
        return E_OUTOFMEMORY;
    // The cast gives null both for a null resource and for one that is not a texture, such as a
    // buffer, so one test covers both. A non-null desc is refused too: only the default view of
    // the whole texture is offered.
    auto* texture = dynamic_cast<Texture2D*>(resource);
    if (!texture || desc || !(texture->desc().BindFlags & bind)) {
        noteMisuse(std::string(call) + " of a resource not bound for it");
        return E_INVALIDARG;
    }
    *view = make(texture);
    return *view ? S_OK : E_OUTOFMEMORY;
}

// The shared path of both shader calls. STAGE is the OpenGL stage the byte code must have been
// compiled for, so vertex code given to CreatePixelShader ends in E_INVALIDARG.
template <typename Interface>
HRESULT Device::createShader(const char* call, GLenum stage, const void* bytecode, SIZE_T length,
                             ID3D11ClassLinkage* linkage, Interface** shader)
{
    if (!shader)
        return E_INVALIDARG;
    *shader = nullptr;
    ShaderCode code;
    // Decoding comes before the log entry because the entry shows the entry point's name, or "?"
    // if the code cannot be read. The decoding failure itself is returned only after the call has
    // been logged.
    const bool decoded = decodeShaderCode(bytecode, length, code);
    if (enterCall(call, decoded ? code.entryPoint : std::string("?")).fail)
        return E_OUTOFMEMORY;
    if (!decoded || code.stage != stage || linkage)
        return E_INVALIDARG;
    *shader = Shader<Interface>::make(gl_, code);
    // A null from make counts as bad byte code here, not as lack of memory as it does for textures
    // and views.
    return *shader ? S_OK : E_INVALIDARG;
}

HRESULT Device::CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                   ID3D11VertexShader** shader)
{
    return createShader("CreateVertexShader", GL_VERTEX_SHADER, bytecode, length, linkage, shader);
}

HRESULT Device::CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                  ID3D11PixelShader** shader)
{
    // OpenGL calls the pixel stage the fragment stage.
    return createShader("CreatePixelShader", GL_FRAGMENT_SHADER, bytecode, length, linkage, shader);
}

HRESULT Device::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state)
{
    if (!desc || !state)
        return E_INVALIDARG;
    *state = nullptr;
    // Only target 0 is logged; it is also the only draw buffer that DeviceContext::applyBlend sets
    // up.
    const D3D11_RENDER_TARGET_BLEND_DESC& t = desc->RenderTarget[0];
    if (enterCall("CreateBlendState", t.BlendEnable ? "on" : "off", [&] {
            return std::to_string(t.SrcBlend) + "," + std::to_string(t.DestBlend) + "," + std::to_string(t.BlendOp) +
                   " " + std::to_string(t.SrcBlendAlpha) + "," + std::to_string(t.DestBlendAlpha) + "," +
                   std::to_string(t.BlendOpAlpha) + " mask=" + std::to_string(t.RenderTargetWriteMask) +
                   " a2c=" + std::to_string(desc->AlphaToCoverageEnable) +
                   " independent=" + std::to_string(desc->IndependentBlendEnable);
        }).fail)
        return E_OUTOFMEMORY;
    *state = new BlendState(*desc);
    return S_OK;
}

HRESULT Device::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                             ID3D11Buffer** buffer)
{
    // If this check fails, *buffer is left untouched; it is set to null only once both pointers
    // are known to be there.
    if (!desc || !buffer)
        return E_INVALIDARG;
    *buffer = nullptr;
    if (enterCall("CreateBuffer", std::to_string(desc->ByteWidth), [&] { return "bind=" + std::to_string(desc->BindFlags); })
            .fail)
        return E_OUTOFMEMORY;
    // Constant buffers come in whole 16-byte registers, at most 4096 of them.
    if (desc->ByteWidth == 0 || desc->Usage != D3D11_USAGE_DEFAULT ||
        (desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER && (desc->ByteWidth % 16 != 0 || desc->ByteWidth > 65536))) {
        // As a constant buffer, 20 bytes are refused for not being a multiple of 16, 32 bytes
        // pass, and 65552 bytes are one register too many.
        noteMisuse("CreateBuffer: description refused");
        return E_INVALIDARG;
    }
    *buffer = new Buffer(gl_, *desc, initialData ? initialData->pSysMem : nullptr);
    return S_OK;
}

// The sampler gets the context because it stands for an OpenGL object, bound by name in Draw. A
// blend state needs none: its values are applied at each draw.
HRESULT Device::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state)
{
    if (!desc || !state)
        return E_INVALIDARG;
    *state = nullptr;
    if (enterCall("CreateSamplerState", std::to_string(desc->Filter), [&] {
            return std::to_string(desc->AddressU) + "," + std::to_string(desc->AddressV) + "," +
                   std::to_string(desc->AddressW) + " lod=" + std::to_string(desc->MinLOD) + ".." +
                   std::to_string(desc->MaxLOD);
        }).fail)
        return E_OUTOFMEMORY;
    *state = new SamplerState(gl_, *desc);
    return S_OK;
}

// Reached from QueryInterface for ids that ComObject did not find. Every successful query makes a
// new DxgiDevice, whose first reference goes to the caller, so there is no AddRef; two queries
// give two different pointers.
HRESULT Device::queryOther(REFIID riid, void** object)
{
    if (riid == IDXGIDevice::iid || riid == IDXGIObject::iid) {
        *object = static_cast<IDXGIDevice*>(new DxgiDevice(this));
        return S_OK;
    }
    return E_NOINTERFACE;
}

}  // namespace platform::gpu

namespace win {
inline namespace gpu {

namespace {

const char* driverName(D3D_DRIVER_TYPE type)
{
    switch (type) {
    case D3D_DRIVER_TYPE_HARDWARE:
        return "HARDWARE";
    case D3D_DRIVER_TYPE_WARP:
        return "WARP";
    case D3D_DRIVER_TYPE_REFERENCE:
        return "REFERENCE";
    case D3D_DRIVER_TYPE_SOFTWARE:
        return "SOFTWARE";
    default:
        return "UNKNOWN";
    }
}

// The major version sits in the bits from 12 up and the minor in the four below: 0xb100 gives 11
// and 1, hence "11_1". A count of 0 gives an empty text.
std::string levelsText(const D3D_FEATURE_LEVEL* levels, UINT count)
{
    std::string text;
    for (UINT i = 0; i < count; ++i) {
        if (!text.empty())
            text += ',';
        text += std::to_string(levels[i] >> 12) + "_" + std::to_string((levels[i] >> 8) & 0xF);
    }
    return text;
}

// The level chosen for the levels asked: OpenGL 4.5 does all that feature level 11_1 asks, so
// the first asked at or below it wins. E_INVALIDARG for arguments the stand-in does not take.
HRESULT chooseLevel(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software,
                    const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                    D3D_FEATURE_LEVEL& chosen)
{
    const bool driverOk = driverType == D3D_DRIVER_TYPE_HARDWARE || driverType == D3D_DRIVER_TYPE_WARP;
    if (adapter || software || sdkVersion != D3D11_SDK_VERSION || !driverOk)
        return E_INVALIDARG;
    // Without a list the answer is 11_0, not 11_1; a caller who wants 11_1 has to ask for it.
    chosen = D3D_FEATURE_LEVEL_11_0;
    if (!featureLevels || numFeatureLevels == 0)
        return S_OK;
    // The caller's order is the preference: 12_0, 11_1, 11_0 gives 11_1, while 10_0, 11_0 gives
    // 10_0 although a higher level follows.
    for (UINT i = 0; i < numFeatureLevels; ++i) {
        if (featureLevels[i] <= D3D_FEATURE_LEVEL_11_1) {
            chosen = featureLevels[i];
            return S_OK;
        }
    }
    // Every level asked for lies above 11_1.
    return E_INVALIDARG;
}

// Neither a device nor a context asked for: the driver is loaded, nothing is made.
HRESULT checkSupport(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software,
                     const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                     D3D_FEATURE_LEVEL* featureLevel)
{
    D3D_FEATURE_LEVEL chosen{};
    // Arguments are judged before the driver is loaded, so a bad argument gives E_INVALIDARG even
    // where there is no usable driver.
    const HRESULT checked = chooseLevel(adapter, driverType, software, featureLevels, numFeatureLevels, sdkVersion, chosen);
    if (FAILED(checked))
        return checked;
    std::string error;
    if (!platform::gpu::GlContext::loadDriver(error))
        return DXGI_ERROR_UNSUPPORTED;
    if (featureLevel)
        *featureLevel = chosen;
    return S_OK;
}

}  // namespace

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext)
{
    using namespace platform::gpu;
    // This branch returns before enterCall, so a mere support check leaves no D3D11CreateDevice
    // entry in the log.
    if (!device && !immediateContext)
        return checkSupport(adapter, driverType, software, featureLevels, numFeatureLevels, sdkVersion, featureLevel);
    D3D_FEATURE_LEVEL chosen{};
    const CallOutcome call = enterCall("D3D11CreateDevice", driverName(driverType), [&] {
        return std::string(adapter ? "adapter" : "default") + " flags=" + std::to_string(flags) +
               " levels=" + levelsText(featureLevels, numFeatureLevels);
    });
    // Both outputs are cleared before the first failure return below, so a caller finds null after
    // any of them.
    if (device)
        *device = nullptr;
    if (immediateContext)
        *immediateContext = nullptr;
    if (call.fail)
        return DXGI_ERROR_UNSUPPORTED;
    // Runs after enterCall so that refused arguments still show in the log, and before the context
    // is created so that they cost no context.
    const HRESULT checked = chooseLevel(adapter, driverType, software, featureLevels, numFeatureLevels, sdkVersion,
                                        chosen);
    if (FAILED(checked))
        return checked;
    std::string error;
    GlContextPtr gl = GlContext::create(error);
    if (!gl) {
        noteMisuse("D3D11CreateDevice: " + error);
        return DXGI_ERROR_UNSUPPORTED;
    }
    if (featureLevel)
        *featureLevel = chosen;
    // Either output may be left out, and only what was asked for is made. Device and context are
    // counted separately, each with one reference for the caller.
    if (device)
        *device = new Device(gl);
    if (immediateContext)
        *immediateContext = new DeviceContext(gl);
    return S_OK;
}

}  // namespace gpu
}  // namespace win
