/*
 * Finds comparisons such as u.m.x > 0.5 in GLSL text, evaluates them against the bytes bound to
 * the uniform blocks, and writes the text again with each one folded to a constant. The steps
 * share one order: test i of findUniformTests owns bit i of uniformOutcomes, and specialisedGlsl
 * reads that bit as it walks the text. The same list and the unchanged GLSL must therefore go
 * through all three.
 */
#include "platform/gpu/detail/UniformTests.h"

#include <cctype>
#include <cstring>
#include <map>
#include <regex>

namespace platform::gpu {

namespace {

struct Block {
    unsigned binding = 0;
    std::map<std::string, unsigned> memberOffsets;
};

unsigned componentIndex(char component)
{
    return static_cast<unsigned>(std::strchr("xyzw", component) - "xyzw");
}

// Instance name to block, for the std140 blocks whose members are all vec4.
std::map<std::string, Block> vec4Blocks(const std::string& glsl)
{
    // Only blocks written in exactly this layout form and with an instance name match; the name is
    // the key by which tests find their block.
    static const std::regex blockPattern(
        R"(layout\(binding = (\d+), std140\) uniform \w+\s*\{([^}]*)\}\s*(\w+);)");
    static const std::regex memberPattern(R"((\w+)\s+(\w+);)");
    std::map<std::string, Block> blocks;
    for (std::sregex_iterator it(glsl.begin(), glsl.end(), blockPattern), end; it != end; ++it) {
        Block block;
        block.binding = static_cast<unsigned>(std::stoul((*it)[1].str()));
        const std::string members = (*it)[2].str();
        bool allVec4 = true;
        unsigned offset = 0;
        for (std::sregex_iterator m(members.begin(), members.end(), memberPattern); m != end; ++m) {
            allVec4 = allVec4 && (*m)[1].str() == "vec4";
            block.memberOffsets[(*m)[2].str()] = offset;
            // A std140 vec4 takes 16 bytes, so the third member matched lies at 32; a member of
            // another type would upset this step, hence its whole block is dropped.
            offset += 16;
        }
        if (allVec4)
            blocks[(*it)[3].str()] = std::move(block);
    }
    return blocks;
}

bool holds(float value, const std::string& op, float literal)
{
    if (op == "<")
        return value < literal;
    if (op == ">")
        return value > literal;
    if (op == "<=")
        return value <= literal;
    if (op == ">=")
        return value >= literal;
    if (op == "==")
        return value == literal;
    return value != literal;
}

// True when the characters either side of [BEGIN, END) bind more loosely than a comparison, so
// the comparison is a whole operand: parentheses, commas, logic, equality, selection, assignment.
bool standsAlone(const std::string& glsl, std::size_t begin, std::size_t end)
{
    static const char* const looser = "()[],;&|^?:=!";
    std::size_t before = begin;
    while (before > 0 && std::isspace(static_cast<unsigned char>(glsl[before - 1])))
        --before;
    std::size_t after = end;
    while (after < glsl.size() && std::isspace(static_cast<unsigned char>(glsl[after])))
        ++after;
    // In 2.0 * u.m.x < 1.0 the * in front rejects the match, since folding the comparison alone
    // would change the expression.
    return before > 0 && after < glsl.size() && std::strchr(looser, glsl[before - 1]) &&
           std::strchr(looser, glsl[after]);
}

}  // namespace

std::vector<UniformTest> findUniformTests(const std::string& glsl)
{
    const std::map<std::string, Block> blocks = vec4Blocks(glsl);
    // The lookahead keeps a literal from matching in part: 0.5f is skipped whole rather than cut
    // to 0.5 with a stray f left behind.
    static const std::regex testPattern(
        R"(\b(\w+)\.(\w+)\.([xyzw])\s*(<=|>=|==|!=|<|>)\s*(-?\d+\.?\d*(?:[eE][-+]?\d+)?)(?![\w.]))");
    std::vector<UniformTest> tests;
    for (std::sregex_iterator it(glsl.begin(), glsl.end(), testPattern), end; it != end; ++it) {
        const auto block = blocks.find((*it)[1].str());
        if (block == blocks.end())
            continue;
        const auto member = block->second.memberOffsets.find((*it)[2].str());
        const auto begin = static_cast<std::size_t>(it->position(0));
        const auto length = static_cast<std::size_t>(it->length(0));
        if (member == block->second.memberOffsets.end() || !standsAlone(glsl, begin, begin + length))
            continue;
        // The outcomes have 64 bits, so a 65th usable test gives up on all of them; with an empty
        // list specialisedGlsl returns the GLSL unchanged.
        if (tests.size() == 64)
            return {};
        UniformTest test;
        test.position = begin;
        test.length = length;
        test.binding = block->second.binding;
        test.offset = member->second + componentIndex((*it)[3].str()[0]) * 4;
        test.op = (*it)[4].str();
        test.literal = static_cast<float>(std::stod((*it)[5].str()));
        tests.push_back(std::move(test));
    }
    return tests;
}

std::uint64_t uniformOutcomes(const std::vector<UniformTest>& tests, const BoundBlocks& blocks)
{
    std::uint64_t outcomes = 0;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const UniformTest& test = tests[i];
        const std::vector<std::uint8_t>* bytes = test.binding < blocks.size() ? blocks[test.binding] : nullptr;
        // The bit stays clear, so the test folds to false even when its operator is !=.
        if (!bytes || bytes->size() < test.offset + sizeof(float))
            continue;
        float value = 0.0f;
        std::memcpy(&value, bytes->data() + test.offset, sizeof value);
        if (holds(value, test.op, test.literal))
            outcomes |= std::uint64_t{1} << i;
    }
    return outcomes;
}

std::string specialisedGlsl(const std::string& glsl, const std::vector<UniformTest>& tests, std::uint64_t outcomes)
{
    std::string text;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        // Tests must ascend without overlap, or this unsigned subtraction wraps. For "if (u.m.x >
        // 0.5)", position 4 and length 11 copy "if (", add the outcome and resume at 15.
        text.append(glsl, copied, tests[i].position - copied);
        text += (outcomes >> i) & 1 ? "true" : "false";
        copied = tests[i].position + tests[i].length;
    }
    text.append(glsl, copied, std::string::npos);
    return text;
}

}  // namespace platform::gpu
