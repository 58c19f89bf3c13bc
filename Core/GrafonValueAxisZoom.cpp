// Zooming a value axis to a range of values, reading back the range on
// screen, and fitting the zoom to the minimal tick spacing.
//
// In 3D the zoom is the axis range itself: the axis keeps its data range in
// m_dataMin .. m_dataMax and shows from .. to, scaled by m_zoomScale and
// shifted by m_zoomShift. In 2D the rotate render tree zooms and pans along
// the axis' direction; the visible range is read back from its pivot and
// directional zoom.
#include <algorithm>
#include <cmath>

#include "Grafon.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonValueAxis.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NSelector.h"

// Turns a range of values into new axis fields in 3D, or into a zoom factor and a pivot for the
// render tree in 2D. On an axis with labels, from and to are label indexes. The duration and delay
// matter only in 2D, as the 3D change is made at once. A range that cannot be shown leaves the
// zoom as it was.
void GrafonValueAxis::zoomToRegion(double from, double to, float duration, float delay)
{
    if (!m_chart)
        return;
    if (!m_chart->isFrameValid()) {
        // Runs again at the end of the next complete layout.
        m_chart->queueCallRequiringValidFrame(
            NSmartPtr<NSelector>(new NSelectorT<GrafonValueAxis, double, double, float, float>(
                this, &GrafonValueAxis::zoomToRegion, from, to, duration, delay)));
        return;
    }
    // The negated test refuses NaN ends as well as equal or reversed ones.
    if (!(from < to))
        return;
    // The range fields hold exponents here, so 10 to 1000 at base 10 becomes 1 to 3. The order is
    // tested again because calcLog gives 0 for values not above 0: -5 to 0.5 becomes 0 to about
    // -0.3 and is refused.
    if (m_isLogarithmic) {
        from = calcLog(from, m_logarithmBase);
        to = calcLog(to, m_logarithmBase);
        if (!(from < to))
            return;
    }

    if (m_chart->drawIn3D()) {
        if (m_kind < 0 || m_kind > 5)
            return;
        // With the offset, the data range and the shown range each gain one step. Data 0 to 9 at
        // step 1, showing 2 to 4, gives a span of 3 and a scale of 10/3.
        const double e = m_hasOffset ? m_step : 0;
        const double span = to - from + e;
        if (!(span > 0))
            return;
        m_zoomScale = (m_dataMax - m_dataMin + e) / span;
        m_min = from;
        m_max = to;
        // On a linear axis resolveLength divides by the current range, so m_min and m_max must
        // already be the new ones. In the example above the shift is -2/3 of the axis length.
        m_zoomShift = resolveLength(m_dataMin - from);
        // Posted last, so that the snapshot carries the new range, scale and shift together.
        updateAtomicCache();
        m_chart->switchAntialiasing();
        return;
    }

    double zoom = 0;
    double pivot = 0;
    if (m_ticks) {
        if (m_tickCount <= 0)
            return;
        // With the offset, label i fills the cell from i to i + 1, so the upper end gains 1 to
        // show the last label whole. Of 10 labels, 2 to 4 shows 2 to 5: the zoom is 10/3 and the
        // pivot, the middle as a fraction of the axis, is 0.35.
        const double n = double(m_tickCount);
        const double hi = std::min(n, to + (m_hasOffset ? 1.0 : 0.0));
        const double lo = std::max(0.0, from);
        // A `from` at or past the last tick leaves no span to show.
        if (!(hi - lo > 0))
            return;
        zoom = n / (hi - lo);
        pivot = (hi + lo) / (2 * n);
    } else {
        if (m_tickCount < 2)
            return;
        if (m_hasOffset) {
            // Half a cell stays visible beyond each end, or half a tick step when there is no cell
            // step. Data 0 to 9 at step 1 with no cell step, showing 2 to 4, gives a zoom of 10/3
            // and a pivot of 3.5/10.
            const double cell = m_cellStep > 0 ? m_cellStep : m_step;
            const double range = m_step + m_dataMax - m_dataMin;
            const double shown = cell + to - from;
            if (!(range > 0) || !(shown > 0))
                return;
            zoom = range / shown;
            pivot = ((to + from + m_step) / 2 - m_dataMin) / range;
        } else {
            const double range = m_dataMax - m_dataMin;
            // A data range of no width has no zoom that shows from .. to.
            if (!(range > 0))
                return;
            // Data 0 to 100 showing 25 to 75 gives a zoom of 2 and a pivot of 0.5.
            zoom = range / (to - from);
            pivot = ((to + from) / 2 - m_dataMin) / range;
        }
    }
    // On an axis without labels an infinite `to` passes the tests above but makes the pivot
    // infinite; it is refused here, before the tree is touched.
    if (!std::isfinite(zoom) || !std::isfinite(pivot))
        return;

    m_chart->switchAntialiasing();
    GrafonRotateRenderTree* tree = m_chart->viewport();
    // X kinds move the tree horizontally and Y kinds vertically; other kinds leave its zoom and
    // pivot alone.
    if (m_kind == 2 || m_kind == 3) {
        tree->setVerticalZoomAnimated(float(zoom), duration, delay);
        tree->setPivotYAnimated(pivot, duration, delay);
    } else if (m_kind == 0 || m_kind == 1) {
        tree->setHorizontalZoomAnimated(float(zoom), duration, delay);
        tree->setPivotXAnimated(pivot, duration, delay);
    }
}

void GrafonValueAxis::zoomToRegion(NDate* from, NDate* to, float duration, float delay)
{
    if (!from || !to)
        return;
    // In date mode the range is in seconds since 1970, so the dates can go through as plain
    // values.
    zoomToRegion(from->diffTimeIntervalSince1970(), to->diffTimeIntervalSince1970(), duration, delay);
}

