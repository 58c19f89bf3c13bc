// An OpenGL context without a window, over EGL's surfaceless platform (on
// Mesa, the processor's llvmpipe renderer needs no graphics card): a
// desktop OpenGL compatibility-profile context whose main frame buffer is
// a frame buffer object of a fixed size (colour RGBA8, depth 24 and
// stencil 8). lock() makes the context current on the calling thread,
// binds its frame buffer object and installs its function table; unlock()
// releases it. The offscreen flag of the record is set.
//
// surfacelessContext answers null, logged, when EGL offers no such
// context (no driver, no surfaceless platform).
#pragma once

#include <cstdint>

#include "NGLContext.h"
#include "NGLOpenGLFunctions.h"
#include "NMutexInlineRec.h"

N_DECLARE_CLASSNAME(NGLOpenGLEGLContext);

class NGLOpenGLEGLContext : public NInherits<NGLOpenGLEGLContext, NGLContext, NGLOpenGLEGLContext_className> {
public:
    static NSmartPtr<NGLOpenGLEGLContext> surfacelessContext(const NGLContextParams& params, int32_t width,
                                                             int32_t height);
    ~NGLOpenGLEGLContext() override;

    void lock() override;
    void unlock() override;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    GLuint frameBufferObject() const { return m_frameBuffer; }
    const NGLOpenGLFunctions& functions() const { return m_functions; }
    // The renderer string of the driver (for instance "llvmpipe ...").
    const char* renderer() const;

private:
    bool create(int32_t width, int32_t height);

    NMutexInlineRec m_mutex;
    void* m_display = nullptr;
    void* m_context = nullptr;
    NGLOpenGLFunctions m_functions;
    GLuint m_frameBuffer = 0;
    GLuint m_colorBuffer = 0;
    GLuint m_depthStencilBuffer = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_lockDepth = 0;
};
