/*
 * Places callouts either beside their points or in a column at the left or right of the chart
 * frame. addCalloutPoint tries the free positions first and files a point into a column when they
 * all collide or when only columns are wanted. The columns just gather points until prepare sorts
 * each by height and spreads it over the frame. The list of placed callouts and both columns last
 * for one round: prepare empties them at its end.
 */
#include "GrafonTooltipHolder.h"

#include <algorithm>
#include <vector>

N_DEFINE_CLASSNAME(GrafonCalloutPoint);
N_DEFINE_CLASSNAME(GrafonTooltipHolder);

namespace {

constexpr int kDiagonalAttempts = 4;

bool overlaps(const NRect& a, const NRect& b)
{
    // Edges that merely touch do not count: spans 0 to 10 and 10 to 20 give a width of 0, so the
    // rectangles are free of each other.
    double width = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width) - std::max(a.origin.x, b.origin.x);
    double height = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height) - std::max(a.origin.y, b.origin.y);
    return width > 0 && height > 0;
}

} // namespace

NSmartPtr<GrafonCalloutPoint> GrafonCalloutPoint::calloutPoint(GrafonCallout* callout, const NVector& point)
{
    return NNew<GrafonCalloutPoint>(callout, point);
}

NRect GrafonTooltipHolder::chartFrame() const
{
    return m_chartSettingsDelegate ? m_chartSettingsDelegate->chartSettingsFrame() : NRect{NPoint{0, 0}, NSize{0, 0}};
}

void GrafonTooltipHolder::fileIntoColumn(GrafonCalloutPoint* calloutPoint)
{
    NRect frame = chartFrame();
    // A reference, so that an array created below lands in the member. A point exactly on the
    // middle goes right: in a frame from 0 to 400, x = 200 is not left of 200.
    NSmartPtr<NMutableArray>& column =
        frame.origin.x + frame.size.width / 2 > calloutPoint->point().x ? m_leftColumn : m_rightColumn;
    if (!column)
        column = NMutableArray::mutableArray();
    column->addObject(calloutPoint);
}

bool GrafonTooltipHolder::addCalloutPoint(GrafonCalloutPoint* calloutPoint, bool columnsOnly)
{
    if (!columnsOnly) {
        if (!m_placed)
            m_placed = NMutableArray::mutableArray();
        GrafonCallout* callout = calloutPoint->callout();
        for (int attempt = 0; attempt < kDiagonalAttempts; ++attempt) {
            // The attempts run through the flag pairs (false, false), (true, false), (false,
            // true), (true, true). Each one moves the callout itself, so its frame is read again
            // afterwards.
            callout->layoutByProjectionNonatomic(calloutPoint->point(), attempt % 2 == 1, attempt >= 2);
            NRect frame = callout->frameNonatomic();
            bool free = true;
            for (uint64_t i = 0; free && i < m_placed->count(); ++i)
                free = !overlaps(frame, static_cast<GrafonCallout*>(m_placed->objectAtIndexNR(i))->frameNonatomic());
            if (free) {
                m_placed->addObject(callout);
                callout->createLineModelNonatomic();
                return false;
            }
        }
    }
    fileIntoColumn(calloutPoint);
    return true;
}

long long GrafonTooltipHolder::compareCalloutPoints(NObject* a, NObject* b, void*)
{
    GrafonCalloutPoint* first = NQueryClass<GrafonCalloutPoint>(a);
    GrafonCalloutPoint* second = NQueryClass<GrafonCalloutPoint>(b);
    if (!first || !second)
        return 0;
    if (first->point().y < second->point().y)
        return -1;
    return first->point().y > second->point().y ? 1 : 0;
}

void GrafonTooltipHolder::layoutCallouts(NMutableArray* column, bool rightSide)
{
    if (!column || column->count() == 0)
        return;
    column->sortUsingFunction(compareCalloutPoints);
    uint64_t n = column->count();
    std::vector<NSize> sizes(n);
    double widest = 0;
    for (uint64_t i = 0; i < n; ++i) {
        // All sizes are needed before the first x, which depends on the widest.
        sizes[i] = static_cast<GrafonCalloutPoint*>(column->objectAtIndexNR(i))->callout()->contentSizeNonatomic();
        widest = std::max(widest, sizes[i].width);
    }
    NRect frame = chartFrame();
    double step = frame.size.height / double(n);
    for (uint64_t i = 0; i < n; ++i) {
        auto* calloutPoint = static_cast<GrafonCalloutPoint*>(column->objectAtIndexNR(i));
        // Left callouts end at a common edge, right ones start at one: with a widest of 80, a left
        // callout 50 wide starts 30 into the frame.
        double x = rightSide ? frame.origin.x + frame.size.width - widest : frame.origin.x + widest - sizes[i].width;
        // Centres the callout in its equal slot: three in a height of 300 get centres at 50, 150
        // and 250.
        double y = frame.origin.y + (double(i) + 0.5) * step - sizes[i].height / 2;
        calloutPoint->callout()->stickInRectNonatomic(NRect{NPoint{x, y}, sizes[i]}, frame, calloutPoint->point());
    }
    column->removeAllObjects();
}

NTransform GrafonTooltipHolder::prepare(NGLPrepareInfo* info)
{
    NTransform world = NGLSceneObject::prepare(info);
    layoutCallouts(m_leftColumn, false);
    layoutCallouts(m_rightColumn, true);
    if (m_placed)
        m_placed->removeAllObjects();
    return world;
}
