/*
 * Keeps Direct3D 11 pipeline state and turns it into OpenGL calls when something is drawn. The
 * setters only store what they are given, so their order does not matter; Draw reads it all, and
 * needs a render target, both shaders, a viewport and a triangle topology by then. Updates, clears
 * and copies work on their resource at once, without the stored state. These methods return
 * nothing, so refused arguments are mostly reported through noteMisuse and the call is dropped.
 */
#include "platform/gpu/detail/DeviceContext.h"

#include <string>

namespace platform::gpu {

using namespace win;

namespace {

// The layer's own objects behind the interfaces it handed out.
Texture2D* asTexture(ID3D11Resource* resource)
{
    // Null for a null resource as well as for one of another kind; callers rely on this to tell
    // textures from buffers.
    return dynamic_cast<Texture2D*>(resource);
}

Buffer* asBuffer(ID3D11Resource* resource)
{
    return dynamic_cast<Buffer*>(resource);
}

GLenum glBlend(D3D11_BLEND blend)
{
    switch (blend) {
    case D3D11_BLEND_ZERO:
        return GL_ZERO;
    case D3D11_BLEND_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case D3D11_BLEND_INV_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    default:
        return GL_ONE;
    }
}

void applyWriteMask(UINT8 mask)
{
    // Bit 0 is red, then green, blue and alpha: a mask of 7 writes the colour and leaves alpha as
    // it is.
    glColorMaski(0, mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
}

// Binds COUNT objects from slot START on. A null array clears the whole range and a null entry
// clears its own slot. The slots are ComPtrs, so a bound object stays alive until it is replaced,
// even if the caller releases it.
template <typename Layer, typename Interface, std::size_t N>
void setSlots(std::array<ComPtr<Layer>, N>& slots, UINT start, UINT count, Interface* const* objects,
              const char* call)
{
    // A range that runs past the end is refused whole: with N = 4, start 3 and count 2 bind
    // nothing, not even slot 3.
    if (start + count > N) {
        noteMisuse(std::string(call) + ": slots beyond " + std::to_string(N));
        return;
    }
    for (UINT i = 0; i < count; ++i)
        slots[start + i] = objects ? static_cast<Layer*>(objects[i]) : nullptr;
}

}  // namespace

void DeviceContext::UpdateSubresource(ID3D11Resource* dst, UINT dstSubresource, const D3D11_BOX* dstBox,
                                      const void* srcData, UINT srcRowPitch, UINT)
{
    enterCall("UpdateSubresource", {}, [&] { return "pitch=" + std::to_string(srcRowPitch); });
    if (!dst || !srcData || dstSubresource != 0 || dstBox) {
        noteMisuse("UpdateSubresource: only a whole subresource 0 from memory");
        return;
    }
    if (Texture2D* texture = asTexture(dst)) {
        // A texture 100 pixels wide at 4 bytes each needs a pitch of at least 400. A larger pitch,
        // say 512, is fine and means padding after each row.
        const UINT row = texture->desc().Width * texture->format().bytesPerPixel;
        if (srcRowPitch < row) {
            noteMisuse("UpdateSubresource: row pitch " + std::to_string(srcRowPitch) + " shorter than a row of " +
                       std::to_string(row) + " bytes");
            return;
        }
        texture->upload(srcData, srcRowPitch);
    } else if (Buffer* buffer = asBuffer(dst)) {
        // No length is passed on, so srcData must cover the whole buffer; the row pitch plays no
        // part.
        buffer->upload(srcData);
    }
}

void DeviceContext::OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView*)
{
    enterCall("OMSetRenderTargets", {}, [&] { return std::to_string(numViews); });
    // Only the first view is used. A count of zero or a null array unbinds the target, and Draw
    // then refuses to run.
    target_ = numViews > 0 && views ? static_cast<RenderTargetView*>(views[0]) : nullptr;
}

void DeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT colorRGBA[4])
{
    enterCall("ClearRenderTargetView");
    if (!view)
        return;
    gl_->makeCurrent();
    // A clear writes every channel, whatever the blend state's write mask.
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Clears the view's own framebuffer by name, so neither the bound target nor the viewport
    // matters. The colour mask changed above need not be restored, since applyBlend sets it again
    // for each draw.
    glClearNamedFramebufferfv(static_cast<RenderTargetView*>(view)->framebuffer(), GL_COLOR, 0, colorRGBA);
    gl_->check("ClearRenderTargetView");
}

