// The scroll legend's pictures: the handle's three dots, the scroll-bar dot,
// and the content-scale change that makes generated pictures again.
#include "NWScrollLegend.h"

#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"

namespace {

// A cleared platform bitmap of the state manager's context.
NSmartPtr<NBitmap> pictureBitmap(NGLRenderManager* manager, NIntSize size)
{
    // Without a state manager the bitmap is still made, with a null context.
    NGLStateManager* stateManager = manager->stateManager();
    NSmartPtr<NBitmap> bitmap =
        NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr);
    bitmap->setSize(size);
    return bitmap;
}

} // namespace

void NWScrollLegend::setContentScale(float scale)
{
    // The base class must take the new scale first, since the generators below read it back
    // through contentScale.
    NWPlaced::setContentScale(scale);
    // A stored colour means that the current picture was generated, so only such pictures are made
    // again. The temporary smart pointer keeps the colour alive for the whole call, in which the
    // generator assigns this same member.
    if (m_scrollBarColor)
        generateScrollBarBitmap(NSmartPtr<NColor>(m_scrollBarColor).get());
    if (m_handlerNormalColor)
        generateHandlerBitmaps(NSmartPtr<NColor>(m_handlerNormalColor).get(),
                               NSmartPtr<NColor>(m_handlerPushedColor).get());
}

void NWScrollLegend::generateScrollBarBitmap(NColor* color)
{
    NGLRenderManager* manager = renderManager();
    if (!manager || !color)
        return;
    // The dot is 3 points across, cut down to whole pixels: 6 at scale 2, but 4 at scale 1.5.
    const int64_t n = NTruncateToInt64(3.0 * double(contentScale()));
    NSmartPtr<NBitmap> bitmap = pictureBitmap(manager, NIntSize{n, n});
    bitmap->lock();
    {
        // The inner block ends the canvas's smart pointer before the bitmap is unlocked.
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
        canvas->clearWithColor(NColor::clearColor().get());
        canvas->setFillColor(color);
        canvas->pathAddCircle(float(n) / 2, float(n) / 2, float(n) / 2);
        canvas->fillPath();
        canvas->resetPath();
    }
    bitmap->unlock();
    // Passing true keeps the stored colour; the line after records the one just used, so that a
    // later scale change can repeat the work.
    setScrollBarBitmap(bitmap.get(), true);
    m_scrollBarColor = color;
}

void NWScrollLegend::setScrollBarBitmap(NBitmap* bitmap, bool keepColor)
{
    if (m_scrollRenderTree) {
        m_scrollRenderTree->setBitmapForVerticalScroll(bitmap);
        m_scrollRenderTree->setBitmapForHorizontalScroll(bitmap);
    }
    // A picture supplied from outside forgets the colour, otherwise the next setContentScale would
    // replace it with a generated dot.
    if (!keepColor)
        m_scrollBarColor = nullptr;
}

NSmartPtr<NBitmap> NWScrollLegend::generateHandlerBitmap(NColor* color)
{
    NGLRenderManager* manager = renderManager();
    if (!color || !isDocked() || !manager)
        return nullptr;
    // The strip is five dots long: three dots and two gaps of the same size. At scale 2, d and n
    // are both 14, the strip is 70 by 14 pixels, and the dots are centred at 7, 35 and 63 along
    // it.
    const double d = 7.0 * double(contentScale());
    const int64_t n = NTruncateToInt64(d);
    const bool upright =
        m_blockAlignment == NWLegendBlockAlignmentDockedLeft || m_blockAlignment == NWLegendBlockAlignmentDockedRight;
    NSmartPtr<NBitmap> bitmap = pictureBitmap(manager, upright ? NIntSize{n, 5 * n} : NIntSize{5 * n, n});
    bitmap->lock();
    {
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
        canvas->clearWithColor(NColor::clearColor().get());
        canvas->setFillColor(color);
        for (int dot = 0; dot < 3; ++dot) {
            double along = d / 2 + double(2 * n * dot);
            canvas->pathAddCircle(float(upright ? d / 2 : along), float(upright ? along : d / 2), float(d / 2));
        }
        canvas->fillPath();
        canvas->resetPath();
    }
    bitmap->unlock();
    return bitmap;
}

bool NWScrollLegend::generateHandlerBitmaps(NColor* normal, NColor* pushed)
{
    // The margin is chosen before the check for a render manager, so it follows the alignment even
    // when the method returns false and leaves pictures and colours as they were.
    switch (m_blockAlignment) {
    case NWLegendBlockAlignmentDockedLeft:
        m_handlerMargin = NGLMargin{1, 6, 0, 0};
        break;
    case NWLegendBlockAlignmentDockedRight:
        m_handlerMargin = NGLMargin{6, 1, 0, 0};
        break;
    case NWLegendBlockAlignmentDockedBottom:
        m_handlerMargin = NGLMargin{0, 0, 1, 6};
        break;
    case NWLegendBlockAlignmentDockedTop:
        m_handlerMargin = NGLMargin{0, 0, 6, 1};
        break;
    default:
        m_handlerMargin = NGLMargin{0, 0, 0, 0};
        break;
    }
    if (!renderManager())
        return false;
    // Either picture may come back null, for a null colour or an undocked legend. The result is
    // still true, and the null replaces the earlier picture.
    NSmartPtr<NBitmap> normalPicture = generateHandlerBitmap(normal);
    NSmartPtr<NBitmap> pushedPicture = generateHandlerBitmap(pushed);
    setHandlerBitmaps(normalPicture.get(), pushedPicture.get(), true);
    m_handlerNormalColor = normal;
    m_handlerPushedColor = pushed;
    return true;
}

void NWScrollLegend::setHandlerBitmaps(NBitmap* normal, NBitmap* pushed, bool keepColors)
{
    m_handlerNormalBitmap = normal;
    m_handlerPushedBitmap = pushed;
    if (m_handlerSprite) {
        // An existing sprite stays in place even for a null bitmap; it is created once, by the
        // first normal picture that arrives while there is a render manager.
        m_handlerSprite->setBitmap(normal);
    } else if (normal && renderManager()) {
        m_handlerSprite = renderManager()->createDefaultGLObject<NGLSprite>();
        m_handlerSprite->setBitmap(normal);
        // Hidden before it is added, so the new handle does not appear until other code makes it
        // visible. The pushed picture is only stored here.
        m_handlerSprite->setVisible(false);
        addSubObject(m_handlerSprite.get());
    }
    if (!keepColors) {
        m_handlerNormalColor = nullptr;
        m_handlerPushedColor = nullptr;
    }
}
