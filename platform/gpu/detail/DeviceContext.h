// The immediate context: Direct3D's pipeline state as the caller sets it, applied to OpenGL at
// each Draw. GUI thread.
#pragma once

#include "platform/gpu/D3D11.h"
#include "platform/gpu/detail/ComObject.h"
#include "platform/gpu/detail/Resources.h"

#include <array>

namespace platform::gpu {

// Each setter has its counterpart in the private fields, so a binding lasts from one draw to the
// next until it is replaced. Bound objects sit in ComPtr fields, which hold a reference each: a
// caller may release its own pointer straight after binding and the object stays alive while it is
// bound.
class DeviceContext final : public ComObject<win::ID3D11DeviceContext, win::ID3D11DeviceChild, win::IUnknown> {
public:
    explicit DeviceContext(GlContextPtr gl) : gl_(std::move(gl)) {}

    void UpdateSubresource(win::ID3D11Resource* dst, win::UINT dstSubresource, const win::D3D11_BOX* dstBox,
                           const void* srcData, win::UINT srcRowPitch, win::UINT srcDepthPitch) override;
    void OMSetRenderTargets(win::UINT numViews, win::ID3D11RenderTargetView* const* views,
                            win::ID3D11DepthStencilView* depthStencil) override;
    void ClearRenderTargetView(win::ID3D11RenderTargetView* view, const win::FLOAT colorRGBA[4]) override;
    void RSSetViewports(win::UINT numViewports, const win::D3D11_VIEWPORT* viewports) override;
    void IASetPrimitiveTopology(win::D3D11_PRIMITIVE_TOPOLOGY topology) override;
    void VSSetShader(win::ID3D11VertexShader* shader, win::ID3D11ClassInstance* const* classInstances,
                     win::UINT numClassInstances) override;
    void PSSetShader(win::ID3D11PixelShader* shader, win::ID3D11ClassInstance* const* classInstances,
                     win::UINT numClassInstances) override;
    void VSSetConstantBuffers(win::UINT startSlot, win::UINT numBuffers, win::ID3D11Buffer* const* buffers) override;
    void PSSetConstantBuffers(win::UINT startSlot, win::UINT numBuffers, win::ID3D11Buffer* const* buffers) override;
    void PSSetShaderResources(win::UINT startSlot, win::UINT numViews,
                              win::ID3D11ShaderResourceView* const* views) override;
    void PSSetSamplers(win::UINT startSlot, win::UINT numSamplers, win::ID3D11SamplerState* const* samplers) override;
    void OMSetBlendState(win::ID3D11BlendState* state, const win::FLOAT blendFactor[4], win::UINT sampleMask) override;
    void Draw(win::UINT vertexCount, win::UINT startVertexLocation) override;
    void CopyResource(win::ID3D11Resource* dst, win::ID3D11Resource* src) override;

    // Pixel-shader constant buffer slot n is uniform block binding psBlockBase + n.
    static constexpr win::UINT psBlockBase = 8;
    // The length of each per-slot array below. Pixel slots 0 to 7 become uniform block bindings 8
    // to 15, which leaves bindings 0 to 7 clear of them; raising this above psBlockBase would end
    // that separation.
    static constexpr win::UINT slots = 8;

private:
    void applyBlend();

    GlContextPtr gl_;
    // One target only, although OMSetRenderTargets takes an array of views.
    win::ComPtr<RenderTargetView> target_;
    win::D3D11_VIEWPORT viewport_{};
    // Tells a viewport the caller has set from the zeroed initial value of viewport_, which by
    // itself looks like a valid empty one.
    bool viewportSet_ = false;
    // Direct3D has no default topology either, so the caller has to choose one before drawing.
    win::D3D11_PRIMITIVE_TOPOLOGY topology_ = win::D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    win::ComPtr<VertexShader> vs_;
    win::ComPtr<PixelShader> ps_;
    // Indexed by Direct3D slot number; an empty pointer is an unbound slot.
    std::array<win::ComPtr<Buffer>, slots> vsBuffers_;
    std::array<win::ComPtr<Buffer>, slots> psBuffers_;
    std::array<win::ComPtr<ShaderResourceView>, slots> psViews_;
    std::array<win::ComPtr<SamplerState>, slots> psSamplers_;
    win::ComPtr<BlendState> blend_;
    // All ones is Direct3D's own default blend factor.
    std::array<win::FLOAT, 4> blendFactor_{1, 1, 1, 1};
};

}  // namespace platform::gpu
