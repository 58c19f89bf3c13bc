/*
 * Runs a requested layout through callbacks and computes where a chart's legend, caption and time
 * axis go, along with its projections. The placement functions keep no state: each takes a
 * rectangle and sizes, and returns a frame plus the space used up along an edge. The frame and
 * that space are rounded differently, so one can't be derived exactly from the other. The
 * manager's only shared state is the layout mark and the auto-scroll flag.
 */
#include "GrafonLayoutManager.h"

#include <algorithm>
#include <cmath>

#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(GrafonLayoutManager);

void GrafonLayoutManager::layoutSubObjects()
{
    layoutCallback.perform();
    // Read after the layout callback, so an auto-scroll requested during layout is served in this
    // same pass. Clearing the flag before the callback lets a request made inside it survive until
    // the next pass.
    if (m_autoScrollRequested) {
        m_autoScrollRequested = false;
        autoScrollCallback.perform();
    }
}

void GrafonLayoutManager::cancelPendingLayout()
{
    NGLRenderManager* manager = renderManager();
    // Without a render manager there is no mutex to take, so the mark is cleared directly.
    // Otherwise the nonatomic setter runs under the manager's lock.
    if (!manager) {
        setNeedsLayoutNonatomic(false);
        return;
    }
    NMutexLocker lock(manager->mutex());
    setNeedsLayoutNonatomic(false);
}

