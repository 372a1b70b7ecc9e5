// Comparisons of a uniform-block member with a literal in a shader's GLSL, and the GLSL with
// each one replaced by its outcome for given block contents. A GPU branches on such uniform
// conditions for free; the software rasterizer runs both sides of every branch under a mask, so
// the layer hands it a shader whose dead sides fold away. Plain functions; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gpu {

struct UniformTest {
    std::size_t position = 0;  // of the comparison's text in the GLSL
    std::size_t length = 0;
    unsigned binding = 0;  // the uniform block's binding
    unsigned offset = 0;   // of the float compared, in bytes into the block
    std::string op;        // <, >, <=, >=, == or !=
    float literal = 0.0f;
};

// The tests of members of std140 blocks made of vec4 members only, in text order; at most 64.
std::vector<UniformTest> findUniformTests(const std::string& glsl);

// The bytes bound at each uniform block binding; null where none is.
using BoundBlocks = std::array<const std::vector<std::uint8_t>*, 16>;

// One bit per test, set when it holds for BLOCKS (a block missing or too short fails it).
std::uint64_t uniformOutcomes(const std::vector<UniformTest>& tests, const BoundBlocks& blocks);

// GLSL with every test replaced by "true" or "false" as OUTCOMES says.
std::string specialisedGlsl(const std::string& glsl, const std::vector<UniformTest>& tests, std::uint64_t outcomes);

}  // namespace platform::gpu
