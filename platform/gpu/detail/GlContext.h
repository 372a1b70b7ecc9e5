// One OpenGL 4.5 core context on the process's surfaceless EGL display: what a Direct3D device
// and all its children draw with. Shared (std::shared_ptr) by the device and every object it
// made, so the context outlives them all. GUI thread.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace platform::gpu {

class GlContext {
public:
    // Null, with ERROR set, when EGL or the GL version is not available.
    static std::shared_ptr<GlContext> create(std::string& error);
    // Loads the OpenGL driver (once per process) without making a context: false, with ERROR
    // set, when EGL is not available. Any thread.
    static bool loadDriver(std::string& error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes this context current on the calling thread (cheap when it already is).
    void makeCurrent();

    // The linked program of a vertex and a pixel shader, made once per pair.
    GLuint program(std::uint64_t vsSerial, GLuint vs, std::uint64_t psSerial, GLuint ps);

    // Notes GL errors raised since the last check as misuse of CALL.
    void check(const char* call);

private:
    GlContext() = default;

    void* context_ = nullptr;  // EGLContext
    GLuint emptyVertexArray_ = 0;
    std::map<std::pair<std::uint64_t, std::uint64_t>, GLuint> programs_;
};

// A process-wide serial for shader objects, so program caches never mix up reused GL names.
std::uint64_t nextShaderSerial();

}  // namespace platform::gpu
