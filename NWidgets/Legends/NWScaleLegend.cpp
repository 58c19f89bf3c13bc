/*
 * Turns a brush scale into legend entries, one per shown band, and draws them as separate markers
 * or as one continuous gradient bar. updateStuff builds three parallel lists (texts, marker sizes,
 * fills), and drawLegendInRect later pairs them by index with the positions and text sizes the
 * legend holds. Entries must therefore be built before drawing, and whatever skips or adds an
 * entry must do so in all the lists.
 */
#include "NWScaleLegend.h"

#include <algorithm>
#include <cmath>

#include "NBitmapCanvas.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLValueBoxes.h"
#include "NNull.h"
#include "NNumber.h"
#include "NString.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"

N_DEFINE_CLASSNAME(NWScaleLegend);
N_DEFINE_CLASSNAME(NWScaleLegendDelegate);

NWScaleLegend::NWScaleLegend() = default;

void NWScaleLegend::updateData() { updateStuff(true); }

// Marker sizes and fills are rebuilt but the strings stay. A change to the scale's bands, their
// order or which of them are shown needs updateData, or texts and markers no longer match.
void NWScaleLegend::updateImages() { updateStuff(false); }

NSmartPtr<NString> NWScaleLegend::getString(NNumber* lower, NNumber* upper)
{
    // The delegate is asked first; a null answer falls through to the default text.
    if (scaleDelegate)
        if (NSmartPtr<NString> text = scaleDelegate->scaleLegendEntryForValues(this, lower, upper))
            return text;
    if (lower && upper)
        return NString::stringWithFormat("%.02f - %.02f", lower->doubleValue(), upper->doubleValue());
    if (lower)
        return NString::stringWithFormat("> %.02f", lower->doubleValue());
    if (upper)
        return NString::stringWithFormat("< %.02f", upper->doubleValue());
    // A band open at both ends has no boundary to show.
    return NString::string();
}

void NWScaleLegend::updateStuff(bool rebuildTexts)
{
    // Nothing is rebuilt here, so strings, sizes and fills stay as they were.
    if (!currentVisible())
        return;
    NArray* brushes = m_brushScale ? m_brushScale->brushes() : nullptr;
    NArray* values = m_brushScale ? m_brushScale->values() : nullptr;
    const bool attached = isAttached();
    if (!brushes || !values || !brushes->count() || !values->count()) {
        if (attached)
            setVisibleInternal(false);
        else
            setVisibleInternalNonatomic(false);
        return;
    }
    if (attached)
        setVisibleInternal(true);
    else
        setVisibleInternalNonatomic(true);

    // Three boundaries make four bands: a fifth brush would have no band, and with two brushes
    // only two entries are possible.
    const uint64_t n = std::min(brushes->count(), values->count() + 1);
    NSmartPtr<NMutableArray> texts = rebuildTexts ? NMutableArray::mutableArray() : nullptr;
    NSmartPtr<NMutableArray> images = NMutableArray::mutableArray();
    if (!m_entryFills)
        m_entryFills = NMutableArray::mutableArray();
    m_entryFills->removeAllObjects();
    const float s = currentContentScale();
    const float fs = currentFontScale();
    // Sizes are cut to whole pixels: a width of 15 at content scale 1.5 and font scale 1 gives 22.
    const NIntSize marker{NTruncateToInt64(markerSize.width * s * fs), NTruncateToInt64(markerSize.height * s * fs)};

    for (uint64_t c = 0; c < n; ++c) {
        // c is the place in the legend and h the band in the scale. With four bands in descending
        // order, c = 0 takes band 3.
        const uint64_t h = isDescending ? n - 1 - c : c;
        // A single band is both first and last; the test for band 0 comes first, so
        // showLowerBoundary decides.
        const bool shown = h == 0 ? showLowerBoundary : (h == n - 1 ? showUpperBoundary : showMiddleValues);
        if (!shown)
            continue;
        if (texts) {
            // With boundaries 10 and 20 and three brushes the default texts are "< 10.00", "10.00
            // - 20.00" and "> 20.00". A boundary that is not a number counts as an open end.
            NNumber* lower = h > 0 ? NQueryClass<NNumber>(values->objectAtIndexNR(h - 1)) : nullptr;
            NNumber* upper = h < n - 1 ? NQueryClass<NNumber>(values->objectAtIndexNR(h)) : nullptr;
            texts->addObject(getString(lower, upper).get());
        }
        // The image list holds only the marker's size, which markerRect reads back; the colours
        // come from m_entryFills.
        images->addObject(NGLNIntSizeValue::intSizeValue(marker).get());
        NObject* brush = brushes->objectAtIndexNR(h);
        if (isContinuous) {
            NWSolidColorBrush* solid = NQueryClass<NWSolidColorBrush>(brush);
            NSmartPtr<NColor> color =
                solid && solid->color() ? NSmartPtr<NColor>(solid->color()) : NColor::clearColor();
            // The general formula would divide 0 by 0 here. The one entry gets two stops, so in
            // this case m_entryFills is longer than the list of texts.
            if (n == 1) {
                // One band: a solid bar of its colour.
                m_entryFills->addObject(NWGradientStop::gradientStop(color.get(), 0).get());
                m_entryFills->addObject(NWGradientStop::gradientStop(color.get(), 1).get());
            } else {
                // The offset follows c, not h, so the stops ascend in descending order too, as the
                // gradient needs because it does not sort them. Four bands give 0, 1/3, 2/3 and 1.
                m_entryFills->addObject(NWGradientStop::gradientStop(color.get(), double(c) / double(n - 1)).get());
            }
        } else {
            NWBrush* fill = NQueryClass<NWBrush>(brush);
            // The null object holds the place of a missing brush, so later fills keep their index.
            // Drawing then leaves out the marker but not the text.
            m_entryFills->addObject(fill ? static_cast<NObject*>(fill) : NNull::null().get());
        }
    }
    if (texts)
        setStrings(texts.get());
    setImages(images.get());
}

