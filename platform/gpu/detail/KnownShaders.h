// The program's own shader sources, translated by the build (platform/buildtools): D3DCompile of
// one of them, byte for byte, with the same entry point and target takes the build's result and
// compiles nothing. Any thread; the table is constant.
#pragma once

#include "platform/gpu/detail/ShaderCode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform::gpu {

// One translated entry point, as the build writes it.
struct KnownShader {
    std::uint64_t sourceDigest;
    std::string_view source;
    std::string_view entryPoint;
    std::string_view target;
    GLenum stage;
    const SamplerBinding* samplers;
    std::size_t samplerCount;
    std::string_view glsl;
};

// FNV-1a over TEXT; with the entry point and the target the key of the table.
constexpr std::uint64_t sourceDigest(std::string_view text)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The build's translation of ENTRY of SOURCE for TARGET; none when the build did not translate it.
std::optional<ShaderCode> knownShader(std::string_view source, std::string_view entry, std::string_view target);

// The table the build generated (KnownShaderTable.cpp in the build folder).
std::span<const KnownShader> knownShaders();

}  // namespace platform::gpu
