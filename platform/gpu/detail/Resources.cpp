/*
 * Implements the Direct3D objects on top of OpenGL names, and the byte format in which shader code
 * travels inside blobs. An object that owns a GL name also shares the context, and makes it
 * current before creating, changing or deleting that name. Things that can be refused (textures,
 * render targets, shaders) are made by a static make that returns null, while buffers and samplers
 * report errors through the context's check. A Buffer keeps a copy of its bytes so that Shader can
 * pick a variant for the uniform values bound at a draw. encodeShaderCode and decodeShaderCode
 * mirror each other and must be changed together.
 */
#include "platform/gpu/detail/Resources.h"

#include <cstring>

namespace platform::gpu {

using namespace win;

// Only stores its arguments; make creates the GL name afterwards. The format is held by reference,
// so the FormatInfo must outlive the texture.
Texture2D::Texture2D(GlContextPtr gl, const D3D11_TEXTURE2D_DESC& desc, const FormatInfo& format)
    : gl_(std::move(gl)), desc_(desc), format_(format)
{
}

Texture2D* Texture2D::make(GlContextPtr gl, const D3D11_TEXTURE2D_DESC& desc, const FormatInfo& format)
{
    gl->makeCurrent();
    auto* texture = new Texture2D(gl, desc, format);
    glCreateTextures(GL_TEXTURE_2D, 1, &texture->texture_);
    const auto width = static_cast<GLsizei>(desc.Width);
    const auto height = static_cast<GLsizei>(desc.Height);
    if (format.layoutFormat != 0) {
        // Only an unsized format given with its transfer form chooses the layout; there is no
        // direct-state call for it, and every draw binds its own texture units again.
        glBindTexture(GL_TEXTURE_2D, texture->texture_);
        // The null pointer allocates the image without filling it; its contents are undefined
        // until an upload or a draw.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.layoutFormat), width, height, 0,
                     format.transferFormat, format.transferType, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        glTextureStorage2D(texture->texture_, 1, format.internalFormat, width, height);
    }
    // The texture has a single level. An image made with glTexImage2D would otherwise count as
    // incomplete under the mipmap filters that SamplerState sets, because OpenGL expects a full
    // chain by default.
    glTextureParameteri(texture->texture_, GL_TEXTURE_MAX_LEVEL, 0);
    // Reading the error also clears it, so a refused storage comes back as null and is not noted
    // as misuse by a later check.
    if (glGetError() != GL_NO_ERROR) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

Texture2D::~Texture2D()
{
    gl_->makeCurrent();
    glDeleteTextures(1, &texture_);
}

// A pitch that is a whole number of pixels goes to OpenGL directly: 1024 bytes at 4 bytes per
// pixel is a row length of 256. A pitch of 1026 cannot be expressed that way, so the rows are
// first copied together without gaps. DATA must reach to the end of the last row.
void Texture2D::upload(const void* data, UINT rowPitch)
{
    gl_->makeCurrent();
    const UINT bpp = format_.bytesPerPixel;
    const GLsizei w = static_cast<GLsizei>(desc_.Width);
    const GLsizei h = static_cast<GLsizei>(desc_.Height);
    if (rowPitch % bpp == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / bpp));
        glTextureSubImage2D(texture_, 0, 0, 0, w, h, format_.transferFormat, format_.transferType, data);
        // The row length belongs to the context and not to the texture; left set, it would skew
        // later uploads, including the packed one below, which relies on 0 meaning no gap between
        // rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        // OpenGL counts row lengths in pixels; Direct3D takes any byte pitch.
        const std::size_t row = static_cast<std::size_t>(w) * bpp;
        std::vector<std::uint8_t> tight(row * static_cast<std::size_t>(h));
        for (GLsizei y = 0; y < h; ++y)
            std::memcpy(&tight[y * row], static_cast<const std::uint8_t*>(data) + std::size_t{rowPitch} * y, row);
        glTextureSubImage2D(texture_, 0, 0, 0, w, h, format_.transferFormat, format_.transferType, tight.data());
    }
    gl_->check("UpdateSubresource");
}

// Rows come back in the order upload wrote them, without a flip. A 640 by 480 image at 4 bytes per
// pixel gives 1,228,800 bytes, and that size is passed along so OpenGL cannot write past the
// vector.
std::vector<std::uint8_t> Texture2D::readBack() const
{
    gl_->makeCurrent();
    std::vector<std::uint8_t> bytes(std::size_t{desc_.Width} * desc_.Height * format_.bytesPerPixel);
    glGetTextureImage(texture_, 0, format_.transferFormat, format_.transferType,
                      static_cast<GLsizei>(bytes.size()), bytes.data());
    gl_->check("read-back");
    return bytes;
}

