/*
 * Implements D3DCompile, turning HLSL source into a blob that holds encoded GLSL. A call passes
 * through enterCall, which can log it or make it fail, then through the table of shaders
 * translated by the build, and only on a miss through translateHlsl. Both routes end in
 * encodeShaderCode, so a caller cannot tell from the blob's layout which one was taken.
 */
#include "platform/gpu/D3DCompiler.h"

#include "platform/gpu/detail/Blob.h"
#include "platform/gpu/detail/HlslTranslation.h"
#include "platform/gpu/detail/KnownShaders.h"
#include "platform/gpu/detail/Seam.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::gpu {

namespace {

void handOut(win::ID3DBlob** blob, const std::string& text)
{
    if (blob)
        *blob = new Blob(std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

}  // namespace platform::gpu

namespace win {
inline namespace gpu {

HRESULT D3DCompile(LPCVOID srcData, SIZE_T srcDataSize, LPCSTR sourceName, const D3D_SHADER_MACRO* defines,
                   ID3DInclude* include, LPCSTR entrypoint, LPCSTR target, UINT flags1, UINT flags2,
                   ID3DBlob** code, ID3DBlob** errorMsgs)
{
    using namespace platform::gpu;
    // Both outputs are cleared before the arguments are checked, so a failed call leaves null
    // there and not an old pointer that the caller might release.
    if (code)
        *code = nullptr;
    if (errorMsgs)
        *errorMsgs = nullptr;
    if (!srcData || !entrypoint || !target || !code)
        return E_INVALIDARG;
    const CallOutcome call = enterCall("D3DCompile", entrypoint, [&] {
        return std::string(target) + " source=" + (sourceName ? sourceName : "none") +
               " defines=" + (defines ? "some" : "none") + " include=" + (include ? "some" : "none") +
               " flags=" + std::to_string(flags1) + "," + std::to_string(flags2);
    });
    // A fault armed with failGpuCalls ends the call here; with an empty message errorMsgs stays
    // null.
    if (call.fail) {
        if (!call.message.empty())
            handOut(errorMsgs, call.message);
        return E_FAIL;
    }
    if (defines || include)
        return E_NOTIMPL;
    const std::string_view source(static_cast<const char*>(srcData), srcDataSize);
    // The program's own sources were translated by the build; only others are compiled here.
    if (const std::optional<ShaderCode> known = knownShader(source, entrypoint, target)) {
        *code = new Blob(encodeShaderCode(*known));
        return S_OK;
    }
    // Counted before translating, so a source that fails to translate counts as well.
    noteRunTimeTranslation();
    const TranslatedShader translated = translateHlsl(source, entrypoint, target);
    if (!translated.ok) {
        handOut(errorMsgs, translated.log);
        return E_FAIL;
    }
    *code = new Blob(encodeShaderCode(translated.code));
    return S_OK;
}

}  // namespace gpu
}  // namespace win
