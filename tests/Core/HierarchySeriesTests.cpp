// Map, sankey, tree and touch-area series: the zooms they keep for their
// drawers, their defaults and the touch area's point.
#include <gtest/gtest.h>

#include <string>

#include "GrafonHierarchySeries.h"
#include "GrafonMapShape.h"
#include "GrafonMapTopobase.h"
#include "NColor.h"
#include "NDictionary.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNull.h"
#include "TestSupport.h"

using testsupport::str;

namespace hierarchyseriestests {

// Two squares in projected units: "a" from (0,0) to (1,1) degrees, "b" from
// (10,20) to (12,21).
NSmartPtr<GrafonMapTopobase> twoSquares()
{
    // Each ring repeats its first point at the end, as GeoJSON asks of a polygon. The feature ids
    // are the keys that shapeNamed looks up.
    const char* text = R"({"type":"FeatureCollection","features":[
      {"type":"Feature","id":"a","properties":{"name":"A"},"geometry":{"type":"Polygon",
       "coordinates":[[[0,0],[1,0],[1,1],[0,1],[0,0]]]}},
      {"type":"Feature","id":"b","properties":{"name":"B"},"geometry":{"type":"Polygon",
       "coordinates":[[[10,20],[12,20],[12,21],[10,21],[10,20]]]}}]})";
    return GrafonMapTopobase::topobaseWithGeoJSONString(str(text));
}

NSmartPtr<GrafonMapShape> shapeNamed(GrafonMapTopobase* topobase, const char* identifier)
{
    return topobase->shapes()->objectForKey<GrafonMapShape>(str(identifier));
}

} // namespace hierarchyseriestests

using namespace hierarchyseriestests;

// The expected rectangle is built from the shapes' own bounds, so the test does not depend on the
// numbers the map projection gives.
TEST(HierarchySeries, MapZoomToShapesUnitesTheMapShapesAndSkipsOtherElements)
{
    NSmartPtr<GrafonMapTopobase> topobase = twoSquares();
    ASSERT_TRUE(topobase);
    NSmartPtr<GrafonMapShape> a = shapeNamed(topobase, "a");
    NSmartPtr<GrafonMapShape> b = shapeNamed(topobase, "b");
    ASSERT_TRUE(a && b);

    NSmartPtr<GrafonMapSeries> series = GrafonMapSeries::mapSeries();
    NSmartPtr<NMutableArray> shapes = NMutableArray::mutableArray();
    shapes->addObject(a);
    // The null element sits between the two shapes, so a loop that stopped at the first foreign
    // element would miss "b" and fail the width check.
    shapes->addObject(NNull::null());
    shapes->addObject(b);
    series->zoomToShapes(shapes, 0.5f, 0.25f);

    ASSERT_TRUE(series->hasPendingZoom());
    NRect expected = NRectUnion(a->bounds(), b->bounds());
    GrafonPendingZoom zoom;
    ASSERT_TRUE(series->takePendingZoom(&zoom));
    EXPECT_DOUBLE_EQ(zoom.rect.origin.x, expected.origin.x);
    EXPECT_DOUBLE_EQ(zoom.rect.origin.y, expected.origin.y);
    EXPECT_DOUBLE_EQ(zoom.rect.size.width, expected.size.width);
    EXPECT_DOUBLE_EQ(zoom.rect.size.height, expected.size.height);
    // Guards the comparison above: the union must really be wider than "a" alone, or a zoom to the
    // first shape would pass too.
    EXPECT_GT(zoom.rect.size.width, a->bounds().size.width);
    EXPECT_FLOAT_EQ(zoom.duration, 0.5f);
    EXPECT_FLOAT_EQ(zoom.delay, 0.25f);
    // Taken once.
    EXPECT_FALSE(series->takePendingZoom(&zoom));
}

