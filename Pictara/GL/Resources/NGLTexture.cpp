/*
 * Builds textures for a state manager's back end and keeps their pool membership in step with the
 * manager they belong to. The factories all start from attachedTexture, so a texture is pooled
 * before it is configured. Filtering mode and format are stored next, and content or a render
 * target comes last, through the back end's virtual methods. If that last step fails, the factory
 * lets go of its reference and answers null; the destructor of a texture nobody else holds then
 * takes it out of the pool.
 */
#include "NGLTexture.h"

#include <algorithm>

#include "NDebug.h"
#include "NGLStateManager.h"

namespace {

NSmartPtr<NGLTexture> attachedTexture(NGLStateManager* stateManager)
{
    NParameterAssert(stateManager != nullptr);
    NSmartPtr<NGLTexture> texture = stateManager->createTexture();
    NAssert(texture != nullptr, "Pictara: failed to create texture");
    // The setter also enters the pool, so whatever is called on the texture afterwards can already
    // reach its state manager.
    texture->setStateManager(stateManager);
    return texture;
}

NSmartPtr<NGLTexture> initialisedRenderTarget(NSmartPtr<NGLTexture> texture, NIntSize size)
{
    // A target has at least one pixel each way.
    NIntSize clamped{std::max<int64_t>(size.width, 1), std::max<int64_t>(size.height, 1)};
    // A request for 0 x -5 reaches the back end as 1 x 1, and one for 0 x 240 as 1 x 240.
    NResult result = texture->initRenderTarget(clamped);
    // Only a negative result is a failure here, whereas filled takes anything but NResultOK as
    // one.
    if (result < 0) {
        NModuleLog("GLTexture", texture.get(), NLogLevelError, "render target of %lld x %lld not created: %d",
                   (long long)clamped.width, (long long)clamped.height, int(result));
        return nullptr;
    }
    return texture;
}

// The texture when its content was set; otherwise the failure is logged
// and the caller gets null rather than an empty texture.
NSmartPtr<NGLTexture> filled(NSmartPtr<NGLTexture> texture, NResult result, const char* operation)
{
    if (result == NResultOK)
        return texture;
    NModuleLog("GLTexture", texture.get(), NLogLevelError, "%s failed: %d", operation, int(result));
    return nullptr;
}

} // namespace

NSmartPtr<NGLTexture> NGLTexture::texture(NGLStateManager* stateManager) { return attachedTexture(stateManager); }

NSmartPtr<NGLTexture> NGLTexture::textureWithBitmap(NGLStateManager* stateManager, NBitmap* bitmap)
{
    NSmartPtr<NGLTexture> texture = attachedTexture(stateManager);
    return filled(texture, texture->setBitmap(bitmap), "setBitmap");
}

NSmartPtr<NGLTexture> NGLTexture::textureWithBitmapAndFilteringMode(NGLStateManager* stateManager, NBitmap* bitmap,
                                                                    NGLTextureFilteringMode mode)
{
    NSmartPtr<NGLTexture> texture = attachedTexture(stateManager);
    // Stored before the bitmap is set, so a back end that reads m_filteringMode while uploading
    // finds this mode and not the linear default.
    texture->setFilteringMode(mode);
    return filled(texture, texture->setBitmap(bitmap), "setBitmap");
}

NSmartPtr<NGLTexture> NGLTexture::renderTargetTextureWithSize(NGLStateManager* stateManager, NIntSize size)
{
    return initialisedRenderTarget(attachedTexture(stateManager), size);
}

NSmartPtr<NGLTexture> NGLTexture::renderTargetTextureWithSizeAndFilteringMode(NGLStateManager* stateManager,
                                                                              NIntSize size,
                                                                              NGLTextureFilteringMode mode)
{
    NSmartPtr<NGLTexture> texture = attachedTexture(stateManager);
    texture->setFilteringMode(mode);
    return initialisedRenderTarget(texture, size);
}

NSmartPtr<NGLTexture> NGLTexture::textureWithFilteringMode(NGLStateManager* stateManager, NGLTextureFilteringMode mode)
{
    NSmartPtr<NGLTexture> texture = attachedTexture(stateManager);
    texture->setFilteringMode(mode);
    return texture;
}

NSmartPtr<NGLTexture> NGLTexture::textureWithInternalFormat(NGLStateManager* stateManager, NGLTextureFormat format)
{
    NSmartPtr<NGLTexture> texture = attachedTexture(stateManager);
    texture->setInternalFormat(format);
    return texture;
}

NSmartPtr<NGLTexture> NGLTexture::textureWithInternalFormatAndFilteringMode(NGLStateManager* stateManager,
                                                                            NGLTextureFormat format,
                                                                            NGLTextureFilteringMode mode)
{
    NSmartPtr<NGLTexture> texture = attachedTexture(stateManager);
    texture->setInternalFormat(format);
    texture->setFilteringMode(mode);
    return texture;
}

NSmartPtr<NGLTexture> NGLTexture::cubicTextureWithBitmaps(NGLStateManager* stateManager, NBitmap* const bitmaps[6])
{
    NSmartPtr<NGLTexture> texture = attachedTexture(stateManager);
    return filled(texture, texture->setCubicBitmaps(bitmaps), "setCubicBitmaps");
}

NGLTexture::~NGLTexture()
{
    // The back end's part of the object is already destroyed here, so the pool must not count on
    // its overrides when it handles this pointer. A detached texture has no pool to leave.
    if (m_stateManager)
        m_stateManager->removeTextureFromPool(this);
}

void NGLTexture::setStateManager(NGLStateManager* stateManager)
{
    // Setting the same manager again must not enter the pool a second time.
    if (stateManager == m_stateManager.get())
        return;
    // Leave the old pool while m_stateManager still names it; the base call below is handed the
    // new manager.
    if (m_stateManager)
        m_stateManager->removeTextureFromPool(this);
    NGLPlatformObject::setStateManager(stateManager);
    // Null only detaches: the texture ends up in no pool.
    if (stateManager)
        stateManager->addTextureToPool(this);
}

NResult NGLTexture::setInternalFormat(NGLTextureFormat format)
{
    m_internalFormat = format;
    return NResultOK;
}

bool NGLTexture::isInvertedInternally() { return false; }

NResult NGLTexture::setFilteringMode(NGLTextureFilteringMode mode)
{
    m_filteringMode = mode;
    return NResultOK;
}
