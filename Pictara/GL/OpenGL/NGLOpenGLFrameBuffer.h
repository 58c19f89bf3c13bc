// An offscreen target of the OpenGL back end: a frame buffer object with
// the attached texture as colour attachment and render buffers for depth
// and stencil as init asked. A frame buffer wanting both gets one combined
// depth-stencil render buffer (GL_DEPTH24_STENCIL8, attached to both
// points). Render-buffer storage is allocated only when the attached
// texture's size differs from the last one's.
#pragma once

#include <cstdint>

#include "NGLFrameBuffer.h"
#include "NGLOpenGLFunctions.h"

class NGLOpenGLFrameBuffer : public NInherits<NGLOpenGLFrameBuffer, NGLFrameBuffer, NGLOpenGLFrameBuffer_className> {
public:
    NResult onLostContext() override { return cleanup(); }
    NResult onResetContext() override;
    NResult cleanup() override;
    NResult init(bool depth, bool stencil) override;
    NResult bindTextureWithRenderBuffer(NGLTexture* texture) override;
    NResult unbindTextureFromRenderBuffer(NGLTexture*) override { return NResultOK; }

    GLuint frameBufferObject() const { return m_frameBuffer; }
    GLuint depthRenderBuffer() const { return m_depthBuffer; }
    GLuint stencilRenderBuffer() const { return m_stencilBuffer; }

private:
    bool m_depthWanted = false;
    bool m_stencilWanted = false;
    GLuint m_frameBuffer = 0;
    GLuint m_depthBuffer = 0;
    GLuint m_stencilBuffer = 0;
    int64_t m_width = 0;
    int64_t m_height = 0;
};
