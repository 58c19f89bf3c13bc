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
#include "GrafonUserInfo.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisProjections.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NSelector.h"

// Works on one of two targets: in 3D the axis' own range changes at once and duration and delay go
// unused; in 2D the region becomes a zoom factor and a pivot, the region's middle as a fraction of
// the axis, which the viewport animates. A region that is empty, reversed or has a NaN end changes
// nothing.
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
    if (!(from < to))
        return;
    // From here on the region is in logarithms, as the axis' own range is: with base 10, 10..1000
    // becomes 1..3. The order is tested again because the spans below are taken from the converted
    // ends.
    if (m_isLogarithmic) {
        from = calcLog(from, m_logarithmBase);
        to = calcLog(to, m_logarithmBase);
        if (!(from < to))
            return;
    }

    if (m_chart->drawIn3D()) {
        if (m_kind < 0 || m_kind > 5)
            return;
        // With an offset the axis shows one more step than its values span, so e is added to both
        // sides of the ratio. Data 0..9 with step 1 and a region 2..4 give span 3 and a zoom scale
        // of 10 / 3; without the offset it would be 9 / 2.
        const double e = m_hasOffset ? m_step : 0;
        const double span = to - from + e;
        if (!(span > 0))
            return;
        m_zoomScale = (m_dataMax - m_dataMin + e) / span;
        m_min = from;
        m_max = to;
        m_zoomShift = resolveLength(m_dataMin - from);
        // Comes after the new range, scale and shift are stored: visibleValuesRangeNonatomic reads
        // the cache in 3D, not these fields.
        updateAtomicCache();
        m_chart->switchAntialiasing();
        return;
    }

    double zoom = 0;
    double pivot = 0;
    if (m_ticks) {
        if (m_tickCount <= 0)
            return;
        // On an axis with named ticks, from and to are tick indices, held within 0..n. With 10
        // ticks, an offset and a region 2..4, hi is 5 and lo 2, so zoom is 10 / 3 and pivot 0.35;
        // half the shown width is 0.15, which gives 0.2..0.5 of the axis, the cells of ticks 2 to
        // 4.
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
            // The shown span includes one cell more than to - from, and m_step serves as its width
            // when no positive m_cellStep is set. Data 0..9 with step 1 and a region 2..4 give the
            // same 10 / 3 and 0.35 as the tick case above.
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
            // For data 0..100 and a region 20..40 the zoom is 5 and the pivot 0.3, so the view
            // covers 0.3 - 0.1 to 0.3 + 0.1 of the axis.
            zoom = range / (to - from);
            pivot = ((to + from) / 2 - m_dataMin) / range;
        }
    }
    // Both need the test: an infinite from can leave the zoom at a finite 0 while the pivot is
    // infinite. Neither value may reach the viewport's animation.
    if (!std::isfinite(zoom) || !std::isfinite(pivot))
        return;

    m_chart->switchAntialiasing();
    GrafonRotateRenderTree* tree = m_chart->viewport();
    if (m_kind == 2 || m_kind == 3) {
        tree->setVerticalZoomAnimated(float(zoom), duration, delay);
        tree->setPivotYAnimated(pivot, duration, delay);
    } else if (m_kind == 0 || m_kind == 1) {
        tree->setHorizontalZoomAnimated(float(zoom), duration, delay);
        tree->setPivotXAnimated(pivot, duration, delay);
    }
}

// Dates are zoomed as seconds since 1970, the same unit visibleDatesRange converts back from. If
// either end is null the zoom stays as it is.
void GrafonValueAxis::zoomToRegion(NDate* from, NDate* to, float duration, float delay)
{
    if (!from || !to)
        return;
    zoomToRegion(from->diffTimeIntervalSince1970(), to->diffTimeIntervalSince1970(), duration, delay);
}

// In 3D the range is the stored one widened by half a step at each end when there is an offset:
// 2..4 with step 1 reads back as 1.5..4.5. In 2D the view reaches half of 1 / zoom to each side of
// the pivot, and the product with m_direction keeps the part along this axis.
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
    const double lo = (pivot.x - 0.5 / zoom.x) * m_direction.x + (pivot.y - 0.5 / zoom.y) * m_direction.y;
    const double hi = (pivot.x + 0.5 / zoom.x) * m_direction.x + (pivot.y + 0.5 / zoom.y) * m_direction.y;
    return {inverseResolveCoordinate(lo), inverseResolveCoordinate(hi)};
}

