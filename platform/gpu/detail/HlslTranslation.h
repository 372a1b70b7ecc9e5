// HLSL to the GLSL 4.50 the layer's shaders are made of: glslang's HLSL front end to SPIR-V,
// SPIRV-Cross to GLSL. D3DCompile runs it for a source the build has not translated, and the
// build runs it over the program's own sources. Any thread.
#pragma once

#include "platform/gpu/detail/ShaderCode.h"

#include <string>
#include <string_view>

namespace platform::gpu {

struct TranslatedShader {
    bool ok = false;
    std::string log;  // the compiler's message text on failure
    ShaderCode code;
};

// TARGET "vs_5_0" or "ps_5_0"; any other fails with a message.
TranslatedShader translateHlsl(std::string_view source, const char* entry, const char* target);

}  // namespace platform::gpu
