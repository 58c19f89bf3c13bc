// An offscreen render target of a back end: a colour texture, with depth
// and stencil attachments of its size when init asked for them.
//
// A frame buffer is in its state manager's frame-buffer pool from
// setStateManager until its destructor, which leaves the pool and releases
// its render target. The factory answers null, logged, when the back end
// cannot create the frame buffer's objects; a state manager that makes no
// frame buffer at all is broken ("Pictara: failed to create framebuffer").
#pragma once

#include "NClassFactoryTable.h"
#include "NGLPlatformObject.h"

class NGLTexture;

class NGLFrameBuffer : public NInherits<NGLFrameBuffer, NGLPlatformObject, NGLFrameBuffer_className> {
public:
    static NSmartPtr<NGLFrameBuffer> frameBuffer(NGLStateManager* stateManager, bool depth, bool stencil);

    ~NGLFrameBuffer() override;

    // Also enters the new state manager's frame-buffer pool (and leaves the old one's).
    void setStateManager(NGLStateManager* stateManager) override;
    // Records the two flags and creates the back end's objects.
    virtual NResult init(bool depth, bool stencil) = 0;
    // Attaches the texture as colour target, with depth and stencil of its
    // size as init asked.
    virtual NResult bindTextureWithRenderBuffer(NGLTexture* texture) = 0;
    virtual NResult unbindTextureFromRenderBuffer(NGLTexture* texture) = 0;

    // Detaches the current target (a negative result is returned at once
    // and nothing changes), keeps the new one and attaches it. Null only
    // detaches: the detach result, 0 when there was no target.
    NResult setRenderTarget(NGLTexture* texture);
    NGLTexture* renderTarget() const { return m_renderTarget; }

protected:
    NSmartPtr<NGLTexture> m_renderTarget;
};