namespace GrafonLayoutMath {

double roundAway(double x) { return std::round(x); }

namespace {

bool alongTopOrBottom(int32_t a) { return (a >= 0 && a <= 2) || (a >= 6 && a <= 8) || a == 11 || a == 12; }
bool alongSide(int32_t a) { return a == 3 || a == 5 || a == 9 || a == 10; }

NGLMargin rounded(const NGLMargin& m)
{
    return NGLMargin{roundAway(m.left), roundAway(m.right), roundAway(m.bottom), roundAway(m.top)};
}

NRect truncatedRect(double x, double y, double w, double h)
{
    return NRect{{std::trunc(x), std::trunc(y)}, {std::trunc(w), std::trunc(h)}};
}

} // namespace

GrafonLegendPlacement placeLegend(const NRect& rect, const GrafonLegendPlacementInput& legend)
{
    GrafonLegendPlacement result;
    const int32_t orientation = legend.orientation;
    const int32_t a = legend.blockAlignment;
    if (orientation < 0 || orientation > 3)
        return result;
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const double ml = legend.margin.left, mr = legend.margin.right, mb = legend.margin.bottom, mt = legend.margin.top;

    // Handled before the alignment check, so a floating legend is placed whatever its alignment.
    // It is measured against the whole rectangle and reserves nothing.
    if (orientation == 3) {
        NSize size = legend.contentSize(rect);
        result.placed = true;
        result.frame = truncatedRect(legend.origin.x, legend.origin.y, size.width, size.height);
        return result;
    }
    if (a < 0 || a > 12)
        return result;

    // The working rectangle: the extent across the docking edge limited.
    const double innerW = w - ml - mr; // w'
    const double innerH = h - mb - mt; // h'
    NRect work = rect;
    // Alignment 4 matches neither group, so its content is measured in the full rectangle.
    if (alongTopOrBottom(a))
        work = NRect{{x, y}, {innerW, double(legend.clampedMaxSize(h))}};
    else if (alongSide(a))
        work = NRect{{x, y}, {double(legend.clampedMaxSize(w)), innerH}};
    const NSize content = legend.contentSize(work);
    const double sw = content.width, sh = content.height;

    double fx = 0, fy = 0, fw = sw, fh = sh;
    NGLMargin reserved{0, 0, 0, 0};
    // The space taken is the content plus the margins on both of its sides: height 40 with margins
    // of 10 gives 60.
    const double top = mb + sh + mt, bottom = mt + mb + sh, side = ml + sw + mr;
    switch (a) {
    case 0:
        fx = x + ml, fy = y + h - sh - mt, reserved.top = top;
        break;
    // With a 400 by 300 rectangle at 0,0, margins of 10 and content 100 by 40, innerW is 380, so x
    // is 10 + 140 = 150 and y is 300 - 40 - 10 = 250.
    case 1:
        fx = x + ml + (innerW - sw) / 2, fy = y + h - sh - mt, reserved.top = top;
        break;
    case 2:
        fx = x + ml + innerW - sw, fy = y + h - sh - mt, reserved.top = top;
        break;
    case 3:
        fx = x + ml, fy = y + mb + (innerH - sh) / 2, reserved.left = side;
        break;
    // Centres in the full rectangle; margins play no part here.
    case 4:
        fx = x + (w - sw) / 2, fy = y + (h - sh) / 2;
        break;
    case 5:
        fx = x + w - sw - mr, fy = y + mb + (innerH - sh) / 2, reserved.right = side;
        break;
    case 6:
        fx = x + ml, fy = y + mb, reserved.bottom = bottom;
        break;
    case 7:
        fx = x + ml + (innerW - sw) / 2, fy = y + mb, reserved.bottom = bottom;
        break;
    case 8:
        fx = x + ml + innerW - sw, fy = y + mb, reserved.bottom = bottom;
        break;
    // Only the frame's height is stretched; the reserved width still comes from the measured
    // content.
    case 9:
        fx = x + ml, fy = y + mb, fh = innerH, reserved.left = side;
        break;
    case 10:
        fx = x + w - sw - mr, fy = y + mb, fh = innerH, reserved.right = side;
        break;
    case 11:
        fx = x + ml, fy = y + mb, fw = innerW, reserved.bottom = bottom;
        break;
    case 12:
        fx = x + ml, fy = y + h - sh - mt, fw = innerW, reserved.top = top;
        break;
    default:
        break;
    }

    // The overrides run after the switch, so the coordinate not replaced and, outside the special
    // cases below, the reserved margin keep their docked values.
    if (orientation == 1) {
        fx = legend.origin.x;
        if (a == 10) {
            // A side legend placed by its own x reserves the left side.
            reserved.left = reserved.right;
            reserved.right = 0;
        }
    } else if (orientation == 2) {
        fy = legend.origin.y;
        if (a == 11 || a == 12) {
            fx = x + ml;
            fw = innerW;
            // Just one of the two is set by the switch, so the maximum moves a bottom reservation
            // to the top and keeps one already there.
            reserved.top = std::max(reserved.top, reserved.bottom);
            reserved.bottom = 0;
        }
    }

    result.placed = true;
    if (orientation == 0 && a == 4)
        result.frame = NRect{{fx, fy}, {fw, fh}};
    else
        result.frame = truncatedRect(fx, fy, fw, fh);
    result.reserved = rounded(reserved);
    return result;
}

bool placeCaption(const NRect& rect, int32_t alignment, const NGLMargin& margin, const NSize& content, NRect& frame,
                  NGLMargin& reserved)
{
    // Cleared before the range check, so a rejected alignment leaves zero margins while the frame
    // keeps the caller's values.
    reserved = NGLMargin{0, 0, 0, 0};
    if (alignment < 0 || alignment > 5)
        return false;
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const double available = w - margin.left - margin.right;
    const double cw = content.width, ch = content.height;
    double fx = x + margin.left;
    // Alignments 0 and 3 match neither branch and stay at the left margin.
    if (alignment == 1 || alignment == 4)
        fx += (available - cw) / 2;
    else if (alignment == 2 || alignment == 5)
        fx += available - cw;
    const bool atTop = alignment <= 2;
    const double fy = atTop ? y + h - margin.top - ch : y + margin.bottom;
    frame = truncatedRect(fx, fy, cw, ch);
    // Rounded, not truncated like the frame: margins of 4 and 4 with height 12.5 take 21.
    const double taken = roundAway(margin.top + margin.bottom + ch);
    (atTop ? reserved.top : reserved.bottom) = taken;
    return true;
}

float placeTimeAxis(const NRect& rect, float height, const NGLMargin& margin, NRect& frame)
{
    // The strip is 10 points taller than the axis. The frame leaves out the margins but the
    // returned height includes them: height 20 with margins of 5 gives a frame of 30 and returns
    // 40.
    const double strip = double(height) + 10;
    frame = NRect{{std::trunc(rect.origin.x + margin.left), std::trunc(rect.origin.y + margin.bottom)},
                  {std::trunc(rect.size.width - margin.left - margin.right), std::trunc(strip)}};
    return float(roundAway(strip + margin.bottom + margin.top));
}

int64_t legendColumns(double screenWidth, const NGLMargin& padding, double widestEntry, uint64_t entries)
{
    // Free width 300 over a widest entry of 90 gives 3 columns, or 2 if there are only two
    // entries. The lower bound keeps one column when the entry is wider than the space, and zero
    // entries count as one.
    double columns = std::trunc((screenWidth - padding.left - padding.right) / widestEntry);
    columns = std::min(std::max(columns, 1.0), double(std::max<uint64_t>(entries, 1)));
    return int64_t(columns);
}

float perspectiveFovY(double aspect)
{
    // Below 4/3 the vertical view is fixed; from 4/3 on the horizontal one
    // is (tan of its half 0.5522847498307935).
    if (aspect < 4.0 / 3.0)
        return 0.785385f;
    // At 4/3 this gives about 0.7854, so the angle barely steps where the branches meet; at an
    // aspect of 2 it falls to about 0.54.
    return float(2 * std::atan2(0.5522847498307935, aspect));
}

NTransform lens3D(double aspect, bool parallel)
{
    if (parallel)
        return NTransform::makeOrtho(float(-aspect), float(aspect), -1, 1, -10, 10);
    return NTransform::makePerspective(perspectiveFovY(aspect), float(aspect), 0.1f, 50);
}

NGLMargin plotMargin(const NRect& s, const NRect& p)
{
    // Right and top are what remains of the size difference after left and bottom. A 400 wide
    // screen with a 350 wide plot starting 30 in leaves 50, so right is 20. Narrowing comes last,
    // after the double arithmetic.
    const double left = p.origin.x - s.origin.x;
    const double bottom = p.origin.y - s.origin.y;
    return NGLMargin{double(float(left)), double(float((s.size.width - p.size.width) - left)), double(float(bottom)),
                     double(float((s.size.height - p.size.height) - bottom))};
}

NTransform pieProjection(const NRect& s, const NRect& p, const NGLMargin& m)
{
    // Clip space is 2 units wide, so half the margin difference in points becomes the whole
    // difference over the screen width: margins 60 and 20 on 400 points shift the centre by 0.1,
    // or 20 points.
    const double dx = (m.left - m.right) / s.size.width;
    const double dy = (m.bottom - m.top) / s.size.height;
    NTransform projection =
        NTransform::makeTranslation(float(dx), float(dy), 0.5f) * NTransform::makeOrtho(-1, 1, -1, 1, -5, 5);
    // Scaling by the shorter plot side keeps the pie round. For a 400 by 200 screen and a 300 by
    // 160 plot, sy is 0.8 and sx is 0.4, which both come to 160 points.
    const double shorter = std::min(p.size.width, p.size.height);
    const double sy = shorter / s.size.height;
    const double sx = s.size.width > s.size.height
        ? std::min(s.size.height, p.size.height) / std::max(s.size.width, p.size.width)
        : shorter / s.size.width;
    projection.scale(float(sx), float(sy), float(sy));
    return projection;
}

NTransform flatProjection(const NRect& s, const NRect& p)
{
    // Maps 0 to the plot's near edge and 1 to its far edge plus a point. With screen width 400,
    // plot x 100 and width 199, the scale is 1 and the shift -0.5, covering points 100 to 300.
    return NTransform::makeScaleTranslate(
        float(2 * (p.size.width + 1) / s.size.width), float(2 * (p.size.height + 1) / s.size.height), 1,
        float(2 * p.origin.x / s.size.width - 1), float(2 * p.origin.y / s.size.height - 1), 0);
}

} // namespace GrafonLayoutMath
