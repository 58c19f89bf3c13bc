/*
 * Creates an OpenGL context on a surfaceless EGL display and gives it a frame buffer object to
 * draw into. surfacelessContext initialises the object and runs create, which leaves the context
 * current on no thread; after that, lock and unlock bracket the GL work. Nested locks are counted,
 * so the outermost pair alone makes the context current and releases it.
 */
#include "NGLOpenGLEGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "NModuleLog.h"

N_DEFINE_CLASSNAME(NGLOpenGLEGLContext);

namespace {

const char* kEGLModule = "GLOpenGL";

void* resolve(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

EGLDisplay surfacelessDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

} // namespace

NSmartPtr<NGLOpenGLEGLContext> NGLOpenGLEGLContext::surfacelessContext(const NGLContextParams& params, int32_t width,
                                                                       int32_t height)
{
    NSmartPtr<NGLOpenGLEGLContext> context = NNew<NGLOpenGLEGLContext>();
    NGLContextParams record = params;
    // Set on a copy, so the caller's params stay as they were.
    record.offscreen = true;
    context->init(record);
    // On failure the smart pointer drops the half-made object, and the destructor frees just what
    // create had reached: a null context or a zero buffer name is skipped.
    if (!context->create(width, height))
        return nullptr;
    return context;
}

bool NGLOpenGLEGLContext::create(int32_t width, int32_t height)
{
    EGLDisplay display = surfacelessDisplay();
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        NModuleLog(kEGLModule, this, NLogLevelError, "no surfaceless EGL display.");
        return false;
    }
    m_display = display;
    // Must come before eglCreateContext, which would otherwise make an OpenGL ES context, EGL's
    // default.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        NModuleLog(kEGLModule, this, NLogLevelError, "EGL offers no desktop OpenGL.");
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // No config is named, since there is no EGL surface whose format the context would have to
    // match.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        NModuleLog(kEGLModule, this, NLogLevelError, "cannot create an OpenGL context (EGL error 0x%x).",
                   unsigned(eglGetError()));
        return false;
    }
    // Stored before it is made current, so the destructor destroys it even if that step fails.
    m_context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        NModuleLog(kEGLModule, this, NLogLevelError, "cannot make the OpenGL context current.");
        return false;
    }
    m_functions = NGLOpenGLLoadFunctions(resolve);
    const NGLOpenGLFunctions& gl = m_functions;
    m_width = width;
    m_height = height;
    gl.glGenFramebuffers(1, &m_frameBuffer);
    gl.glGenRenderbuffers(1, &m_colorBuffer);
    gl.glGenRenderbuffers(1, &m_depthStencilBuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencilBuffer);
    // Each pixel packs 24 depth and 8 stencil bits, so this one buffer is attached twice below,
    // once for each use.
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencilBuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencilBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // A context can be current on one thread at a time; released here, it can be locked from a
    // thread other than the one that created it.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return true;
}

NGLOpenGLEGLContext::~NGLOpenGLEGLContext()
{
    if (m_context) {
        // The delete calls below act on the current context, so it has to be this one.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
        if (m_frameBuffer)
            m_functions.glDeleteFramebuffers(1, &m_frameBuffer);
        if (m_colorBuffer)
            m_functions.glDeleteRenderbuffers(1, &m_colorBuffer);
        if (m_depthStencilBuffer)
            m_functions.glDeleteRenderbuffers(1, &m_depthStencilBuffer);
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
    }
}

void NGLOpenGLEGLContext::lock()
{
    m_mutex.lock();
    // The depth is read and changed under the mutex. With two nested locks it goes 0, 1, 2 and
    // back to 0: the context is made current at the first step and released at the last.
    if (m_lockDepth++ == 0 && m_context) {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
        NGLOpenGLInstallFunctions(m_functions);
        m_functions.glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    }
}

void NGLOpenGLEGLContext::unlock()
{
    // Released before the mutex, so the next thread to get the lock finds the context free to make
    // current.
    if (--m_lockDepth == 0 && m_context)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    m_mutex.unlock();
}

const char* NGLOpenGLEGLContext::renderer() const
{
    // Call it between lock and unlock, as glGetString answers for the context current on the
    // calling thread. The string is empty while the function table is unloaded.
    return m_functions.glGetString ? reinterpret_cast<const char*>(m_functions.glGetString(GL_RENDERER)) : "";
}
