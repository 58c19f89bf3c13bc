/*
 * Implements a sprite that paints its own picture into a bitmap and shows it through a texture.
 * setFrameNonatomic() keeps the bitmap at the frame size times the content scale, and changes of
 * size or scale raise m_needsDisplay. The next prepare() that is not for picking then calls the
 * drawRectNonatomic() hook, passes the bitmap to the texture and clears the flag.
 */
#include "NGLLayer.h"

#include <cmath>

#include "NColor.h"
#include "NGLRenderManager.h"
#include "NGLTexture.h"

N_DEFINE_CLASSNAME(NGLLayer);

NGLLayer::NGLLayer() = default;

bool NGLLayer::setValueForProp(NObject* value, int key)
{
    if (key == NGLLayerNeedsDisplayPropKey) {
        // The key alone is the request and the value is ignored, which is why setNeedsDisplay()
        // can pass null.
        m_needsDisplay = true;
        return true;
    }
    return NGLSprite::setValueForProp(value, key);
}

void NGLLayer::setNeedsDisplay() { m_renderManager->addToTransaction(this, nullptr, NGLLayerNeedsDisplayPropKey); }

void NGLLayer::setFrameNonatomic(const NRect& frame)
{
    NGLSprite::setFrameNonatomic(frame);
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    // The texture needs a state manager, so without one its creation waits for a later frame
    // change.
    if (!textureNonatomic() && stateManager)
        setTextureNonatomic(NGLTexture::textureWithFilteringMode(stateManager, textureFilteringModeNonatomic()));

    double wantedWidth = frame.size.width * double(m_contentScale);
    double wantedHeight = frame.size.height * double(m_contentScale);
    // No side beyond the largest bitmap the back end shows.
    if (wantedWidth > 1 && double(boundedBitmapSide(wantedWidth)) < std::trunc(wantedWidth))
        wantedWidth = double(boundedBitmapSide(wantedWidth));
    if (wantedHeight > 1 && double(boundedBitmapSide(wantedHeight)) < std::trunc(wantedHeight))
        wantedHeight = double(boundedBitmapSide(wantedHeight));
    if (NBitmap* bitmap = bitmapNonatomic()) {
        NIntSize current = bitmap->size();
        // An unchanged size keeps the pixels and requests no redraw.
        if (double(current.width) == wantedWidth && double(current.height) == wantedHeight)
            return;
    }
    // Written as a negation, the test also treats a NaN side as no area.
    if (!(frame.size.width > 0 && frame.size.height > 0)) {
        // No area, no bitmap.
        if (bitmapNonatomic()) {
            storeBitmapNonatomic(nullptr);
            m_needsDisplay = true;
        }
        return;
    }
    if (!bitmapNonatomic())
        storeBitmapNonatomic(
            NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr));
    NBitmap* bitmap = bitmapNonatomic();
    bitmap->setSize(NIntSize{int64_t(wantedWidth), int64_t(wantedHeight)});
    // New pixels hold whatever the memory held: start from transparent.
    NBitmapCanvas::canvasWithBitmap(bitmap)->clearWithColor(NColor::clearColor());
    m_needsDisplay = true;
}

void NGLLayer::setContentScaleNonatomic(float scale)
{
    NGLSprite::setContentScaleNonatomic(scale);
    m_needsDisplay = true;
}

void NGLLayer::setGUIScaleNonatomic(float scale)
{
    NGLSprite::setGUIScaleNonatomic(scale);
    m_needsDisplay = true;
}

void NGLLayer::setFontScaleNonatomic(float scale)
{
    NGLSprite::setFontScaleNonatomic(scale);
    m_needsDisplay = true;
}

NTransform NGLLayer::prepare(NGLPrepareInfo* info)
{
    NBitmap* bitmap = bitmapNonatomic();
    if (!bitmap) {
        // Nothing to show: the sub-objects stand where the parent puts them.
        m_worldTransform = info->parentTransform;
        m_projection = info->projection;
        if (m_renderManager)
            m_renderManager->setAtomicToObjectInRenderThread(this, NGLTransformValue::transformValue(m_worldTransform),
                                                             NGLSpriteWorldTransformPropKey);
        return info->parentTransform;
    }
    NRect frame = frameNonatomic();
    // A picking pass draws nothing and leaves the flag set for the next ordinary pass.
    if (!info->picking && m_needsDisplay && frame.size.width > 0 && frame.size.height > 0) {
        NSmartPtr<NBitmap> keep(bitmap); // the hook may change the frame
        keep->lock();
        {
            NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(keep);
            // The hook draws in bitmap pixels, not frame units: a frame 50 wide at scale 2 gets a
            // rectangle 100 wide.
            NRect rect{{0, 0}, {frame.size.width * double(m_contentScale), frame.size.height * double(m_contentScale)}};
            drawRectNonatomic(rect, canvas);
            if (NGLTexture* texture = textureNonatomic())
                texture->setBitmap(keep);
            m_needsDisplay = false;
        }
        keep->unlock();
    }
    return NGLSprite::prepare(info);
}

// Does nothing by default, so a layer that does not override it keeps its transparent bitmap.
void NGLLayer::drawRectNonatomic(const NRect&, NBitmapCanvas*) {}
