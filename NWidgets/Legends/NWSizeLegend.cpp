/*
 * Measures and draws a panel stacked from top to bottom: header, size bitmap, a pointer at each
 * end, then the two texts. contentSize adds the stack up and drawRect walks down it with y,
 * stopping at the first part that is missing. Both take their font from the same cache.
 * contentSize also stores the text shift that drawRect uses, so it has to run before drawing
 * whenever texts or fonts change.
 */
#include "NWSizeLegend.h"

#include <algorithm>

#include "NBitmapCanvas.h"
#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(NWSizeLegend);

NWSizeLegend::NWSizeLegend() = default;

void NWSizeLegend::setHeader(NWLabel* header)
{
    // The delegate is handed over only at this moment, and a null header simply removes the old
    // one.
    m_header = header;
    if (header)
        header->setChartSettingsDelegate(m_chartSettingsDelegate);
}

// Text is measured only once the legend is attached.
NGLRenderManager* NWSizeLegend::measuringManager() const { return renderManager(); }

NSmartPtr<NFont> NWSizeLegend::refreshScaledFont(NGLRenderManager* manager, float scale)
{
    float fontScale = currentFontScale();
    // The cached font is replaced only when it no longer fits the source font, the content scale
    // and the font scale.
    if (!manager->isScaledFontForFont(m_scaledFont.get(), m_font.get(), scale, fontScale))
        m_scaledFont = manager->scaledFontForFont(m_font.get(), scale, fontScale);
    return m_scaledFont;
}

NSize NWSizeLegend::contentSize()
{
    if (!currentVisible())
        return NSize{0, 0};
    double width = m_margin.left + m_margin.right;
    double height = m_margin.bottom + m_margin.top;
    // Cleared first, so that a shift from earlier texts does not survive when there are none to
    // measure now.
    m_textShift = 0;
    const float s = currentContentScale();
    if (m_sizeBitmap) {
        NIntSize size = m_sizeBitmap->size();
        width = std::max(width, double(size.width));
        height += double(size.height);
        if (m_pointerBitmap) {
            NIntSize pointer = m_pointerBitmap->size();
            width = std::max(width, double(pointer.width));
            height += double(pointer.height);
        }
    }
    NGLRenderManager* manager = measuringManager();
    // hasTexts also demands the pointer bitmap, which is why its size can be read below without a
    // check.
    if (hasTexts() && manager) {
        NSmartPtr<NFont> font = refreshScaledFont(manager, s);
        const double half = double(font->size()) / 2;
        const double pw = double(m_pointerBitmap->size().width);
        NSize minSize = manager->sizeOfString(m_minStr.get(), font.get());
        NSize maxSize = manager->sizeOfString(m_maxStr.get(), font.get());
        const double a = minSize.width + half;
        const double b = maxSize.width + half;
        // A text wider than its pointer sticks out on both sides. With a minimum text 40 wide, a
        // font size of 12 and a pointer 10 wide, a is 46, and the shift and the extra width are
        // both 18.
        if (a > pw) {
            m_textShift = float((a - pw) / 2);
            width += m_textShift;
        }
        if (b > pw)
            width += (b - pw) / 2;
        // The texts share one row, so only the taller one counts.
        height += std::max(minSize.height, maxSize.height) + 5.0 * s;
    }
    NSize result{width / s + 5.0 * s, height / s};
    if (m_header) {
        NSize header = m_header->contentSize();
        result.width = std::max(result.width, header.width);
        result.height += header.height;
    }
    return result;
}

void NWSizeLegend::drawRect(const NRect& rect, NBitmapCanvas* canvas)
{
    const float s = currentContentScale();
    const NRect p = NWPlaced::paddedRect(rect, s);
    double y = m_margin.top;
    if (m_header) {
        // A maximum width of 0 stands for no limit. Such a header is limited to the padded width
        // while it is measured and drawn, then set back to 0, so a return added in between would
        // leave the limit behind.
        const bool unbounded = m_header->maxWidth() == 0;
        const NGLMargin& hm = m_header->margin();
        if (unbounded)
            m_header->setMaxWidth(float(p.size.width - hm.left - hm.right));
        NRect frame = isAttached() ? this->frame() : frameNonatomic();
        double headerHeight = m_header->contentSize().height;
        m_header->drawRect(NRect{{(hm.left + p.origin.x + m_margin.left) * s, (hm.top + p.origin.y + m_margin.top) * s},
                                 {(frame.size.width - hm.left - hm.right) * s, headerHeight * s}},
                           canvas);
        if (unbounded)
            m_header->setMaxWidth(0);
        y += headerHeight * s;
    }
    if (!m_sizeBitmap)
        return;
    const NIntSize size = m_sizeBitmap->size();
    const double x0 = (rect.size.width - double(size.width)) / (2.0 * s);
    m_sizeBitmap->lock();
    canvas->drawBitmap(m_sizeBitmap.get(), NIntPoint{NTruncateToInt64(x0), NTruncateToInt64(y)});
    m_sizeBitmap->unlock();
    y += double(size.height);
    if (!m_pointerBitmap)
        return;
    const NIntSize pointer = m_pointerBitmap->size();
    m_pointerBitmap->lock();
    canvas->drawBitmap(m_pointerBitmap.get(), NIntPoint{NTruncateToInt64(x0), NTruncateToInt64(y)});
    // The second pointer lines up with the right end of the size bitmap: with x0 at 40, a bitmap
    // 80 wide and a pointer 10 wide, the two are drawn at 40 and 110.
    canvas->drawBitmap(m_pointerBitmap.get(),
                       NIntPoint{NTruncateToInt64(x0 + double(size.width - pointer.width)), NTruncateToInt64(y)});
    m_pointerBitmap->unlock();
    y += double(pointer.height);
    NGLRenderManager* manager = measuringManager();
    if (!hasTexts() || !manager)
        return;
    NSmartPtr<NFont> font = refreshScaledFont(manager, s);
    y += double(font->size()) / s;
    canvas->setTextColor(m_textColor.get());
    canvas->drawStringAtPoint(m_minStr.get(), font.get(), float(x0 - m_textShift), float(y));
    canvas->drawStringAtPoint(m_maxStr.get(), font.get(), float(x0 + double(size.width - pointer.width) - m_textShift),
                              float(y));
}
