/*
 * Translates one HLSL entry point to GLSL in two stages, with SPIR-V held in memory between them.
 * translateHlsl picks the shader stage from the target, hlslToSpirv parses and links with glslang,
 * and spirvToGlsl rewrites bindings and names before SPIRV-Cross prints the text. Besides the
 * text, the result carries the texture and sampler slot pairs, which GLSL alone would lose. Either
 * stage reports failure by returning false, normally with the library's message in the log.
 */
#include "platform/gpu/detail/HlslTranslation.h"

#include "platform/gpu/detail/DeviceContext.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <cstring>
#include <mutex>
#include <string>

namespace platform::gpu {

namespace {

// HLSL to SPIR-V with glslang's HLSL front end, registers kept as bindings.
bool hlslToSpirv(const std::string& source, const char* entry, EShLanguage stage, std::vector<unsigned>& spirv,
                 std::string& log)
{
    // glslang needs its process-wide setup before the first parse; call_once makes threads that
    // arrive together wait until one of them has done it.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });

    glslang::TShader shader(stage);
    const char* text = source.c_str();
    const int length = static_cast<int>(source.size());
    // glslang keeps the pointers and does not copy the text, so source, text and length must stay
    // alive until parse has returned.
    shader.setStringsWithLengths(&text, &length, 1);
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // The first name goes into the SPIR-V, the second selects the HLSL function; giving both the
    // same value means that nothing is renamed.
    shader.setEntryPoint(entry);
    shader.setSourceEntryPoint(entry);
    const auto messages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        log = shader.getInfoLog();
        return false;
    }
    // Declared after shader so that it is destroyed first: glslang requires a program to go before
    // the shaders linked into it.
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) {
        log = program.getInfoLog();
        return false;
    }
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv);
    return true;
}

// Destroys the context on each way out of spirvToGlsl. The parsed code, the compiler, the error
// string and the GLSL text all belong to the context, so whatever must survive is copied into a
// std::string first.
struct SpvcContext {
    spvc_context context = nullptr;
    ~SpvcContext()
    {
        if (context)
            spvc_context_destroy(context);
    }
};

// SPIR-V to GLSL 4.50: each texture and sampler pair becomes one combined sampler on the
// texture's unit; the pixel stage's uniform blocks move past the vertex stage's, renamed.
bool spirvToGlsl(const std::vector<unsigned>& spirv, bool pixelStage, ShaderCode& code, std::string& log)
{
    SpvcContext holder;
    if (spvc_context_create(&holder.context) != SPVC_SUCCESS)
        return false;
    spvc_context ctx = holder.context;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    if (spvc_context_parse_spirv(ctx, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(ctx, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
            SPVC_SUCCESS ||
        spvc_compiler_build_combined_image_samplers(compiler) != SPVC_SUCCESS) {
        log = spvc_context_get_last_error_string(ctx);
        return false;
    }
    // HLSL declares textures and samplers apart, while OpenGL's GLSL has only combined ones. A
    // texture in t3 read through the sampler in s1 becomes one combined sampler with binding 3,
    // and the pair {3, 1} is recorded so that sampler state 1 can be bound to unit 3 at draw time.
    const spvc_combined_image_sampler* combined = nullptr;
    size_t count = 0;
    spvc_compiler_get_combined_image_samplers(compiler, &combined, &count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned texture = spvc_compiler_get_decoration(compiler, combined[i].image_id, SpvDecorationBinding);
        const unsigned sampler = spvc_compiler_get_decoration(compiler, combined[i].sampler_id, SpvDecorationBinding);
        spvc_compiler_set_decoration(compiler, combined[i].combined_id, SpvDecorationBinding, texture);
        code.samplers.push_back({texture, sampler});
    }
    // Direct3D numbers constant buffers separately for each stage, but a linked OpenGL program has
    // one set of uniform block bindings. Without the shift, b0 of the pixel shader and b0 of the
    // vertex shader would read the same buffer. Whoever binds the buffers must add the same
    // psBlockBase.
    if (pixelStage) {
        spvc_resources resources = nullptr;
        const spvc_reflected_resource* blocks = nullptr;
        size_t blockCount = 0;
        spvc_compiler_create_shader_resources(compiler, &resources);
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &blocks, &blockCount);
        for (size_t i = 0; i < blockCount; ++i) {
            const unsigned binding = spvc_compiler_get_decoration(compiler, blocks[i].id, SpvDecorationBinding);
            spvc_compiler_set_decoration(compiler, blocks[i].id, SpvDecorationBinding,
                                         binding + DeviceContext::psBlockBase);
            // GLSL links blocks of one name across stages; these are the pixel stage's own.
            const std::string name = std::string("ps_") + spvc_compiler_get_name(compiler, blocks[i].base_type_id);
            // The block's name in GLSL comes from its type and not from the variable, hence
            // base_type_id here, while the binding above is set on the variable's own id.
            spvc_compiler_set_name(compiler, blocks[i].base_type_id, name.c_str());
        }
    }
    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(compiler, &options);
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    // With Vulkan semantics off the output is plain OpenGL GLSL, which is why the samplers had to
    // be combined before this point.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    spvc_compiler_install_compiler_options(compiler, options);
    const char* glsl = nullptr;
    if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS) {
        log = spvc_context_get_last_error_string(ctx);
        return false;
    }
    code.glsl = glsl;
    return true;
}

}  // namespace

// The target is compared exactly, including case. On failure ok stays false and code may be partly
// filled, so callers must test ok before using it.
TranslatedShader translateHlsl(std::string_view source, const char* entry, const char* target)
{
    TranslatedShader result;
    const bool vertex = std::strcmp(target, "vs_5_0") == 0;
    const bool pixel = std::strcmp(target, "ps_5_0") == 0;
    if (!vertex && !pixel) {
        result.log = std::string("unsupported target ") + target;
        return result;
    }
    std::vector<unsigned> spirv;
    if (!hlslToSpirv(std::string(source), entry, vertex ? EShLangVertex : EShLangFragment, spirv, result.log))
        return result;
    result.code.stage = vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
    result.code.entryPoint = entry;
    result.ok = spirvToGlsl(spirv, pixel, result.code, result.log);
    return result;
}

}  // namespace platform::gpu
