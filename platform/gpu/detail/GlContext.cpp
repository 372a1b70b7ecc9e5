/*
 * Creates OpenGL 4.5 contexts without a window or display server and keeps the linked shader
 * programs of each. The EGL display is opened once and shared by all contexts, while the current
 * context is tracked per thread. create sets the state that makes OpenGL follow Direct3D's
 * conventions, and makeCurrent has to run before GL calls meant for a particular context.
 */
#include "platform/gpu/detail/GlContext.h"

#include "platform/gpu/detail/Seam.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <mutex>

namespace platform::gpu {

namespace {

// The surfaceless Mesa platform needs no display server, so the same code runs headless.
EGLDisplay eglDisplay(std::string& error)
{
    // The first call decides for the whole process: a failure is kept as well, and later calls
    // return the same message without trying again.
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    std::call_once(once, [] {
        // An extension function, which has to be looked up at run time and is null where EGL lacks
        // it.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay d = getPlatformDisplay
                           ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                           : EGL_NO_DISPLAY;
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
            failure = "no surfaceless EGL display";
            return;
        }
        display = d;
    });
    // Overwrites the caller's text each time, with an empty string after success.
    error = failure;
    return display;
}

// EGL's current context belongs to a thread, so this record of it must too. It spares makeCurrent
// an EGL call when nothing changes.
thread_local void* currentContext = nullptr;

}  // namespace

// Counts from 1 and does not repeat. OpenGL may give a deleted shader's name to a new one, so the
// program cache is keyed by these serials instead. The counter is atomic so that threads cannot
// draw the same number.
std::uint64_t nextShaderSerial()
{
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

bool GlContext::loadDriver(std::string& error) { return eglDisplay(error) != EGL_NO_DISPLAY; }

std::shared_ptr<GlContext> GlContext::create(std::string& error)
{
    EGLDisplay display = eglDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    // The API is each thread's own: the display may have been set up on another.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    // Made without a config, as there is no surface to match; drawing goes to framebuffer objects.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        error = "no OpenGL 4.5 core context";
        return nullptr;
    }
    std::shared_ptr<GlContext> gl(new GlContext);
    gl->context_ = context;
    // Has to come before the GL calls below, which act on whichever context is current.
    gl->makeCurrent();
    // Direct3D's conventions: clip-space top at the first row, depth 0 .. 1, the default
    // rasterizer state (solid, back faces culled, clockwise front faces as seen on screen).
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    // Rows are packed tightly in both directions. With OpenGL's default of 4, a one-byte format 3
    // pixels wide would be expected to take 4 bytes a row instead of 3.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The core profile refuses to draw without a bound vertex array, even when the shaders read no
    // vertex attributes.
    glCreateVertexArrays(1, &gl->emptyVertexArray_);
    glBindVertexArray(gl->emptyVertexArray_);
    gl->check("D3D11CreateDevice");
    return gl;
}

GlContext::~GlContext()
{
    // The deletions below act on the current context, which may be another one at this point.
    makeCurrent();
    for (const auto& [key, program] : programs_)
        glDeleteProgram(program);
    glDeleteVertexArrays(1, &emptyVertexArray_);
    std::string error;
    EGLDisplay display = eglDisplay(error);
    // The context is released first, since EGL puts off destroying one that is still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Otherwise a later context given the same address would be taken for current, and makeCurrent
    // would skip it.
    currentContext = nullptr;
    eglDestroyContext(display, context_);
}

void GlContext::makeCurrent()
{
    if (currentContext == context_)
        return;
    std::string error;
    eglMakeCurrent(eglDisplay(error), EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    currentContext = context_;
}

// Links a pair of shaders on first use and returns the stored program from then on. A program that
// fails to link is stored too, so the failure is noted once per pair and not at every draw.
GLuint GlContext::program(std::uint64_t vsSerial, GLuint vs, std::uint64_t psSerial, GLuint ps)
{
    const auto key = std::make_pair(vsSerial, psSerial);
    const auto it = programs_.find(key);
    if (it != programs_.end())
        return it->second;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        noteMisuse(std::string("Draw: shaders do not link: ") + log);
    }
    // A linked program no longer needs its shaders, and while attached they could not be freed
    // when deleted.
    glDetachShader(program, vs);
    glDetachShader(program, ps);
    programs_[key] = program;
    return program;
}

void GlContext::check(const char* call)
{
    // OpenGL can hold several error flags and returns one per query, so the loop empties them all;
    // one left behind would be blamed on the next call checked.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        noteMisuse(std::string(call) + ": OpenGL error " + std::to_string(e));
}

}  // namespace platform::gpu
