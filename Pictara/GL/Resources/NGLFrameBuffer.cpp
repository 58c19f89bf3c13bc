/*
 * Makes a frame buffer through its state manager, keeps it in that manager's pool and swaps the
 * texture it draws into. The factory attaches the manager before init, so init can already use it.
 */
#include "NGLFrameBuffer.h"

#include "NDebug.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"

NSmartPtr<NGLFrameBuffer> NGLFrameBuffer::frameBuffer(NGLStateManager* stateManager, bool depth, bool stencil)
{
    NParameterAssert(stateManager != nullptr);
    NSmartPtr<NGLFrameBuffer> frameBuffer = stateManager->createFrameBuffer();
    NAssert(frameBuffer != nullptr, "Pictara: failed to create framebuffer");
    frameBuffer->setStateManager(stateManager);
    if (NResult result = frameBuffer->init(depth, stencil)) {
        NModuleLog("GLFrameBuffer", frameBuffer.get(), NLogLevelError, "frame buffer not created: %d", int(result));
        return nullptr;
    }
    return frameBuffer;
}

NGLFrameBuffer::~NGLFrameBuffer()
{
    // The pool holds a bare pointer, so the entry must go before the object does.
    if (m_stateManager)
        m_stateManager->removeFrameBufferFromPool(this);
    m_renderTarget = nullptr;
}

void NGLFrameBuffer::setStateManager(NGLStateManager* stateManager)
{
    if (stateManager == m_stateManager.get())
        return;
    // The old pool is left first: the base call may drop the last reference to the old manager,
    // whose destructor asserts an empty pool.
    if (m_stateManager)
        m_stateManager->removeFrameBufferFromPool(this);
    NGLPlatformObject::setStateManager(stateManager);
    if (stateManager)
        stateManager->addFrameBufferToPool(this);
}

NResult NGLFrameBuffer::setRenderTarget(NGLTexture* texture)
{
    NResult result = NResultOK;
    if (m_renderTarget) {
        result = unbindTextureFromRenderBuffer(m_renderTarget);
        if (result < 0)
            return result;
    }
    // The new reference is taken before the old one goes, so setting the
    // same texture again keeps it alive.
    m_renderTarget = texture;
    if (texture)
        return bindTextureWithRenderBuffer(texture);
    return result;
}
