/*
 * Creates the GL objects of an offscreen target, then attaches a texture and sizes the depth and
 * stencil storage to match it. init must run before a texture is bound, since it makes the frame
 * buffer and notes which buffers are wanted. Those wishes outlive cleanup, so a reset context can
 * be given the same set again and the render target reattached. The cached width and height decide
 * whether storage has to be allocated.
 */
#include "NGLOpenGLFrameBuffer.h"

#include "NDebug.h"
#include "NGLOpenGLTexture.h"
#include "NGLStateManager.h"

namespace {

const NClassFactoryRegistration s_NGLOpenGLFrameBufferRegistration(NGLOpenGLFrameBuffer_className, []() -> NObject* {
    return new NGLOpenGLFrameBuffer();
});

GLuint makeRenderBuffer()
{
    GLuint buffer = 0;
    NGLGL().glGenRenderbuffers(1, &buffer);
    return buffer;
}

void storage(GLuint buffer, GLenum format, GLsizei width, GLsizei height)
{
    NGLGL().glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    NGLGL().glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

} // namespace

NResult NGLOpenGLFrameBuffer::onResetContext()
{
    init(m_depthWanted, m_stencilWanted);
    if (m_renderTarget)
        return bindTextureWithRenderBuffer(m_renderTarget);
    return NResultOK;
}

// The zeroed names make a second call harmless: no delete is sent for a name of 0.
NResult NGLOpenGLFrameBuffer::cleanup()
{
    if (m_frameBuffer)
        NGLGL().glDeleteFramebuffers(1, &m_frameBuffer);
    if (m_depthBuffer)
        NGLGL().glDeleteRenderbuffers(1, &m_depthBuffer);
    // With a combined buffer both fields hold the same name, which was already deleted as the
    // depth buffer.
    if (m_stencilBuffer && m_stencilBuffer != m_depthBuffer)
        NGLGL().glDeleteRenderbuffers(1, &m_stencilBuffer);
    m_frameBuffer = m_depthBuffer = m_stencilBuffer = 0;
    m_width = m_height = 0;
    return NResultOK;
}

NResult NGLOpenGLFrameBuffer::init(bool depth, bool stencil)
{
    m_depthWanted = depth;
    m_stencilWanted = stencil;
    // New render buffers have no storage yet. A size of 0 makes the next texture of nonzero size
    // allocate and attach them.
    m_width = m_height = 0;
    NGLGL().glGenFramebuffers(1, &m_frameBuffer);
    m_depthBuffer = depth ? makeRenderBuffer() : 0;
    // Both wanted: one combined buffer serves the two attachment points.
    m_stencilBuffer = stencil ? (depth ? m_depthBuffer : makeRenderBuffer()) : 0;
    return NResultOK;
}

// Leaves the caller's frame buffer and render buffer bindings as they were: both are queried first
// and bound again at the end.
NResult NGLOpenGLFrameBuffer::bindTextureWithRenderBuffer(NGLTexture* texture)
{
    NGLOpenGLTexture* openGL = NQueryClass<NGLOpenGLTexture>(texture);
    NAssert(openGL != nullptr, "Pictara: cannot resolve OpenGL texture");
    GLint frameBuffer = -1;
    GLint renderBuffer = -1;
    NGLGL().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameBuffer);
    NGLGL().glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderBuffer);
    NAssert(frameBuffer >= 0 && renderBuffer >= 0, "Pictara: internal consistency error");
    NGLGL().glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    NGLGL().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, openGL->textureObject(), 0);
    NIntSize size = openGL->size();
    // Going from one 256x256 texture to another changes only the colour attachment, because the
    // frame buffer object keeps its depth and stencil attachments. A 512x256 texture allocates the
    // storage again.
    if (size.width != m_width || size.height != m_height) {
        GLsizei width = GLsizei(size.width);
        GLsizei height = GLsizei(size.height);
        if (m_depthBuffer && m_depthBuffer == m_stencilBuffer) {
            storage(m_depthBuffer, GL_DEPTH24_STENCIL8, width, height);
            NGLGL().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
            NGLGL().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        } else if (m_depthBuffer) {
            storage(m_depthBuffer, GL_DEPTH_COMPONENT24, width, height);
            NGLGL().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        } else if (m_stencilBuffer) {
            storage(m_stencilBuffer, GL_STENCIL_INDEX8, width, height);
            NGLGL().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_stencilBuffer);
        }
    }
    NGLGL().glBindFramebuffer(GL_FRAMEBUFFER, GLuint(frameBuffer));
    NGLGL().glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderBuffer));
    m_width = size.width;
    m_height = size.height;
    return NResultOK;
}
