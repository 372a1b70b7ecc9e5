// The Direct3D objects a device makes, each holding its OpenGL object and the context it lives
// in. GUI thread.
#pragma once

#include "platform/gpu/D3D11.h"
#include "platform/gpu/detail/ComObject.h"
#include "platform/gpu/detail/Formats.h"
#include "platform/gpu/detail/GlContext.h"
#include "platform/gpu/detail/ShaderCode.h"
#include "platform/gpu/detail/UniformTests.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::gpu {

using GlContextPtr = std::shared_ptr<GlContext>;

class Texture2D final : public ComObject<win::ID3D11Texture2D, win::ID3D11Resource,
                                         win::ID3D11DeviceChild, win::IUnknown> {
public:
    // Null when OpenGL refuses the storage.
    static Texture2D* make(GlContextPtr gl, const win::D3D11_TEXTURE2D_DESC& desc, const FormatInfo& format);
    void GetDesc(win::D3D11_TEXTURE2D_DESC* desc) override { *desc = desc_; }

    const win::D3D11_TEXTURE2D_DESC& desc() const { return desc_; }
    const FormatInfo& format() const { return format_; }
    GLuint name() const { return texture_; }
    GlContext& gl() const { return *gl_; }
    // Replaces the whole image from rows ROW_PITCH bytes apart.
    void upload(const void* data, win::UINT rowPitch);
    // The whole image, rows top first, in the format's own layout.
    std::vector<std::uint8_t> readBack() const;

private:
    Texture2D(GlContextPtr gl, const win::D3D11_TEXTURE2D_DESC& desc, const FormatInfo& format);
    ~Texture2D() override;

    GlContextPtr gl_;
    win::D3D11_TEXTURE2D_DESC desc_;
    const FormatInfo& format_;
    GLuint texture_ = 0;
};

class Buffer final : public ComObject<win::ID3D11Buffer, win::ID3D11Resource,
                                      win::ID3D11DeviceChild, win::IUnknown> {
public:
    Buffer(GlContextPtr gl, const win::D3D11_BUFFER_DESC& desc, const void* initial);
    GLuint name() const { return buffer_; }
    win::UINT size() const { return desc_.ByteWidth; }
    void upload(const void* data);
    // What was last uploaded, kept for the shaders' uniform tests.
    const std::vector<std::uint8_t>& contents() const { return contents_; }

private:
    ~Buffer() override;

    GlContextPtr gl_;
    win::D3D11_BUFFER_DESC desc_;
    GLuint buffer_ = 0;
    std::vector<std::uint8_t> contents_;
};

class ShaderResourceView final
    : public ComObject<win::ID3D11ShaderResourceView, win::ID3D11View,
                       win::ID3D11DeviceChild, win::IUnknown> {
public:
    explicit ShaderResourceView(Texture2D* texture) : texture_(texture) {}
    void GetResource(win::ID3D11Resource** resource) override;
    Texture2D* texture() const { return texture_.Get(); }

private:
    win::ComPtr<Texture2D> texture_;
};

class RenderTargetView final
    : public ComObject<win::ID3D11RenderTargetView, win::ID3D11View,
                       win::ID3D11DeviceChild, win::IUnknown> {
public:
    // Null when the texture cannot be drawn into.
    static RenderTargetView* make(Texture2D* texture);
    void GetResource(win::ID3D11Resource** resource) override;
    Texture2D* texture() const { return texture_.Get(); }
    GLuint framebuffer() const { return framebuffer_; }

private:
    RenderTargetView(Texture2D* texture, GLuint framebuffer) : texture_(texture), framebuffer_(framebuffer) {}
    ~RenderTargetView() override;

    win::ComPtr<Texture2D> texture_;
    GLuint framebuffer_ = 0;
};

template <typename Interface>
class Shader final
    : public ComObject<Interface, win::ID3D11DeviceChild, win::IUnknown> {
public:
    // Null when the byte code is not this layer's or does not compile for its stage.
    static Shader* make(GlContextPtr gl, const ShaderCode& code);
    GLuint name() const { return shader_; }
    std::uint64_t serial() const { return serial_; }
    const std::vector<SamplerBinding>& samplers() const { return samplers_; }

    struct Compiled {
        GLuint name;
        std::uint64_t serial;
    };
    // The shader to draw with for the bound BLOCKS: without uniform tests this one, else the
    // variant for their outcomes, compiled at its first use (this one when that fails).
    Compiled forBlocks(const BoundBlocks& blocks);

private:
    Shader(GlContextPtr gl, GLuint shader, const ShaderCode& code);
    ~Shader() override;

    GlContextPtr gl_;
    GLuint shader_;
    std::uint64_t serial_;
    std::vector<SamplerBinding> samplers_;
    GLenum stage_;
    std::string glsl_;
    std::vector<UniformTest> tests_;
    std::map<std::uint64_t, Compiled> variants_;
};

using VertexShader = Shader<win::ID3D11VertexShader>;
using PixelShader = Shader<win::ID3D11PixelShader>;

class SamplerState final
    : public ComObject<win::ID3D11SamplerState, win::ID3D11DeviceChild, win::IUnknown> {
public:
    SamplerState(GlContextPtr gl, const win::D3D11_SAMPLER_DESC& desc);
    GLuint name() const { return sampler_; }

private:
    ~SamplerState() override;

    GlContextPtr gl_;
    GLuint sampler_ = 0;
};

class BlendState final
    : public ComObject<win::ID3D11BlendState, win::ID3D11DeviceChild, win::IUnknown> {
public:
    explicit BlendState(const win::D3D11_BLEND_DESC& desc) : desc_(desc) {}
    const win::D3D11_RENDER_TARGET_BLEND_DESC& target() const { return desc_.RenderTarget[0]; }

private:
    win::D3D11_BLEND_DESC desc_;
};

}  // namespace platform::gpu
