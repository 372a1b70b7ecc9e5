// The Direct3D 11 stand-in over OpenGL 4.5 on EGL: a device and its immediate context, 2-D
// textures, buffers, views, shaders, sampler and blend states, with Direct3D's rules (clip space,
// top-left origin, default rasterizer state). GUI thread; objects are reference-counted and keep
// their device alive.
#pragma once

#include "platform/gpu/Dxgi.h"
#include "platform/gpu/WinCom.h"

namespace win {
// Being inline, the namespace adds nothing to the names callers write: win::ID3D11Device works
// without gpu.
inline namespace gpu {

enum D3D_DRIVER_TYPE : UINT {
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_REFERENCE = 2,
    D3D_DRIVER_TYPE_NULL = 3,
    D3D_DRIVER_TYPE_SOFTWARE = 4,
    D3D_DRIVER_TYPE_WARP = 5,
};

// The top hex digit is the major version and the next the minor, so 0xb100 is 11.1. Later levels
// are larger numbers and can be compared with <.
enum D3D_FEATURE_LEVEL : UINT {
    D3D_FEATURE_LEVEL_10_0 = 0xa000,
    D3D_FEATURE_LEVEL_11_0 = 0xb000,
    D3D_FEATURE_LEVEL_11_1 = 0xb100,
};

constexpr UINT D3D11_SDK_VERSION = 7;
constexpr UINT D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;

enum D3D11_USAGE : UINT { D3D11_USAGE_DEFAULT = 0 };
// The bind flags are single bits to be combined in BindFlags: a texture that is drawn into and
// later sampled needs 0x20 | 0x8 = 0x28.
constexpr UINT D3D11_BIND_CONSTANT_BUFFER = 0x4;
constexpr UINT D3D11_BIND_SHADER_RESOURCE = 0x8;
constexpr UINT D3D11_BIND_RENDER_TARGET = 0x20;

// Linear filtering has one bit each for mip (0x1), magnify (0x4) and minify (0x10), which add up
// to 0x15; point filtering has none of them.
enum D3D11_FILTER : UINT { D3D11_FILTER_MIN_MAG_MIP_POINT = 0, D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15 };
// The values start at 1, as do those of the comparison, blend and blend-operation enums. A
// zero-filled description therefore holds no valid choice for them, and each such member must be
// set.
enum D3D11_TEXTURE_ADDRESS_MODE : UINT {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
};
enum D3D11_COMPARISON_FUNC : UINT { D3D11_COMPARISON_NEVER = 1, D3D11_COMPARISON_ALWAYS = 8 };

// Usual transparency is SRC_ALPHA with INV_SRC_ALPHA: a source of 1.0 at alpha 0.25 over 0.5 gives
// 1.0*0.25 + 0.5*0.75 = 0.625. For a source already multiplied by its alpha, ONE replaces
// SRC_ALPHA.
enum D3D11_BLEND : UINT {
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
};
enum D3D11_BLEND_OP : UINT { D3D11_BLEND_OP_ADD = 1 };
// One bit per channel. A mask left at 0 writes no channel, so the draw leaves the target
// unchanged.
constexpr UINT8 D3D11_COLOR_WRITE_ENABLE_ALL = 0xF;

// A rectangle takes 6 vertices as a list but 4 as a strip, where each vertex after the second adds
// a triangle.
enum D3D11_PRIMITIVE_TOPOLOGY : UINT {
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};

// No member has an initial value, here or in the other description structs, so a local one must be
// made with {} or filled completely before it is passed on.
struct D3D11_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

// Direct3D wants the ByteWidth of a constant buffer to be a multiple of 16: 20 bytes of data need
// a buffer of 32.
struct D3D11_BUFFER_DESC {
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};

// SysMemPitch is the distance in bytes from one row to the next, not the width in pixels. For
// B8G8R8A8 at 100 pixels it is at least 400, and more when the source rows are padded.
struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    // Direct3D uses this only with border addressing, which D3D11_TEXTURE_ADDRESS_MODE does not
    // offer here.
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};

struct D3D11_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    UINT8 RenderTargetWriteMask;
};

// With IndependentBlendEnable false, Direct3D applies RenderTarget[0] to every target and ignores
// the other seven entries.
struct D3D11_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    BOOL IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

// In pixels of the target, measured from its top-left corner. Depth normally runs from 0 to 1; a
// zero-filled struct leaves MaxDepth at 0 and the area empty.
struct D3D11_VIEWPORT {
    FLOAT TopLeftX;
    FLOAT TopLeftY;
    FLOAT Width;
    FLOAT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};

struct D3D11_BOX;
// Views are made with their default description only (a null description).
struct D3D11_SHADER_RESOURCE_VIEW_DESC;
struct D3D11_RENDER_TARGET_VIEW_DESC;
class ID3D11ClassLinkage;
class ID3D11ClassInstance;
class ID3D11DepthStencilView;

// Every interface declares its own iid and name, which hide those of its base; without them,
// T::iid would silently name the base interface. Ids must be unique across the layer: this header
// uses 200 to 212, Dxgi.h 100 to 111 and D3DCompiler.h 300.
class ID3D11DeviceChild : public IUnknown {
public:
    static constexpr IID iid = layerIid(200);
    static constexpr const char* name = "ID3D11DeviceChild";
};

// The common base lets copies, updates and view creation take a texture or a buffer through one
// parameter type.
class ID3D11Resource : public ID3D11DeviceChild {
public:
    static constexpr IID iid = layerIid(201);
    static constexpr const char* name = "ID3D11Resource";
};

