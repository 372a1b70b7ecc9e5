/*
 * Compares a table of shaders translated ahead of time with what the run-time translator makes of
 * the same text, and checks which of the two D3DCompile uses. Each table entry must equal a fresh
 * translateHlsl result and pass through D3DCompile without raising the seam's count of run-time
 * translations, while a source that is not in the table raises it to 1. The tests share that
 * count, so the fixture resets it around each one.
 */
#include "platform/gpu/D3DCompiler.h"
#include "platform/gpu/TestSeam.h"
#include "platform/gpu/detail/HlslTranslation.h"
#include "platform/gpu/detail/KnownShaders.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace platform::gpu;
using namespace win;

namespace {

// Plain pairs give EXPECT_EQ something it can compare and print. The order is kept, so the same
// bindings in another order count as a difference.
std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(const std::vector<SamplerBinding>& samplers)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const SamplerBinding& b : samplers)
        out.emplace_back(b.textureSlot, b.samplerSlot);
    return out;
}

// BLOB must not be null: callers assert S_OK from compile first.
std::vector<std::uint8_t> bytesOf(ID3DBlob* blob)
{
    const auto* at = static_cast<const std::uint8_t*>(blob->GetBufferPointer());
    return {at, at + blob->GetBufferSize()};
}

// The source goes in as pointer and size and needs no terminator, while entry and target must be
// terminated strings. A blob already held in CODE is released first, and the error text is
// dropped.
HRESULT compile(std::string_view source, const std::string& entry, const std::string& target,
                ComPtr<ID3DBlob>& code)
{
    ComPtr<ID3DBlob> errors;
    return D3DCompile(source.data(), source.size(), nullptr, nullptr, nullptr, entry.c_str(), target.c_str(), 0, 0,
                      code.ReleaseAndGetAddressOf(), errors.GetAddressOf());
}

class KnownShaders : public ::testing::Test {
protected:
    void SetUp() override { platform::seam::resetGpuSeam(); }
    void TearDown() override { platform::seam::resetGpuSeam(); }
};

// What the build wrote is, to the byte, what the run-time compiler makes of the same entry point.
TEST_F(KnownShaders, EveryEntryIsWhatTheRunTimeCompilerMakes)
{
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(knownShaders().empty());
    for (const KnownShader& known : knownShaders()) {
        const std::string entry(known.entryPoint);
        const std::string target(known.target);
        SCOPED_TRACE(entry + " " + target);
        const TranslatedShader translated = translateHlsl(known.source, entry.c_str(), target.c_str());
        ASSERT_TRUE(translated.ok) << translated.log;
        const std::optional<ShaderCode> code = knownShader(known.source, known.entryPoint, known.target);
        ASSERT_TRUE(code);
        EXPECT_EQ(code->stage, translated.code.stage);
        EXPECT_EQ(code->entryPoint, translated.code.entryPoint);
        EXPECT_EQ(pairs(code->samplers), pairs(translated.code.samplers));
        EXPECT_EQ(code->glsl, translated.code.glsl);
    }
}

TEST_F(KnownShaders, AKnownSourceIsLookedUpNotCompiled)
{
    for (const KnownShader& known : knownShaders()) {
        const std::string entry(known.entryPoint);
        const std::string target(known.target);
        ComPtr<ID3DBlob> code;
        ASSERT_EQ(compile(known.source, entry, target, code), S_OK);
        const TranslatedShader translated = translateHlsl(known.source, entry.c_str(), target.c_str());
        EXPECT_EQ(bytesOf(code.Get()), encodeShaderCode(translated.code)) << entry;
    }
    // The loop also calls translateHlsl directly, so 0 holds only if the seam counts what
    // D3DCompile starts and not those direct calls.
    EXPECT_EQ(platform::seam::hlslTranslationsAtRunTime(), 0);
}

struct Unknown {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture.
    std::string (*source)(std::string_view known);
    const char* entry;  // null: the known one's
};

void PrintTo(const Unknown& c, std::ostream* os) { *os << c.name; }

class UnknownSources : public KnownShaders, public ::testing::WithParamInterface<Unknown> {};

// Anything but the very text, entry point and target the build translated is compiled as it
// comes, and works.
TEST_P(UnknownSources, AreCompiledAtRunTime)
{
    // One entry is enough here; front() needs the table not to be empty.
    const KnownShader& known = knownShaders().front();
    const std::string source = GetParam().source(known.source);
    const std::string entry = GetParam().entry ? GetParam().entry : std::string(known.entryPoint);
    const std::string target(known.target);
    ComPtr<ID3DBlob> code;
    ASSERT_EQ(compile(source, entry, target, code), S_OK);
    EXPECT_EQ(platform::seam::hlslTranslationsAtRunTime(), 1);
    const TranslatedShader translated = translateHlsl(source, entry.c_str(), target.c_str());
    EXPECT_EQ(bytesOf(code.Get()), encodeShaderCode(translated.code));
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, UnknownSources,
    ::testing::Values(
        Unknown{"oneByteMore", [](std::string_view known) { return std::string(known) + "\n"; }, nullptr},
        Unknown{"oneByteLess", [](std::string_view known) { return std::string(known.substr(0, known.size() - 1)); },
                nullptr},
        Unknown{"oneByteChanged",
                [](std::string_view known) {
                    // The length stays the same, so a lookup has to compare the text itself to
                    // notice. The first table source must contain a // comment with a character
                    // after it on that line.
                    std::string text(known);
                    text[text.find("//") + 2] = '#';  // inside a comment: the same program
                    return text;
                },
                nullptr},
        Unknown{"anotherEntryPoint",
                [](std::string_view) {
                    // The known text is ignored but its target is still used, so the first table
                    // entry has to be a vertex shader for this to compile.
                    return std::string("float4 main(uint id : SV_VertexID) : SV_Position { return float4(id, 0, 0, 1); }");
                },
                "main"}),
    [](const ::testing::TestParamInfo<Unknown>& info) { return info.param.name; });

}  // namespace