void DeviceContext::RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports)
{
    enterCall("RSSetViewports", {}, [&] {
        return numViewports ? std::to_string(viewports[0].TopLeftX) + "," + std::to_string(viewports[0].TopLeftY) +
                                  " " + std::to_string(viewports[0].Width) + "x" + std::to_string(viewports[0].Height)
                            : std::string("0");
    });
    // Only the first viewport is kept; passing none makes Draw refuse until one is set.
    viewportSet_ = numViewports > 0 && viewports;
    if (viewportSet_)
        viewport_ = viewports[0];
}

void DeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology)
{
    enterCall("IASetPrimitiveTopology", {}, [&] { return std::to_string(topology); });
    topology_ = topology;
}

void DeviceContext::VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT)
{
    enterCall("VSSetShader");
    vs_ = static_cast<VertexShader*>(shader);
}

void DeviceContext::PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT)
{
    enterCall("PSSetShader");
    ps_ = static_cast<PixelShader*>(shader);
}

void DeviceContext::VSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers)
{
    enterCall("VSSetConstantBuffers", {}, [&] { return std::to_string(startSlot); });
    setSlots(vsBuffers_, startSlot, numBuffers, buffers, "VSSetConstantBuffers");
}

void DeviceContext::PSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers)
{
    enterCall("PSSetConstantBuffers", {}, [&] { return std::to_string(startSlot); });
    setSlots(psBuffers_, startSlot, numBuffers, buffers, "PSSetConstantBuffers");
}

void DeviceContext::PSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views)
{
    enterCall("PSSetShaderResources", {}, [&] {
        std::string text = std::to_string(startSlot);
        for (UINT i = 0; i < numViews; ++i)
            text += views && views[i] ? " view" : " null";
        return text;
    });
    setSlots(psViews_, startSlot, numViews, views, "PSSetShaderResources");
}

void DeviceContext::PSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers)
{
    enterCall("PSSetSamplers", {}, [&] { return std::to_string(startSlot); });
    setSlots(psSamplers_, startSlot, numSamplers, samplers, "PSSetSamplers");
}

void DeviceContext::OMSetBlendState(ID3D11BlendState* state, const FLOAT blendFactor[4], UINT sampleMask)
{
    enterCall("OMSetBlendState", state ? "on" : "off", [&] { return "mask=" + std::to_string(sampleMask); });
    blend_ = static_cast<BlendState*>(state);
    if (blendFactor) {
        for (int i = 0; i < 4; ++i)
            blendFactor_[i] = blendFactor[i];
    } else {
        // A null factor means 1 in every channel, as in Direct3D.
        blendFactor_ = {1, 1, 1, 1};
    }
}

void DeviceContext::applyBlend()
{
    // No state means no blending and all channels written. A state with blending off still has its
    // write mask applied.
    if (!blend_ || !blend_->target().BlendEnable) {
        glDisablei(GL_BLEND, 0);
        applyWriteMask(blend_ ? blend_->target().RenderTargetWriteMask : D3D11_COLOR_WRITE_ENABLE_ALL);
        return;
    }
    const D3D11_RENDER_TARGET_BLEND_DESC& t = blend_->target();
    glEnablei(GL_BLEND, 0);
    // With SRC_ALPHA and INV_SRC_ALPHA as colour factors, a source alpha of 0.25 gives a quarter
    // of the new colour plus three quarters of the old.
    glBlendFuncSeparatei(0, glBlend(t.SrcBlend), glBlend(t.DestBlend), glBlend(t.SrcBlendAlpha),
                         glBlend(t.DestBlendAlpha));
    glBlendEquationSeparatei(0, GL_FUNC_ADD, GL_FUNC_ADD);
    glBlendColor(blendFactor_[0], blendFactor_[1], blendFactor_[2], blendFactor_[3]);
    applyWriteMask(t.RenderTargetWriteMask);
}

