/*
 * Redraws a sprite on the main thread and passes the pixels on through a transaction.
 * mainThreadTick gets a bitmap from bitmapForDrawRect, has drawRect paint it and posts it;
 * setValueForProp then receives it and applyBitmapNonatomic puts it into the texture. The tick
 * clears m_needsDisplay only after it has posted a bitmap.
 */
#include "NGLView.h"

#include "NGLRenderManager.h"
#include "NGLTexture.h"

N_DEFINE_CLASSNAME(NGLView);

NGLView::NGLView() = default;

bool NGLView::setValueForProp(NObject* value, int key)
{
    if (key == NGLViewBitmapPropKey) {
        if (NBitmap* bitmap = NQueryClass<NBitmap>(value))
            applyBitmapNonatomic(bitmap);
        return true;
    }
    return NGLSprite::setValueForProp(value, key);
}

void NGLView::applyBitmapNonatomic(NBitmap* bitmap)
{
    if (!bitmap)
        return;
    // The texture is made late because it needs the state manager; without one the bitmap is
    // dropped.
    if (!textureNonatomic()) {
        NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
        if (!stateManager)
            return;
        setTextureNonatomic(NGLTexture::textureWithFilteringMode(stateManager, textureFilteringModeNonatomic()));
    }
    textureNonatomic()->setBitmap(bitmap);
}

void NGLView::applyBitmap(NBitmap* bitmap) { m_renderManager->addToTransaction(this, bitmap, NGLViewBitmapPropKey); }

void NGLView::setNeedsDisplay() { m_renderManager->setNeedsDisplayAtomic(this); }

void NGLView::setFrame(const NRect& newFrame)
{
    // Read before the base class takes the new frame, or there would be no old size to compare.
    NRect current = frame();
    NGLSprite::setFrame(newFrame);
    if (current.size.width != newFrame.size.width || current.size.height != newFrame.size.height)
        setNeedsDisplay();
}

NSmartPtr<NBitmap> NGLView::bitmapForDrawRect()
{
    NRect rect = frame();
    double scale = contentScale();
    const NIntSize size{boundedBitmapSide(rect.size.width * scale), boundedBitmapSide(rect.size.height * scale)};
    // Truncation can empty a small frame: width 0.4 at scale 2 is 0.8 and gives 0 pixels.
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    NGLStateManager* stateManager = m_renderManager->stateManager();
    NSmartPtr<NBitmap> bitmap =
        NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr);
    bitmap->setSize(size);
    // New pixels hold whatever the memory held: start from transparent.
    NBitmapCanvas::canvasWithBitmap(bitmap)->clearWithColor(NColor::clearColor());
    return bitmap;
}

void NGLView::drawRect(const NRect&, NBitmapCanvas* canvas)
{
    // Without a colour the bitmap stays transparent. An override that wants the background has to
    // call this or fill it itself.
    if (m_backgroundColor)
        canvas->clearWithColor(m_backgroundColor);
}

void NGLView::mainThreadTick()
{
    NGLSprite::mainThreadTick();
    if (!m_needsDisplay)
        return;
    NSmartPtr<NBitmap> bitmap = bitmapForDrawRect();
    if (!bitmap)
        return; // stays marked until the frame has an area
    bitmap->lock();
    {
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
        NIntSize size = bitmap->size();
        drawRect(NRect{{0, 0}, {double(size.width), double(size.height)}}, canvas);
        applyBitmap(bitmap);
        m_needsDisplay = false;
    }
    bitmap->unlock();
}