class ID3D11Texture2D : public ID3D11Resource {
public:
    static constexpr IID iid = layerIid(202);
    static constexpr const char* name = "ID3D11Texture2D";
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};

class ID3D11Buffer : public ID3D11Resource {
public:
    static constexpr IID iid = layerIid(203);
    static constexpr const char* name = "ID3D11Buffer";
};

class ID3D11View : public ID3D11DeviceChild {
public:
    static constexpr IID iid = layerIid(204);
    static constexpr const char* name = "ID3D11View";
    // By COM's rule the returned pointer carries a reference that the caller must release. It is
    // the base type, so reading a texture's size takes a QueryInterface for ID3D11Texture2D first.
    virtual void GetResource(ID3D11Resource** resource) = 0;
};

class ID3D11ShaderResourceView : public ID3D11View {
public:
    static constexpr IID iid = layerIid(205);
    static constexpr const char* name = "ID3D11ShaderResourceView";
};

class ID3D11RenderTargetView : public ID3D11View {
public:
    static constexpr IID iid = layerIid(206);
    static constexpr const char* name = "ID3D11RenderTargetView";
};

class ID3D11VertexShader : public ID3D11DeviceChild {
public:
    static constexpr IID iid = layerIid(207);
    static constexpr const char* name = "ID3D11VertexShader";
};

class ID3D11PixelShader : public ID3D11DeviceChild {
public:
    static constexpr IID iid = layerIid(208);
    static constexpr const char* name = "ID3D11PixelShader";
};

class ID3D11BlendState : public ID3D11DeviceChild {
public:
    static constexpr IID iid = layerIid(209);
    static constexpr const char* name = "ID3D11BlendState";
};

class ID3D11SamplerState : public ID3D11DeviceChild {
public:
    static constexpr IID iid = layerIid(210);
    static constexpr const char* name = "ID3D11SamplerState";
};

// The setters build up state that stays in force until it is replaced, and Draw uses whatever is
// bound at that moment. Code that shares the context must therefore set everything its own draw
// depends on.
class ID3D11DeviceContext : public ID3D11DeviceChild {
public:
    static constexpr IID iid = layerIid(211);
    static constexpr const char* name = "ID3D11DeviceContext";

    // Whole subresource 0 only: DST_BOX must be null.
    virtual void UpdateSubresource(ID3D11Resource* dst, UINT dstSubresource, const D3D11_BOX* dstBox,
                                   const void* srcData, UINT srcRowPitch, UINT srcDepthPitch) = 0;
    virtual void OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* views,
                                    ID3D11DepthStencilView* depthStencil) = 0;
    // The array bound in the parameter is not checked: colorRGBA must point to four floats. Their
    // order is red, green, blue, alpha even when the target is B8G8R8A8.
    virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT colorRGBA[4]) = 0;
    // Binding another render target does not adapt the viewport in Direct3D, so set it again when
    // the target's size changes.
    virtual void RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) = 0;
    virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* classInstances,
                             UINT numClassInstances) = 0;
    virtual void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* classInstances,
                             UINT numClassInstances) = 0;
    // Fills slots startSlot to startSlot + numBuffers - 1: start 1 with 2 buffers sets slots 1 and
    // 2. The vertex and pixel stages have separate slots, so a buffer that both read must be bound
    // through both calls.
    virtual void VSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) = 0;
    virtual void PSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) = 0;
    virtual void PSSetShaderResources(UINT startSlot, UINT numViews,
                                      ID3D11ShaderResourceView* const* views) = 0;
    virtual void PSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) = 0;
    // None of the D3D11_BLEND values declared here reads blendFactor. A sampleMask of 0 would
    // discard all samples; 0xFFFFFFFF keeps them.
    virtual void OMSetBlendState(ID3D11BlendState* state, const FLOAT blendFactor[4], UINT sampleMask) = 0;
    // This interface has no call to bind vertex buffers or an input layout, so vertex positions
    // have to come from the vertex index and constant buffers.
    virtual void Draw(UINT vertexCount, UINT startVertexLocation) = 0;
    // The destination comes first. Both resources must agree in size and format, since nothing is
    // scaled or converted.
    virtual void CopyResource(ID3D11Resource* dst, ID3D11Resource* src) = 0;
};

// Makes the objects that the context then binds. Each creation call reports failure through its
// HRESULT and hands its result out through the last parameter, as a reference the caller owns.
class ID3D11Device : public IUnknown {
public:
    static constexpr IID iid = layerIid(212);
    static constexpr const char* name = "ID3D11Device";

    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                    ID3D11Texture2D** texture) = 0;
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view) = 0;
    // Takes the contents of the blob that D3DCompile returns: GetBufferPointer as bytecode and
    // GetBufferSize as length. CreatePixelShader works the same way.
    virtual HRESULT CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                       ID3D11VertexShader** shader) = 0;
    virtual HRESULT CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                      ID3D11PixelShader** shader) = 0;
    virtual HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                 ID3D11Buffer** buffer) = 0;
    virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) = 0;
};

// ADAPTER null is the default adapter (the first of the display configuration). HARDWARE and
// WARP both run on the one OpenGL implementation; the call log records which was asked. With
// DEVICE and IMMEDIATECONTEXT both null the call only checks the driver type and the levels, as
// Direct3D's does: it loads the OpenGL driver and makes nothing, so it may come from any thread,
// and the test seam neither logs nor fails it.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext);

}  // namespace gpu
}  // namespace win
