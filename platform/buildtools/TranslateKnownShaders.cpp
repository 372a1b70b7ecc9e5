// Build step of the GPU layer: translates the program's own HLSL entry points to the layer's
// GLSL once, at build time, and writes them as the table D3DCompile looks up first (see
// platform/gpu/detail/KnownShaders.h). Usage: corvelane_translate_shaders OUTPUT.cpp. A source
// that does not translate fails the build with the compiler's message.
#include "platform/gpu/detail/HlslTranslation.h"
#include "platform/gpu/detail/KnownShaders.h"
#include "render/presenter/PresenterShader.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct EntryPoint {
    const char* name;
    const char* target;
};

struct KnownSource {
    std::string_view text;
    std::vector<EntryPoint> entries;
};

// Every source the program hands D3DCompile, with the entry points it compiles of it. One left
// out here still works, compiled at run time.
std::vector<KnownSource> knownSources()
{
    return {{CorvelaneVideo::presenterShaderSource, {{"vs", "vs_5_0"}, {"ps", "ps_5_0"}, {"psOverlay", "ps_5_0"}}}};
}

// TEXT as C++ string literals, one per line of it; other control characters as octal escapes,
// since those never run on into a following digit as hexadecimal ones do.
std::string literal(std::string_view text)
{
    std::string out = "\n    \"";
    for (const unsigned char c : text) {
        if (c == '\n') {
            out += "\\n\"\n    \"";
            continue;
        }
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace platform::gpu;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    std::ostringstream out;
    out << "// Written at build time by corvelane_translate_shaders: the program's own HLSL entry points,\n"
           "// translated to the GPU layer's GLSL.\n"
           "#include \"platform/gpu/detail/KnownShaders.h\"\n\n"
           "namespace platform::gpu {\n\nnamespace {\n";
    std::ostringstream table;
    int count = 0;
    const std::vector<KnownSource> sources = knownSources();
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const KnownSource& source = sources[s];
        out << "\nconstexpr char source" << s << "[] =" << literal(source.text) << ";\n";
        for (const EntryPoint& entry : source.entries) {
            const TranslatedShader translated = translateHlsl(source.text, entry.name, entry.target);
            if (!translated.ok) {
                std::fprintf(stderr, "%s: %s (%s): %s\n", argv[0], entry.name, entry.target, translated.log.c_str());
                return 1;
            }
            const ShaderCode& code = translated.code;
            out << "\nconstexpr char glsl" << count << "[] =" << literal(code.glsl) << ";\n";
            std::string samplers = "nullptr";
            if (!code.samplers.empty()) {
                out << "constexpr SamplerBinding samplers" << count << "[] = {";
                for (const SamplerBinding& b : code.samplers)
                    out << "{" << b.textureSlot << "u, " << b.samplerSlot << "u}, ";
                out << "};\n";
                samplers = "samplers" + std::to_string(count);
            }
            table << "    {" << sourceDigest(source.text) << "ull, {source" << s << ", sizeof source" << s
                  << " - 1}, \"" << entry.name << "\", \"" << entry.target << "\", " << code.stage << "u, "
                  << samplers << ", " << code.samplers.size() << ", {glsl" << count << ", sizeof glsl" << count
                  << " - 1}},\n";
            ++count;
        }
    }
    out << "\nconstexpr KnownShader table[] = {\n" << table.str() << "};\n\n}  // namespace\n\n"
        << "std::span<const KnownShader> knownShaders() { return table; }\n\n}  // namespace platform::gpu\n";

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file.good() ? 0 : 1;
}