Buffer::Buffer(GlContextPtr gl, const D3D11_BUFFER_DESC& desc, const void* initial)
    : gl_(std::move(gl)), desc_(desc)
{
    gl_->makeCurrent();
    glCreateBuffers(1, &buffer_);
    // The copy starts as zeros when there is no initial data, so it has ByteWidth bytes from the
    // beginning.
    contents_.assign(desc.ByteWidth, 0);
    if (initial)
        std::memcpy(contents_.data(), initial, desc.ByteWidth);
    // This storage can never be resized, and without the dynamic bit glNamedBufferSubData in
    // upload would be refused.
    glNamedBufferStorage(buffer_, desc.ByteWidth, initial, GL_DYNAMIC_STORAGE_BIT);
    gl_->check("CreateBuffer");
}

Buffer::~Buffer()
{
    gl_->makeCurrent();
    glDeleteBuffers(1, &buffer_);
}

// Replaces the whole buffer, so DATA must hold ByteWidth bytes. The GL store and contents_ have to
// change together: shaders choose their variant from contents_, and a stale copy would select one
// for old uniform values.
void Buffer::upload(const void* data)
{
    gl_->makeCurrent();
    glNamedBufferSubData(buffer_, 0, desc_.ByteWidth, data);
    std::memcpy(contents_.data(), data, desc_.ByteWidth);
}

// The caller receives a reference of its own and must release it, as COM requires.
void ShaderResourceView::GetResource(ID3D11Resource** resource)
{
    texture_->AddRef();
    *resource = texture_.Get();
}

RenderTargetView* RenderTargetView::make(Texture2D* texture)
{
    texture->gl().makeCurrent();
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture->name(), 0);
    if (glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // No object owns the framebuffer yet, so it has to be deleted by hand here.
        glDeleteFramebuffers(1, &framebuffer);
        return nullptr;
    }
    return new RenderTargetView(texture, framebuffer);
}

// The texture is still held while this body runs, since members are destroyed after it; that keeps
// the context reachable for the delete.
RenderTargetView::~RenderTargetView()
{
    texture_->gl().makeCurrent();
    glDeleteFramebuffers(1, &framebuffer_);
}

void RenderTargetView::GetResource(ID3D11Resource** resource)
{
    texture_->AddRef();
    *resource = texture_.Get();
}

namespace {

// The compiled GL shader of GLSL, or 0 with the compiler's log noted as misuse.
GLuint compileGlsl(GLenum stage, const std::string& glsl, const std::string& entryPoint)
{
    const GLuint shader = glCreateShader(stage);
    const char* text = glsl.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    // A longer log is cut to fit, with its terminator kept.
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    noteMisuse(std::string("shader ") + entryPoint + " does not compile in OpenGL: " + log);
    glDeleteShader(shader);
    return 0;
}

}  // namespace

// Returns null when OpenGL rejects the text; compileGlsl has noted the reason by then.
template <typename Interface>
Shader<Interface>* Shader<Interface>::make(GlContextPtr gl, const ShaderCode& code)
{
    gl->makeCurrent();
    const GLuint shader = compileGlsl(code.stage, code.glsl, code.entryPoint);
    if (!shader)
        return nullptr;
    return new Shader(std::move(gl), shader, code);
}

template <typename Interface>
Shader<Interface>::Shader(GlContextPtr gl, GLuint shader, const ShaderCode& code)
    : gl_(std::move(gl)), shader_(shader), serial_(nextShaderSerial()), samplers_(code.samplers), stage_(code.stage),
      glsl_(code.glsl), tests_(findUniformTests(code.glsl))
{
}

template <typename Interface>
Shader<Interface>::~Shader()
{
    gl_->makeCurrent();
    glDeleteShader(shader_);
    // A variant that failed to compile is stored under shader_ itself, which is already deleted
    // above, so it is skipped.
    for (const auto& [outcomes, variant] : variants_) {
        if (variant.name != shader_)
            glDeleteShader(variant.name);
    }
}

// The outcomes of the uniform tests are the key: two draws whose values differ but whose tests
// come out alike share one variant, and a new combination costs one compile.
template <typename Interface>
typename Shader<Interface>::Compiled Shader<Interface>::forBlocks(const BoundBlocks& blocks)
{
    if (tests_.empty())
        return {shader_, serial_};
    const std::uint64_t outcomes = uniformOutcomes(tests_, blocks);
    const auto known = variants_.find(outcomes);
    if (known != variants_.end())
        return known->second;
    gl_->makeCurrent();
    const GLuint variant = compileGlsl(stage_, specialisedGlsl(glsl_, tests_, outcomes), "variant");
    // A variant gets its own serial, because GlContext::program keys linked programs by serial and
    // would otherwise hand back the program of the unspecialised shader. A failed compile is
    // stored as the original shader, so it is not tried again on each draw.
    const Compiled compiled = variant ? Compiled{variant, nextShaderSerial()} : Compiled{shader_, serial_};
    variants_.emplace(outcomes, compiled);
    return compiled;
}

