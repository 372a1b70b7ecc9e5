// The device: makes the Direct3D objects in its OpenGL context and answers for its DXGI side
// (IDXGIDevice, whose adapter is the first of the display configuration). GUI thread.
#pragma once

#include "platform/gpu/D3D11.h"
#include "platform/gpu/detail/ComObject.h"
#include "platform/gpu/detail/Resources.h"

namespace platform::gpu {

// Holds no pipeline state: bound shaders, buffers and targets live in DeviceContext. ComObject
// answers for ID3D11Device and IUnknown directly, and the DXGI ids reach queryOther.
class Device final : public ComObject<win::ID3D11Device, win::IUnknown> {
public:
    explicit Device(GlContextPtr gl) : gl_(std::move(gl)) {}
    const GlContextPtr& gl() const { return gl_; }

    // Once the pointer arguments have passed their null check, the output is cleared, so a later
    // failure leaves null in it. The same holds for the other creation methods.
    win::HRESULT CreateTexture2D(const win::D3D11_TEXTURE2D_DESC* desc, const win::D3D11_SUBRESOURCE_DATA* initialData,
                                 win::ID3D11Texture2D** texture) override;
    // For both kinds of view DESC must be null and the texture must carry the matching bind flag.
    win::HRESULT CreateShaderResourceView(win::ID3D11Resource* resource,
                                          const win::D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                          win::ID3D11ShaderResourceView** view) override;
    win::HRESULT CreateRenderTargetView(win::ID3D11Resource* resource, const win::D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                        win::ID3D11RenderTargetView** view) override;
    // LINKAGE must be null in both shader calls, otherwise they return E_INVALIDARG.
    win::HRESULT CreateVertexShader(const void* bytecode, win::SIZE_T length, win::ID3D11ClassLinkage* linkage,
                                    win::ID3D11VertexShader** shader) override;
    win::HRESULT CreatePixelShader(const void* bytecode, win::SIZE_T length, win::ID3D11ClassLinkage* linkage,
                                   win::ID3D11PixelShader** shader) override;
    win::HRESULT CreateBlendState(const win::D3D11_BLEND_DESC* desc, win::ID3D11BlendState** state) override;
    win::HRESULT CreateBuffer(const win::D3D11_BUFFER_DESC* desc, const win::D3D11_SUBRESOURCE_DATA* initialData,
                              win::ID3D11Buffer** buffer) override;
    win::HRESULT CreateSamplerState(const win::D3D11_SAMPLER_DESC* desc, win::ID3D11SamplerState** state) override;

    // A texture of the layer's own, for swap-chain back buffers.
    win::HRESULT makeTexture(const win::D3D11_TEXTURE2D_DESC& desc, Texture2D** texture);

protected:
    // Must return an object that already carries the caller's reference, because QueryInterface
    // adds none on this path.
    win::HRESULT queryOther(win::REFIID riid, void** object) override;

private:
    // MAKE takes a Texture2D* and returns the new view, or null if it could not be made.
    template <typename Interface, typename Desc, typename Make>
    win::HRESULT createView(const char* call, win::UINT bind, win::ID3D11Resource* resource, const Desc* desc,
                            Interface** view, Make make);
    template <typename Interface>
    win::HRESULT createShader(const char* call, GLenum stage, const void* bytecode, win::SIZE_T length,
                              win::ID3D11ClassLinkage* linkage, Interface** shader);

    // The context D3D11CreateDevice also gives to the DeviceContext; textures, shaders, buffers
    // and samplers are made with it.
    GlContextPtr gl_;
};

}  // namespace platform::gpu
