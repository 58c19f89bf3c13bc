/*
 * Builds a map shape and, in one pass of its constructor over the polygons, merges the rectangles
 * of their outer contours into the stored bounds.
 */
#include "GrafonMapShape.h"

#include <algorithm>

#include "GrafonMapContour.h"
#include "GrafonMapPolygon.h"
#include "NArray.h"
#include "NGLModel.h"
#include "NString.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonMapShape);

namespace {

// The smallest rectangle holding the points, of which there is at least one.
NRect boundsOfPoints(const std::vector<NPoint>& points)
{
    // Starting from a point, not from zero, keeps the origin out: (2,3) and (5,1) give origin
    // (2,1), size 3 by 2.
    double minX = points[0].x, maxX = points[0].x;
    double minY = points[0].y, maxY = points[0].y;
    for (const NPoint& point : points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    return NRect{NPoint{minX, minY}, NSize{maxX - minX, maxY - minY}};
}

} // namespace

NSmartPtr<GrafonMapShape> GrafonMapShape::shape(NString* identifier, NString* name, NArray* polygons)
{
    return NNew<GrafonMapShape>(identifier, name, polygons);
}

GrafonMapShape::GrafonMapShape(NString* identifier, NString* name, NArray* polygons)
    : m_identifier(identifier), m_name(name), m_polygons(polygons)
{
    if (!polygons)
        return;
    bool found = false;
    for (uint64_t i = 0; i < polygons->count(); ++i) {
        GrafonMapPolygon* polygon = NQueryClass<GrafonMapPolygon>(polygons->objectAtIndexNR(i));
        GrafonMapContour* outer = polygon ? polygon->area() : nullptr;
        // boundsOfPoints reads points[0], so an empty contour must not get past here.
        if (!outer || outer->count() == 0)
            continue;
        NRect rect = boundsOfPoints(outer->points());
        // The first rectangle replaces the zero default instead of being merged with it, so the
        // point (0,0) cannot stretch the bounds.
        m_bounds = found ? NRectUnion(m_bounds, rect) : rect;
        found = true;
    }
}

GrafonMapShape::~GrafonMapShape() = default;