// The member bodies are visible only in this file, so the interfaces that other files use must be
// instantiated here; a further one would need its own line.
template class Shader<ID3D11VertexShader>;
template class Shader<ID3D11PixelShader>;

namespace {

// Modes without a case of their own, such as border, clamp to the edge.
GLint wrapMode(D3D11_TEXTURE_ADDRESS_MODE mode)
{
    switch (mode) {
    case D3D11_TEXTURE_ADDRESS_WRAP:
        return GL_REPEAT;
    case D3D11_TEXTURE_ADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_CLAMP_TO_EDGE;
    }
}

}  // namespace

SamplerState::SamplerState(GlContextPtr gl, const D3D11_SAMPLER_DESC& desc) : gl_(std::move(gl))
{
    gl_->makeCurrent();
    glCreateSamplers(1, &sampler_);
    // Only this filter value selects linear sampling; any other one samples the nearest texel.
    const bool linear = desc.Filter == D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, wrapMode(desc.AddressU));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, wrapMode(desc.AddressV));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_R, wrapMode(desc.AddressW));
    glSamplerParameterf(sampler_, GL_TEXTURE_LOD_BIAS, desc.MipLODBias);
    glSamplerParameterf(sampler_, GL_TEXTURE_MIN_LOD, desc.MinLOD);
    glSamplerParameterf(sampler_, GL_TEXTURE_MAX_LOD, desc.MaxLOD);
    gl_->check("CreateSamplerState");
}

SamplerState::~SamplerState()
{
    gl_->makeCurrent();
    glDeleteSamplers(1, &sampler_);
}

namespace {

constexpr std::uint32_t shaderMagic = 0x4C475643;  // "CVGL"

// Writes the low byte first whatever the machine's own order: the magic 0x4C475643 becomes 43 56
// 47 4C.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length goes in front and no terminator follows, so the text may contain any bytes.
void putText(std::vector<std::uint8_t>& out, const std::string& text)
{
    put32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Reads what put32 and putText wrote. Once ok is false it never turns true again, so a caller may
// read several values and test it once, but must not use them before that test.
struct Reader {
    const std::uint8_t* at;
    const std::uint8_t* end;
    bool ok = true;

    std::uint32_t get32()
    {
        if (end - at < 4) {
            ok = false;
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t{at[i]} << (8 * i);
        at += 4;
        return v;
    }
    std::string getText()
    {
        const std::uint32_t n = get32();
        // The length is checked against the bytes that remain before anything is read, so a false
        // length cannot lead past the end.
        if (!ok || static_cast<std::uint32_t>(end - at) < n) {
            ok = false;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(at), n);
        at += n;
        return text;
    }
};

}  // namespace

// The order is magic, stage, entry point, sampler count, slot pairs, GLSL. With the entry point
// "main", one pair and n bytes of GLSL this takes 32 + n bytes.
std::vector<std::uint8_t> encodeShaderCode(const ShaderCode& code)
{
    std::vector<std::uint8_t> out;
    put32(out, shaderMagic);
    put32(out, code.stage);
    putText(out, code.entryPoint);
    put32(out, static_cast<std::uint32_t>(code.samplers.size()));
    for (const SamplerBinding& b : code.samplers) {
        put32(out, b.textureSlot);
        put32(out, b.samplerSlot);
    }
    putText(out, code.glsl);
    return out;
}

// Returns false for null, a wrong magic or cut-off data. CODE may be partly overwritten by then
// and should be used only after true.
bool decodeShaderCode(const void* bytes, std::size_t size, ShaderCode& code)
{
    if (!bytes)
        return false;
    Reader r{static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size};
    if (r.get32() != shaderMagic)
        return false;
    code.stage = r.get32();
    code.entryPoint = r.getText();
    const std::uint32_t count = r.get32();
    // The limit is tested before the loop, so a damaged count cannot make the vector grow without
    // bound.
    if (!r.ok || count > 128)
        return false;
    code.samplers.clear();
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        const std::uint32_t t = r.get32();
        const std::uint32_t s = r.get32();
        code.samplers.push_back({t, s});
    }
    code.glsl = r.getText();
    // Bytes left over after the GLSL also make the blob invalid.
    return r.ok && r.at == r.end;
}

}  // namespace platform::gpu
