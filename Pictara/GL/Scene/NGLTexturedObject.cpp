/*
 * Keeps a bitmap, the texture that carries it and the filtering mode in step. The setters for any
 * thread change no member: they post the value to the render manager's transaction under a key,
 * and setValueForProp hands a value with that key to the matching Nonatomic setter. Those setters
 * change the members without a lock, so they belong to the render side.
 */
#include "NGLTexturedObject.h"

#include <cmath>

#include "NBitmap.h"
#include "NDebug.h"
#include "NGLRenderManager.h"
#include "NGLTexture.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLTexturedObject);

namespace {

// The scale is computed in double and each side is rounded on its own: at GUI scale 1 and content
// scale 2, a 101 x 40 bitmap gives 50.5 x 20, rounded to 51 x 20.
NIntSize scaledSize(NBitmap* bitmap, float guiScale, float contentScale)
{
    if (!bitmap)
        return NIntSize{0, 0};
    double scale = double(guiScale) / double(contentScale);
    NIntSize pixels = bitmap->size();
    return NIntSize{int64_t(std::round(double(pixels.width) * scale)),
                    int64_t(std::round(double(pixels.height) * scale))};
}

} // namespace

NGLTexturedObject::~NGLTexturedObject()
{
    // The texture is handed to the render manager before m_texture drops its reference; without a
    // render manager the smart pointer just releases it.
    if (m_renderManager && m_texture)
        m_renderManager->addToTransactionForDestruction(m_texture);
}

bool NGLTexturedObject::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLTexturedObjectBitmapPropKey:
        // A value of another class counts as null, so it clears the bitmap and the texture.
        setBitmapNonatomic(NQueryClass<NBitmap>(value));
        return true;
    case NGLTexturedObjectTexturePropKey:
        setTextureNonatomic(NQueryClass<NGLTexture>(value));
        return true;
    case NGLTexturedObjectFilteringModePropKey: {
        NNumber* mode = NQueryClass<NNumber>(value);
        // Without a number the mode becomes nearest, not the linear mode a new object starts with.
        setTextureFilteringModeNonatomic(mode ? mode->intValue() : NGLTextureFilteringModeNearest);
        return true;
    }
    default:
        return NGLPolyObject::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLTexturedObject::getValueForProp(int key) const
{
    switch (key) {
    case NGLTexturedObjectBitmapPropKey:
        return m_bitmap;
    case NGLTexturedObjectFilteringModePropKey:
        return NNumber::numberWithInt(m_filteringMode);
    default:
        return NGLPolyObject::getValueForProp(key);
    }
}

void NGLTexturedObject::setBitmapNonatomic(NBitmap* bitmap)
{
    m_bitmap = bitmap;
    if (!bitmap) {
        m_texture = nullptr;
        return;
    }
    if (!m_texture) {
        NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
        // The bitmap stays stored, but this method makes its texture only when called again with a
        // state manager in place.
        if (!stateManager)
            return; // no back end yet: nothing to upload to
        m_texture = NGLTexture::textureWithFilteringMode(stateManager, m_filteringMode);
    }
    m_texture->setBitmap(bitmap);
}

void NGLTexturedObject::setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode)
{
    m_filteringMode = mode;
    if (m_texture)
        m_texture->setFilteringMode(mode);
}

void NGLTexturedObject::setBitmap(NBitmap* bitmap)
{
    m_renderManager->addToTransaction(this, bitmap, NGLTexturedObjectBitmapPropKey);
}

NSmartPtr<NBitmap> NGLTexturedObject::bitmap() const
{
    return m_renderManager->getAtomicValueFromObject<NBitmap>(this, NGLTexturedObjectBitmapPropKey);
}

void NGLTexturedObject::setTexture(NGLTexture* texture)
{
    m_renderManager->addToTransaction(this, texture, NGLTexturedObjectTexturePropKey);
}

void NGLTexturedObject::setTextureFilteringMode(NGLTextureFilteringMode mode)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(mode), NGLTexturedObjectFilteringModePropKey);
}

NGLTextureFilteringMode NGLTexturedObject::textureFilteringMode() const
{
    return requiredValue<NNumber>(NGLTexturedObjectFilteringModePropKey)->intValue();
}

NIntSize NGLTexturedObject::bitmapSize() const { return scaledSize(bitmap(), guiScale(), contentScale()); }

NIntSize NGLTexturedObject::bitmapSizeNonatomic() const
{
    return scaledSize(m_bitmap, m_guiScale, m_contentScale);
}