// The render-side twin of visibleValuesRange, used by the series marks to tell which points are in
// view. It takes the viewport's nonatomic values and the axis' cache in place of the main-thread
// fields, and gives 0..0 when it would need a cache that is not there yet.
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

// The spacing is the widest label plus half the font size, both divided by the content scale. A
// measured width of 120 at scale 2 with a font size of 24 gives 60 + 6 = 66. Without a render
// manager or font the old spacing stays.
void GrafonValueAxis::calcOptimalMinTickSpacing()
{
    NGLRenderManager* manager = renderManager();
    NSmartPtr<NFont> font = scaledFont();
    if (!manager || !font)
        return;
    const double contentScale = manager->contentScale() > 0 ? manager->contentScale() : 1;
    // The huge sides stand for no limit; only a positive m_maxLabelLength bounds the width.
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
    // The fraction is cut off, and a spacing below 1 ends the call before it can become a zero
    // divisor.
    const int spacing = int(m_minTickSpacing);
    if (spacing < 1)
        return;
    const double side = m_direction.x > 0 ? rect.size.width : rect.size.height;
    // The region runs from 0 to the last tick that fits. A side of 800 with spacing 66 has room
    // for 12 ticks, so the region is 0..11. If fewer than two fit, the upper end is 0 or less and
    // zoomToRegion ignores the call.
    zoomToRegion(0, std::floor(side / double(spacing)) - 1, duration, delay);
}

// ---------------------------------------------------------------- polar label origins

namespace {

// Keeps a point lying on the frame's edge from being dropped over a rounding error.
constexpr double kFrameSlack = 1e-6;
constexpr double kAxisZero = 1e-5;

// The small dead band around zero makes a ray that is almost level or upright count as exactly so;
// otherwise rounding noise could pull the label to one side by half its size.
double signOrZero(double v) { return v > kAxisZero ? 1 : (v < -kAxisZero ? -1 : 0); }

// Reports the point unless it must stay inside the frame and lies outside.
void report(NGLProjectionOrigin* origin, NGLPrepareInfo* info, const NPoint& point)
{
    if (origin->onlyInsideFrame()) {
        const NRect& b = info->bounds;
        if (point.x < b.origin.x - kFrameSlack || point.x > b.origin.x + b.size.width + kFrameSlack
            || point.y < b.origin.y - kFrameSlack || point.y > b.origin.y + b.size.height + kFrameSlack)
            return;
    }
    origin->projected.perform(NSmartPtr<NGLProjectionOrigin>(origin), NVector(float(point.x), float(point.y), 0, 1));
}

} // namespace

N_DEFINE_CLASSNAME(GrafonRadiusProjectionOrigin);
N_DEFINE_CLASSNAME(GrafonAzimuthProjectionOrigin);

NPoint GrafonRadiusProjectionOrigin::labelTopLeft(const NPoint& tick, const NPoint& centre, const NSize& labelSize,
                                                  const NPoint& offset)
{
    const double hw = labelSize.width / 2, hh = labelSize.height / 2;
    const double dx = tick.x - centre.x, dy = tick.y - centre.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A tick on the centre has no direction: the label is centred there.
    if (!(length > 0))
        return NPoint{centre.x + offset.x - hw, centre.y + offset.y - hh};
    const double ux = dx / length, uy = dy / length;
    // (kx, ky) leads from the label's middle to its point nearest the centre. The middle must lie
    // at a distance s along the ray where that point is exactly length away, which is a quadratic
    // in s with m as half its linear term. For a tick 100 to the right and a 40 x 20 label, k is
    // (-20, 0), m is -20 and s is 120; with the 5 added the left edge lies at 105.
    const double kx = -signOrZero(ux) * hw, ky = -signOrZero(uy) * hh;
    const double m = ux * kx + uy * ky;
    // The corner nearest to the centre on the circle through the tick; a
    // label wider than the circle near the centre starts at the circle.
    const double s = std::sqrt(std::max(0.0, m * m - kx * kx - ky * ky + length * length)) - m;
    return NPoint{centre.x + ux * (s + 5) + offset.x - hw, centre.y + uy * (s + 5) + offset.y - hh};
}

