#include "platform/gpu/detail/KnownShaders.h"

namespace platform::gpu {

std::optional<ShaderCode> knownShader(std::string_view source, std::string_view entry, std::string_view target)
{
    const std::uint64_t digest = sourceDigest(source);
    for (const KnownShader& known : knownShaders()) {
        // The digest only narrows the search: the whole text must match, so no other source is
        // ever taken for a known one.
        if (known.sourceDigest != digest || known.entryPoint != entry || known.target != target ||
            known.source != source)
            continue;
        ShaderCode code;
        code.stage = known.stage;
        code.entryPoint = std::string(known.entryPoint);
        code.samplers.assign(known.samplers, known.samplers + known.samplerCount);
        code.glsl = std::string(known.glsl);
        return code;
    }
    return std::nullopt;
}

}  // namespace platform::gpu