void DeviceContext::Draw(UINT vertexCount, UINT startVertexLocation)
{
    enterCall("Draw", {}, [&] { return std::to_string(vertexCount); });
    if (!target_ || !vs_ || !ps_ || !viewportSet_ ||
        (topology_ != D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP && topology_ != D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST)) {
        noteMisuse("Draw without a render target, both shaders, a viewport and a topology");
        return;
    }
    // Comes after the checks, so an incomplete pipeline is still reported when nothing is
    // rasterised.
    if (rasterOff())
        return;
    gl_->makeCurrent();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_->framebuffer());
    glViewportIndexedf(0, viewport_.TopLeftX, viewport_.TopLeftY, viewport_.Width, viewport_.Height);
    glDepthRangeIndexed(0, viewport_.MinDepth, viewport_.MaxDepth);
    // OpenGL has one row of uniform buffer bindings for all stages, so vertex slot s sits at s and
    // pixel slot s at psBlockBase + s.
    static_assert(psBlockBase + slots <= std::tuple_size_v<BoundBlocks>);
    BoundBlocks blocks{};
    for (UINT slot = 0; slot < slots; ++slot)
        blocks[psBlockBase + slot] = psBuffers_[slot] ? &psBuffers_[slot]->contents() : nullptr;
    // The pixel shader is chosen by what the bound constant buffers hold at this moment, so an
    // UpdateSubresource between two draws can change which program runs.
    const PixelShader::Compiled ps = ps_->forBlocks(blocks);
    glUseProgram(gl_->program(vs_->serial(), vs_->name(), ps.serial, ps.name));
    for (UINT slot = 0; slot < slots; ++slot) {
        // Empty slots are bound to 0, so that no buffer from an earlier draw stays visible to this
        // one.
        glBindBufferBase(GL_UNIFORM_BUFFER, slot, vsBuffers_[slot] ? vsBuffers_[slot]->name() : 0);
        glBindBufferBase(GL_UNIFORM_BUFFER, psBlockBase + slot, psBuffers_[slot] ? psBuffers_[slot]->name() : 0);
    }
    // Direct3D numbers textures and samplers separately, while an OpenGL unit holds one of each.
    // The texture slot names the unit: texture 2 read with sampler 0 puts both on unit 2.
    for (const SamplerBinding& b : ps_->samplers()) {
        if (b.textureSlot >= slots || b.samplerSlot >= slots)
            continue;
        const ShaderResourceView* view = psViews_[b.textureSlot].Get();
        const SamplerState* sampler = psSamplers_[b.samplerSlot].Get();
        glBindTextureUnit(b.textureSlot, view ? view->texture()->name() : 0);
        // With sampler 0 bound, OpenGL falls back to the texture's own sampling parameters.
        glBindSampler(b.textureSlot, sampler ? sampler->name() : 0);
    }
    applyBlend();
    // Four vertices make two triangles as a strip; as a list the same two need six.
    const GLenum mode = topology_ == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
    glDrawArrays(mode, static_cast<GLint>(startVertexLocation), static_cast<GLsizei>(vertexCount));
    gl_->check("Draw");
}

void DeviceContext::CopyResource(ID3D11Resource* dst, ID3D11Resource* src)
{
    enterCall("CopyResource");
    Texture2D* to = asTexture(dst);
    Texture2D* from = asTexture(src);
    // Copying a texture onto itself is refused as well, as is anything that is not a texture.
    if (!to || !from || to == from || to->desc().Width != from->desc().Width ||
        to->desc().Height != from->desc().Height || to->desc().Format != from->desc().Format) {
        noteMisuse("CopyResource between textures of different size or format");
        return;
    }
    if (rasterOff())
        return;
    gl_->makeCurrent();
    // Copies the texels of level 0 directly, without framebuffer or blending. One level is the
    // whole texture, since validTexture admits no more.
    glCopyImageSubData(from->name(), GL_TEXTURE_2D, 0, 0, 0, 0, to->name(), GL_TEXTURE_2D, 0, 0, 0, 0,
                       static_cast<GLsizei>(from->desc().Width), static_cast<GLsizei>(from->desc().Height), 1);
    gl_->check("CopyResource");
}

}  // namespace platform::gpu
