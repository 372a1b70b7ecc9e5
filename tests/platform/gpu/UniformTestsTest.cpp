#include "platform/gpu/detail/UniformTests.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::gpu;

namespace {

const char* const glsl = R"(layout(binding = 8, std140) uniform ps_P
{
    vec4 rect;
    vec4 hdr;
} _145;
layout(binding = 2, std140) uniform ps_Q
{
    vec4 a;
    float f;
} _9;
void main()
{
    if ((_145.hdr.x > 0.5) && (_145.hdr.x < 1.5)) x = 1;
    bool b = _145.rect.w >= -2.0e1;
    y = 2.0 * _145.hdr.y < 3.0;
    z = _9.a.x > 0.5 || _145.hdr.z == 1.0;
}
)";

}  // namespace

// Only whole comparisons of vec4-only blocks are taken: one under arithmetic or in a block
// with another member type stays for the shader to evaluate.
TEST(UniformTests, FoldsWholeComparisonsOfVec4BlocksOnly)
{
    const std::vector<UniformTest> tests = findUniformTests(glsl);
    ASSERT_EQ(tests.size(), 4u);
    EXPECT_EQ(tests[0].offset, 16u);
    EXPECT_EQ(tests[2].offset, 12u);
    EXPECT_EQ(tests[2].literal, -20.0f);
    EXPECT_EQ(tests[3].offset, 24u);
    EXPECT_EQ(tests[3].binding, 8u);

    std::vector<std::uint8_t> block(32, 0);
    const float values[8] = {0, 0, 0, -20, 1, 9, 1, 0};
    std::memcpy(block.data(), values, sizeof values);
    BoundBlocks blocks{};
    blocks[8] = &block;
    const std::uint64_t outcomes = uniformOutcomes(tests, blocks);
    EXPECT_EQ(outcomes, 0b1111u);
    const std::string text = specialisedGlsl(glsl, tests, outcomes & ~std::uint64_t{2});
    EXPECT_NE(text.find("if ((true) && (false)) x = 1;"), std::string::npos) << text;
    EXPECT_NE(text.find("bool b = true;"), std::string::npos);
    EXPECT_NE(text.find("y = 2.0 * _145.hdr.y < 3.0;"), std::string::npos);
    EXPECT_NE(text.find("z = _9.a.x > 0.5 || true;"), std::string::npos);

    // A block not bound, or too short, fails every test on it.
    blocks[8] = nullptr;
    EXPECT_EQ(uniformOutcomes(tests, blocks), 0u);
}