NTransform GrafonRadiusProjectionOrigin::prepare(NGLPrepareInfo* info)
{
    // The base call supplies the world transform that is returned on every path, so a frame
    // without a report still places the object.
    NTransform world = NGLSceneObject::prepare(info);
    if (info->picking || projected.isEmpty())
        return world;
    NVector p(0, 0, 0, 1);
    (info->projection * world).project(p, info->viewport.size);
    NVector c(0, 0, 0, 1);
    (info->projection * info->parentTransform).project(c, info->viewport.size);
    report(this, info, labelTopLeft(NPoint{p.x, p.y}, NPoint{c.x, c.y}, m_labelSize, info->viewport.origin));
    return world;
}

float GrafonAzimuthProjectionOrigin::shiftForAngle(float angle, float labelShift)
{
    // fmod keeps the sign of its input, so a negative angle needs a full turn added to land in
    // 0..2 pi.
    double a = std::fmod(double(angle), 2 * M_PI);
    if (a < 0)
        a += 2 * M_PI;
    // In the first half turn the label has its full shift. In the second, acos(cos(a)) is 2 pi -
    // a, and doubling it makes the shift fall from full at pi to none at 5/4 pi, stay there until
    // 7/4 pi and grow back to full at 2 pi. At 9/8 pi a shift of 40 gives about 28.
    const double turned = a >= M_PI ? 2 * std::acos(std::cos(a)) : 0;
    return float(std::max(std::cos(turned), 0.0) * labelShift);
}

NTransform GrafonAzimuthProjectionOrigin::prepare(NGLPrepareInfo* info)
{
    NTransform world = NGLSceneObject::prepare(info);
    if (info->picking || projected.isEmpty())
        return world;
    const GrafonWheelInfo* wheel = NQueryClass<GrafonWheelInfo>(info->userInfo.get());
    NVector p(0, 0, 0, 1);
    (info->projection * world).project(p, info->viewport.size);
    // Without wheel information the angle counts as 0, which means the full shift.
    const float shift = shiftForAngle(wheel ? wheel->angle : 0, m_labelShift);
    const NPoint corner{info->viewport.origin.x - shift + p.x, info->viewport.origin.y + p.y};
    // Both boxes where the projections will draw them: a rim label's as
    // its own origin places it, this one at the whole point its projection
    // rounds the corner to.
    const NTransform toScreen = info->projection * info->parentTransform;
    NVector c(0, 0, 0, 1);
    toScreen.project(c, info->viewport.size);
    const NRect box{{NGLProjectionPixel(float(corner.x), true) + m_labelBox.origin.x,
                     NGLProjectionPixel(float(corner.y), true) + m_labelBox.origin.y},
                    m_labelBox.size};
    for (const RimLabel& label : m_rimLabels) {
        NVector rim(float(label.rim.x), float(label.rim.y), 0, 1);
        toScreen.project(rim, info->viewport.size);
        const NPoint rimCorner = GrafonRadiusProjectionOrigin::labelTopLeft(NPoint{rim.x, rim.y}, NPoint{c.x, c.y},
                                                                            label.size, info->viewport.origin);
        const NRect rimBox{{NGLProjectionPixel(float(rimCorner.x), true), NGLProjectionPixel(float(rimCorner.y), true)},
                           label.size};
        // One meeting label is enough to leave the corner unreported for this frame.
        if (boxesMeet(box, rimBox))
            return world;
    }
    report(this, info, corner);
    return world;
}

bool GrafonAzimuthProjectionOrigin::boxesMeet(const NRect& a, const NRect& b)
{
    // The comparisons are strict, so boxes 0..10 and 10..20 side by side do not meet. A box of no
    // size still meets one that has its corner strictly inside.
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width
        && a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

N_DEFINE_CLASSNAME(GrafonRadiusProjection);
N_DEFINE_CLASSNAME(GrafonAzimuthProjection);

NSmartPtr<NGLProjectionOrigin> GrafonRadiusProjection::createOrigin()
{
    NSmartPtr<GrafonRadiusProjectionOrigin> origin;
    if (renderManager())
        origin = renderManager()->createGLObject<GrafonRadiusProjectionOrigin>();
    // Runs without a render manager too, so that the previous origin does not stay in place.
    setOrigin(origin);
    return origin;
}

NSmartPtr<NGLProjectionOrigin> GrafonAzimuthProjection::createOrigin()
{
    NSmartPtr<GrafonAzimuthProjectionOrigin> origin;
    if (renderManager())
        origin = renderManager()->createGLObject<GrafonAzimuthProjectionOrigin>();
    setOrigin(origin);
    return origin;
}