// Covers a null shape, a null list, an empty list and a list that holds nothing but a null object.
TEST(HierarchySeries, MapZoomWithoutAnyShapeChangesNothing)
{
    NSmartPtr<GrafonMapSeries> series = GrafonMapSeries::mapSeries();
    series->zoomToShape(nullptr, 1, 0);
    series->zoomToShapes(nullptr, 1, 0);
    series->zoomToShapes(NMutableArray::mutableArray(), 1, 0);
    NSmartPtr<NMutableArray> nulls = NMutableArray::mutableArrayWithObject(NNull::null());
    series->zoomToShapes(nulls, 1, 0);
    EXPECT_FALSE(series->hasPendingZoom());

    // The topobase is a temporary that ends with this statement; from here on the smart pointer
    // keeps the shape.
    NSmartPtr<GrafonMapShape> a = shapeNamed(twoSquares(), "a");
    series->zoomToShape(a, 1, 0);
    ASSERT_TRUE(series->hasPendingZoom());
    // A later empty list leaves the pending zoom as it was.
    series->zoomToShapes(NMutableArray::mutableArray(), 3, 3);
    // The duration is still 1 from zoomToShape and not 3 from the refused call.
    EXPECT_FLOAT_EQ(series->pendingZoom().duration, 1);
}

TEST(HierarchySeries, TreeZoomIsPendingUntilTakenThenReturnsToMinusOne)
{
    NSmartPtr<GrafonTreeSeries> tree = GrafonTreeMapSeries::treeMapSeries();
    float duration = 0, delay = 0;
    EXPECT_FALSE(tree->takePendingSubtreeZoom(&duration, &delay));
    // A duration of 0 is a real request and must become pending; only negative values stand for no
    // zoom.
    tree->zoomToSubtree(0.0f, 0.5f);
    EXPECT_TRUE(tree->takePendingSubtreeZoom(&duration, &delay));
    EXPECT_FLOAT_EQ(duration, 0.0f);
    EXPECT_FLOAT_EQ(delay, 0.5f);
    // Taking the zoom puts both values back to -1, the state in which nothing is pending.
    EXPECT_FLOAT_EQ(tree->zoomDuration(), -1);
    EXPECT_FLOAT_EQ(tree->zoomDelay(), -1);
    // The negative duration alone is enough to leave nothing to take, even though the delay of 1
    // is valid.
    tree->zoomToSubtree(-0.5f, 1);
    EXPECT_FALSE(tree->takePendingSubtreeZoom(&duration, &delay));
}

TEST(HierarchySeries, DefaultsAndTheTouchAreaPoint)
{
    NSmartPtr<GrafonTreeSeries> tree = GrafonTreeSeries::treeSeries();
    ASSERT_TRUE(tree->connectionLineColor());
    EXPECT_EQ(tree->connectionLineColor()->rgba32().r, 0);
    EXPECT_EQ(tree->connectionLineColor()->rgba32().a, 255);
    EXPECT_FLOAT_EQ(tree->connectionLineThickness, 1.0f);
    // The list of sub-series exists from the start and is empty, so it can be counted without a
    // null check.
    EXPECT_EQ(tree->subSeries()->count(), 0u);
    EXPECT_EQ(GrafonSankeySeries::sankeySeries()->subSeries()->count(), 0u);
    EXPECT_TRUE(NQueryClass<GrafonTreeSeries>(GrafonTreeMapSeries::treeMapSeries().get()));
    EXPECT_TRUE(NQueryClass<GrafonSolidSeries>(GrafonMapSeries::mapSeries().get()));
    // A map series counts as a solid series, but a touch-area series must not, so code that
    // queries for GrafonSolidSeries passes it by.
    EXPECT_FALSE(NQueryClass<GrafonSolidSeries>(GrafonTouchAreaSeries::touchAreaSeries().get()));

    // Four different numbers make a swapped field visible: the y origin must read 2 and the height
    // 4.
    NSmartPtr<GrafonTouchArea> area = GrafonTouchArea::touchArea(NRect{NPoint{1, 2}, NSize{3, 4}});
    EXPECT_TRUE(area->isControlPoint());
    // Although the area reports itself as a control point, it has no state object to answer for
    // index 0.
    EXPECT_EQ(area->state(0), nullptr);
    EXPECT_DOUBLE_EQ(area->area().origin.y, 2);
    EXPECT_DOUBLE_EQ(area->area().size.height, 4);
}
