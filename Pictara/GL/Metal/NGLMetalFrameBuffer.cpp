/*
 * Keeps the attachments of an offscreen target. Init records which of depth and stencil are wanted
 * and drops the old textures; attaching a texture then makes them at its size, so init has to come
 * before the attach.
 */
#include "NGLMetalFrameBuffer.h"

#include "NGLMetalStateManager.h"
#include "VmtlDevice.h"

namespace {

const NClassFactoryRegistration s_NGLMetalFrameBufferRegistration(NGLMetalFrameBuffer_className, []() -> NObject* {
    return new NGLMetalFrameBuffer();
});

} // namespace

NResult NGLMetalFrameBuffer::onResetContext()
{
    // Init gets the flags that cleanup kept. The attach then goes through m_renderTarget, which
    // cleanup leaves alone, unlike m_target.
    init(m_depthWanted, m_stencilWanted);
    if (m_renderTarget)
        return bindTextureWithRenderBuffer(m_renderTarget);
    return NResultOK;
}

NResult NGLMetalFrameBuffer::cleanup()
{
    m_depthTexture = nullptr;
    m_stencilTexture = nullptr;
    m_target = nullptr;
    return NResultOK;
}

NResult NGLMetalFrameBuffer::init(bool depth, bool stencil)
{
    m_depthWanted = depth;
    m_stencilWanted = stencil;
    m_depthTexture = nullptr;
    m_stencilTexture = nullptr;
    return NResultOK;
}

NResult NGLMetalFrameBuffer::bindTextureWithRenderBuffer(NGLTexture* texture)
{
    NGLMetalTexture* metal = NQueryClass<NGLMetalTexture>(texture);
    if (!metal)
        return NResultFail;
    vmtl::Texture* colour = metal->metalTexture();
    NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get());
    vmtl::Device* device = stateManager ? stateManager->device() : nullptr;
    // With no GPU texture or no device the attach still succeeds and records the target, but makes
    // no depth or stencil texture.
    if (colour && device) {
        vmtl::TextureDescriptor descriptor = vmtl::TextureDescriptor::texture2DDescriptor(
            vmtl::PixelFormat::Depth32Float, colour->width(), colour->height());
        descriptor.usage = vmtl::TextureUsageShaderRead | vmtl::TextureUsageRenderTarget;
        descriptor.storageMode = vmtl::StorageMode::Private;
        m_depthTexture = m_depthWanted ? device->newTextureWithDescriptor(descriptor) : nullptr;
        // One descriptor serves both textures, so only the format changes here.
        descriptor.pixelFormat = vmtl::PixelFormat::Stencil8;
        m_stencilTexture = m_stencilWanted ? device->newTextureWithDescriptor(descriptor) : nullptr;
    }
    m_target = metal;
    return NResultOK;
}
