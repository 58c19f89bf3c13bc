// An offscreen target of the Metal back end: the attached texture as colour
// attachment, with a depth (Depth32Float) and a stencil (Stencil8) texture
// of its size when init asked for them, made anew at every attach. Cleanup
// drops the textures and the target but keeps the two flags, so a context
// reset rebuilds the same attachments.
#pragma once

#include "NGLFrameBuffer.h"
#include "NGLMetalTexture.h"

class NGLMetalFrameBuffer : public NInherits<NGLMetalFrameBuffer, NGLFrameBuffer, NGLMetalFrameBuffer_className> {
public:
    NResult onLostContext() override { return cleanup(); }
    NResult onResetContext() override;
    NResult cleanup() override;
    NResult init(bool depth, bool stencil) override;
    NResult bindTextureWithRenderBuffer(NGLTexture* texture) override;
    NResult unbindTextureFromRenderBuffer(NGLTexture*) override { return NResultOK; }

    NGLMetalTexture* attachedTarget() const { return m_target; }
    vmtl::Texture* depthTexture() const { return m_depthTexture.get(); }
    vmtl::Texture* stencilTexture() const { return m_stencilTexture.get(); }

private:
    bool m_depthWanted = false;
    bool m_stencilWanted = false;
    NSmartPtr<NGLMetalTexture> m_target;
    vmtl::Ref<vmtl::Texture> m_depthTexture;
    vmtl::Ref<vmtl::Texture> m_stencilTexture;
};