GrafonValueAxisRange GrafonValueAxis::visibleValuesRange() const
{
    if (!m_chart)
        return {m_min, m_max};
    if (m_chart->drawIn3D()) {
        const double h = m_hasOffset ? m_step / 2 : 0;
        return {m_min - h, m_max + h};
    }
    const GrafonRotateRenderTree* tree = m_chart->viewport();
    const NPoint pivot = tree->pivot();
    const NPoint zoom = tree->directionalZoom();
    // The pivot is the middle of the view, and half a view is 0.5 / zoom: zoom 4 at pivot 0.5
    // shows 0.375 to 0.625. The direction picks the screen axis, as a zero component cancels the
    // other one's window.
    const double lo = (pivot.x - 0.5 / zoom.x) * m_direction.x + (pivot.y - 0.5 / zoom.y) * m_direction.y;
    const double hi = (pivot.x + 0.5 / zoom.x) * m_direction.x + (pivot.y + 0.5 / zoom.y) * m_direction.y;
    return {inverseResolveCoordinate(lo), inverseResolveCoordinate(hi)};
}

// Does the work of visibleValuesRange from the tree's Nonatomic getters and the last posted
// snapshot. Without a chart it takes the snapshot's own range, as in 3D, and before the first
// snapshot that is 0 to 0.
GrafonValueAxisRange GrafonValueAxis::visibleValuesRangeNonatomic() const
{
    const GrafonRotateRenderTree* tree = m_chart ? m_chart->viewport() : nullptr;
    const GrafonValueAxisAtomicCache* cache = m_atomicCache.get();
    if (!tree || tree->drawIn3DNonatomic()) {
        if (!cache)
            return {0, 0};
        const double h = cache->offset != 0 ? cache->step / 2 : 0;
        return {cache->min - h, cache->max + h};
    }
    const NPoint pivot = tree->pivotNonatomic();
    const double zx = tree->horizontalZoomNonatomic();
    const double zy = tree->verticalZoomNonatomic();
    const double lo = (pivot.x - 0.5 / zx) * m_direction.x + (pivot.y - 0.5 / zy) * m_direction.y;
    const double hi = (pivot.x + 0.5 / zx) * m_direction.x + (pivot.y + 0.5 / zy) * m_direction.y;
    return {inverseResolveCoordinateNonatomic(lo), inverseResolveCoordinateNonatomic(hi)};
}

GrafonValueAxisDatesRange GrafonValueAxis::visibleDatesRange() const
{
    // The ends are read as seconds since 1970, so the dates mean something only on an axis in date
    // mode.
    const GrafonValueAxisRange range = visibleValuesRange();
    return {NDate::dateWithTimeIntervalSince1970(range.minimum), NDate::dateWithTimeIntervalSince1970(range.maximum)};
}

NSmartPtr<NArray> GrafonValueAxis::visibleValuesRangeArray() const
{
    const GrafonValueAxisRange range = visibleValuesRange();
    NSmartPtr<NMutableArray> ends = NMutableArray::mutableArray();
    ends->addObject(NNumber::numberWithDouble(range.minimum));
    ends->addObject(NNumber::numberWithDouble(range.maximum));
    return ends;
}

// Sets the tick spacing to the widest label plus half the font size, both divided by the content
// scale. At scale 2, a label measured at 80 with font size 24 gives 40 + 6 = 46. Without a render
// manager or a font the spacing stays as it was.
void GrafonValueAxis::calcOptimalMinTickSpacing()
{
    NGLRenderManager* manager = renderManager();
    NSmartPtr<NFont> font = scaledFont();
    if (!manager || !font)
        return;
    const double contentScale = manager->contentScale() > 0 ? manager->contentScale() : 1;
    // With no label length limit the box is so large that it should not force a wrap.
    const NSize box{m_maxLabelLength > 0 ? m_maxLabelLength : 1000000.0, 1000000.0};
    double widest = 0;
    auto measure = [&](NString* text) {
        if (text)
            widest = std::max(widest,
                              manager->sizeOfStringConstrainedToSize(text, font, m_labelsLineBreakMode, box).width
                                  / contentScale);
    };
    if (m_ticks) {
        for (uint64_t i = 0, n = m_ticks->count(); i < n; ++i)
            measure(NQueryClass<NString>(m_ticks->objectAtIndexNR(i)));
    } else {
        // Only the two ends of the range are measured, not the ticks between them. On a
        // logarithmic axis they are exponents and are raised back to values, as the label shows
        // those.
        const double ends[2] = {m_min, m_max};
        for (double value : ends)
            measure(doubleToString(m_isLogarithmic ? std::pow(m_logarithmBase, value) : value, m_step));
    }
    m_minTickSpacing = float(std::round(widest + font->size() / (2 * contentScale)));
}

void GrafonValueAxis::fitZoomByMinTickSpacing(float duration, float delay)
{
    if (m_chart)
        fitZoomByMinTickSpacing(m_chart->viewport()->frame(), duration, delay);
}

void GrafonValueAxis::fitZoomByMinTickSpacing(const NRect& rect, float duration, float delay)
{
    // Truncation turns a spacing below 1 into 0, which must not reach the division.
    const int spacing = int(m_minTickSpacing);
    if (spacing < 1)
        return;
    const double side = m_direction.x > 0 ? rect.size.width : rect.size.height;
    // A side of 620 at spacing 50 holds 12 ticks, so the range is 0 to 11, the first twelve labels
    // of a category axis. A side shorter than two spacings gives an end of 0 or less, which
    // zoomToRegion ignores.
    zoomToRegion(0, std::floor(side / double(spacing)) - 1, duration, delay);
}
