// What the layer's shader byte code holds: the GLSL a vertex or pixel shader is made of and the
// texture-and-sampler pairs it samples. Plain records; any thread.
#pragma once

#include "platform/gpu/detail/GlContext.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gpu {

// A combined texture-and-sampler of a pixel shader: texture register t, sampler register s.
struct SamplerBinding {
    std::uint32_t textureSlot;
    std::uint32_t samplerSlot;
};

// Vertex and pixel shaders share this: the compiled GL shader and what it samples.
struct ShaderCode {
    GLenum stage = 0;
    std::string entryPoint;
    std::vector<SamplerBinding> samplers;
    std::string glsl;
};

// The byte code D3DCompile hands out and the shader creation reads back.
std::vector<std::uint8_t> encodeShaderCode(const ShaderCode& code);
bool decodeShaderCode(const void* bytes, std::size_t size, ShaderCode& code);

}  // namespace platform::gpu