NSmartPtr<NBitmap> NWScaleLegend::getImage(NWBrush* brush, float contentScale, float fontScale)
{
    NGLStateManager* stateManager = renderManager() ? renderManager()->stateManager() : nullptr;
    NSmartPtr<NBitmap> bitmap =
        NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr);
    const int64_t width = NTruncateToInt64(markerSize.width * contentScale * fontScale);
    const int64_t height = NTruncateToInt64(markerSize.height * contentScale * fontScale);
    bitmap->setSize(NIntSize{width, height});
    bitmap->lock();
    {
        // The inner block releases the canvas before the bitmap it draws on is unlocked.
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
        canvas->pathAddRect(NRect{{0, 0}, {double(width), double(height)}});
        if (brush)
            brush->fillCanvas(canvas.get());
        canvas->resetPath();
    }
    bitmap->unlock();
    return bitmap;
}

// The index must be below the number of image positions, which drawLegendInRect ensures through n.
// The position is read after restrictImagePosition, so a change made there is in the result.
NRect NWScaleLegend::markerRect(uint64_t index, const NIntSize& bounds)
{
    NGLNIntSizeValue* size = m_images && index < m_images->count()
        ? NQueryClass<NGLNIntSizeValue>(m_images->objectAtIndexNR(index))
        : nullptr;
    if (!size)
        return NRect{{0, 0}, {0, 0}};
    restrictImagePosition(index, size->value(), bounds);
    NIntPoint at = m_imagePositions[index];
    return NRect{{double(at.x), double(at.y)}, {double(size->value().width), double(size->value().height)}};
}

void NWScaleLegend::drawLegendInRect(const NRect& rect, NBitmapCanvas* canvas, float)
{
    uint64_t n = m_strings ? m_strings->count() : 0;
    // The smallest count keeps an index valid in all four lists; m_images and m_entryFills are
    // checked where they are used.
    n = std::min({n, m_imagePositions.count(), m_textPositions.count(), m_textSizes.count()});
    NIntSize bounds = canvas->bitmap() ? canvas->bitmap()->size() : NIntSize{0, 0};
    alignLines(rect);
    auto drawText = [&](uint64_t i) {
        NString* text = NQueryClass<NString>(m_strings->objectAtIndexNR(i));
        if (!text || !m_defaultTextColor)
            return;
        canvas->setTextColor(m_defaultTextColor.get());
        canvas->drawStringInRect(
            text, m_scaledFont.get(), _NTextAlignment(0), m_lineBreakMode,
            NRect{{double(m_textPositions[i].x), double(m_textPositions[i].y)}, {m_textSizes[i].width, 9999}});
    };
    if (!isContinuous) {
        for (uint64_t i = 0; i < n; ++i) {
            NWBrush* brush = m_entryFills && i < m_entryFills->count()
                ? NQueryClass<NWBrush>(m_entryFills->objectAtIndexNR(i))
                : nullptr;
            if (brush && m_images && i < m_images->count()
                && NQueryClass<NGLNIntSizeValue>(m_images->objectAtIndexNR(i))) {
                canvas->pathAddRect(markerRect(i, bounds));
                brush->fillCanvas(canvas);
                // Without the reset the next fill would cover this marker again, and a gradient
                // would stretch over both.
                canvas->resetPath();
            }
            drawText(i);
        }
    } else if (n) {
        NSmartPtr<NWLinearGradientBrush> bar = NWLinearGradientBrush::linearGradientBrush();
        bar->setGradientStops(m_entryFills.get());
        // The start stays at (0, 0), so this end point turns the axis from top-to-bottom to
        // left-to-right.
        if (m_labelPosition == 1)
            bar->setEndPoint(NPoint{1, 0});
        NRect first = markerRect(0, bounds);
        NRect last = markerRect(n - 1, bounds);
        // The bar is the smallest rectangle around the first and last markers, whichever comes
        // first on the canvas. Markers 10 high at y = 0 and y = 45 give a bar 55 high.
        double left = std::min(first.origin.x, last.origin.x);
        double top = std::min(first.origin.y, last.origin.y);
        double right = std::max(first.origin.x + first.size.width, last.origin.x + last.size.width);
        double bottom = std::max(first.origin.y + first.size.height, last.origin.y + last.size.height);
        // The texts come before the bar, so the bar paints over any text that reaches into it.
        for (uint64_t i = 0; i < n; ++i)
            drawText(i);
        canvas->pathAddRect(NRect{{left, top}, {right - left, bottom - top}});
        bar->fillCanvas(canvas);
        canvas->resetPath();
    }
    // This runs even without entries, and after markerRect has restricted the positions it used.
    postImagePositions();
}
