// Map, sankey, tree and touch-area series: the zooms they keep for their
// drawers, their defaults and the touch area's point.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "GrafonDrawer.h"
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
    // The ring repeats its first position at the end, as GeoJSON asks of a polygon. The feature's
    // "id", not its "name" property, is the key under which shapeNamed finds the shape later. The
    // squares lie apart, so the union of their bounds differs from the bounds of either one.
    const char* text = R"({"type":"FeatureCollection","features":[
      {"type":"Feature","id":"a","properties":{"name":"A"},"geometry":{"type":"Polygon",
       "coordinates":[[[0,0],[1,0],[1,1],[0,1],[0,0]]]}},
      {"type":"Feature","id":"b","properties":{"name":"B"},"geometry":{"type":"Polygon",
       "coordinates":[[[10,20],[12,20],[12,21],[10,21],[10,20]]]}}]})";
    return GrafonMapTopobase::topobaseWithGeoJSONString(str(text));
}

NSmartPtr<GrafonMapShape> shapeNamed(GrafonMapTopobase* topobase, const char* identifier)
{
    // The key is the GeoJSON feature id, so "a" finds the first square and "A", its name property,
    // is not what is asked for.
    return topobase->shapes()->objectForKey<GrafonMapShape>(str(identifier));
}

TEST(HierarchySeries, MapZoomToShapesUnitesTheMapShapesAndSkipsOtherElements)
{
    NSmartPtr<GrafonMapTopobase> topobase = twoSquares();
    ASSERT_TRUE(topobase);
    NSmartPtr<GrafonMapShape> a = shapeNamed(topobase, "a");
    NSmartPtr<GrafonMapShape> b = shapeNamed(topobase, "b");
    ASSERT_TRUE(a && b);

    // No drawer is attached to this series, so the request has nowhere to go and stays pending,
    // where the test can read it back.
    NSmartPtr<GrafonMapSeries> series = GrafonMapSeries::mapSeries();
    NSmartPtr<NMutableArray> shapes = NMutableArray::mutableArray();
    shapes->addObject(a);
    // The NNull sits between the two shapes on purpose. Skipping it must go on to the next
    // element; a loop that stopped here would give the bounds of "a" alone.
    shapes->addObject(NNull::null());
    shapes->addObject(b);
    series->zoomToShapes(shapes, 0.5f, 0.25f);

    ASSERT_TRUE(series->hasPendingZoom());
    // The expected rectangle is built from the shapes' own bounds rather than from the degrees in
    // the JSON, so the test holds whatever the projection does to the coordinates.
    NRect expected = NRectUnion(a->bounds(), b->bounds());
    GrafonPendingZoom zoom;
    // Taking copies the zoom out and clears it in one step, which is why hasPendingZoom has to be
    // asked before this call.
    ASSERT_TRUE(series->takePendingZoom(&zoom));
    EXPECT_DOUBLE_EQ(zoom.rect.origin.x, expected.origin.x);
    EXPECT_DOUBLE_EQ(zoom.rect.origin.y, expected.origin.y);
    EXPECT_DOUBLE_EQ(zoom.rect.size.width, expected.size.width);
    EXPECT_DOUBLE_EQ(zoom.rect.size.height, expected.size.height);
    // The union reaches over to "b", so it has to be wider than "a". This rules out a pass in
    // which both sides of the comparisons above shrank to one shape.
    EXPECT_GT(zoom.rect.size.width, a->bounds().size.width);
    EXPECT_FLOAT_EQ(zoom.duration, 0.5f);
    EXPECT_FLOAT_EQ(zoom.delay, 0.25f);
    // Taken once.
    EXPECT_FALSE(series->takePendingZoom(&zoom));
}

TEST(HierarchySeries, MapZoomWithoutAnyShapeChangesNothing)
{
    NSmartPtr<GrafonMapSeries> series = GrafonMapSeries::mapSeries();
    // Four ways to name no shape follow: a null shape, a null array, an empty array and an array
    // holding just NNull. The duration of 1 is valid in each call, so the missing shape is the
    // sole reason that nothing becomes pending.
    series->zoomToShape(nullptr, 1, 0);
    series->zoomToShapes(nullptr, 1, 0);
    series->zoomToShapes(NMutableArray::mutableArray(), 1, 0);
    NSmartPtr<NMutableArray> nulls = NMutableArray::mutableArrayWithObject(NNull::null());
    series->zoomToShapes(nulls, 1, 0);
    EXPECT_FALSE(series->hasPendingZoom());

    // The pointer to the topobase is a temporary that ends with this statement; from then on the
    // shape is kept by the smart pointer "a".
    NSmartPtr<GrafonMapShape> a = shapeNamed(twoSquares(), "a");
    series->zoomToShape(a, 1, 0);
    ASSERT_TRUE(series->hasPendingZoom());
    // A later empty list leaves the pending zoom as it was.
    series->zoomToShapes(NMutableArray::mutableArray(), 3, 3);
    // A duration of 1 belongs to the zoom to "a"; 3 would mean that the empty list had replaced
    // it.
    EXPECT_FLOAT_EQ(series->pendingZoom().duration, 1);
}

TEST(HierarchySeries, TreeZoomIsPendingUntilTakenThenReturnsToMinusOne)
{
    // The object is a tree map held through its base type, so the calls below go through the zoom
    // interface that it inherits from GrafonTreeSeries.
    NSmartPtr<GrafonTreeSeries> tree = GrafonTreeMapSeries::treeMapSeries();
    float duration = 0, delay = 0;
    EXPECT_FALSE(tree->takePendingSubtreeZoom(&duration, &delay));
    // Zero is a real request, a zoom without animation time, so pending must be told by the sign
    // of the duration and not by its being nonzero.
    tree->zoomToSubtree(0.0f, 0.5f);
    EXPECT_TRUE(tree->takePendingSubtreeZoom(&duration, &delay));
    EXPECT_FLOAT_EQ(duration, 0.0f);
    EXPECT_FLOAT_EQ(delay, 0.5f);
    // Taking puts both fields back to -1, the value that stands for no request, so a second take
    // would find nothing.
    EXPECT_FLOAT_EQ(tree->zoomDuration(), -1);
    EXPECT_FLOAT_EQ(tree->zoomDelay(), -1);
    // A negative duration other than -1 counts as no request too, even with a valid delay beside
    // it.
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
    // A new series answers an empty list and not null, so callers can count the sub-series without
    // a check first.
    EXPECT_EQ(tree->subSeries()->count(), 0u);
    EXPECT_EQ(GrafonSankeySeries::sankeySeries()->subSeries()->count(), 0u);
    // NQueryClass gives null when the object is not of the class, so these three lines pin the
    // class tree: a tree map is a tree series, a map is a solid series, a touch area is not.
    EXPECT_TRUE(NQueryClass<GrafonTreeSeries>(GrafonTreeMapSeries::treeMapSeries().get()));
    EXPECT_TRUE(NQueryClass<GrafonSolidSeries>(GrafonMapSeries::mapSeries().get()));
    EXPECT_FALSE(NQueryClass<GrafonSolidSeries>(GrafonTouchAreaSeries::touchAreaSeries().get()));

    // Four different numbers fill the rectangle, so an origin swapped with a size, or an x with a
    // y, would show in the checks below.
    NSmartPtr<GrafonTouchArea> area = GrafonTouchArea::touchArea(NRect{NPoint{1, 2}, NSize{3, 4}});
    EXPECT_TRUE(area->isControlPoint());
    // The area counts as a control point although it carries no state, so code that walks control
    // points must be ready for a null state here.
    EXPECT_EQ(area->state(0), nullptr);
    EXPECT_DOUBLE_EQ(area->area().origin.y, 2);
    EXPECT_DOUBLE_EQ(area->area().size.height, 4);
}

// A drawer that records the zooms its series ask for and takes them only
// when told to (a map drawer refuses while it has no map bounds).
N_DECLARE_CLASSNAME(ZoomRecordingDrawer);
// The class name must be defined before the class, because NInherits takes
// ZoomRecordingDrawer_className as a template argument.
N_DEFINE_CLASSNAME(ZoomRecordingDrawer);
class ZoomRecordingDrawer : public NInherits<ZoomRecordingDrawer, GrafonDrawer, ZoomRecordingDrawer_className> {
public:
    struct Zoom {
        NRect rect;
        float duration;
        float delay;
    };
    bool zoomToRect(const NRect& rect, float duration, float delay) override
    {
        // The request is recorded before the answer is given, so the size of zooms counts
        // attempts, refused ones included. The map test relies on this: one refused and one
        // accepted call make two entries.
        zooms.push_back({rect, duration, delay});
        return accepts;
    }
    // The answer goes back to the series: for a map series, false keeps the zoom pending and true
    // lets it go. The default of true spares the tree test any setup.
    bool accepts = true;
    std::vector<Zoom> zooms;
};

void expectRect(const NRect& got, const NRect& expected)
{
    EXPECT_DOUBLE_EQ(got.origin.x, expected.origin.x);
    EXPECT_DOUBLE_EQ(got.origin.y, expected.origin.y);
    EXPECT_DOUBLE_EQ(got.size.width, expected.size.width);
    EXPECT_DOUBLE_EQ(got.size.height, expected.size.height);
}

TEST(HierarchySeries, SubtreeZoomWaitsForTheDrawerAndIsCarriedOutOnce)
{
    NSmartPtr<GrafonTreeSeries> tree = GrafonTreeSeries::treeSeries();
    NSmartPtr<ZoomRecordingDrawer> drawer = NNew<ZoomRecordingDrawer>();
    // The request is made before there is a drawer, so it can do no more than store the duration
    // and the delay.
    tree->zoomToSubtree(0.5f, 0);
    // Without a drawer this call must leave the request in place; if it took the request here,
    // nothing would be left to apply after addSeries.
    tree->applyZoomToSubtree(); // no drawer yet
    drawer->addSeries(tree);
    // The rectangle is set after the zoom was asked for. The drawer still receives it, so it is
    // read when the zoom is applied and not when it is requested.
    tree->subtreeRect = NRect{NPoint{0.25, 0.5}, NSize{0.5, 0.25}};
    // The drawer's first rebuild applies it; the next ones find nothing.
    tree->applyZoomToSubtree();
    // The call before has reset the duration to -1, so this one must not reach the drawer again.
    tree->applyZoomToSubtree();
    ASSERT_EQ(drawer->zooms.size(), 1u);
    expectRect(drawer->zooms[0].rect, tree->subtreeRect);
    EXPECT_FLOAT_EQ(drawer->zooms[0].duration, 0.5f);
    EXPECT_FLOAT_EQ(drawer->zooms[0].delay, 0);
    EXPECT_FLOAT_EQ(tree->zoomDuration(), -1);
    EXPECT_FLOAT_EQ(tree->zoomDelay(), -1);

    // With a drawer the request is carried out at once; a negative or NaN
    // duration never is.
    tree->zoomToSubtree(1, 2);
    // The count rises from 1 to 2 without a call to applyZoomToSubtree in between.
    EXPECT_EQ(drawer->zooms.size(), 2u);
    tree->zoomToSubtree(-1, 0);
    // A comparison with NaN is false, so a test for "duration < 0" would let this request through;
    // the condition has to be one that NaN fails.
    tree->zoomToSubtree(std::nanf(""), 0);
    // The count is read after one more apply, so a bad request that had been stored for later
    // would show as well.
    tree->applyZoomToSubtree();
    EXPECT_EQ(drawer->zooms.size(), 2u);
}

TEST(HierarchySeries, MapZoomIsKeptUntilTheDrawerTakesIt)
{
    NSmartPtr<GrafonMapTopobase> topobase = twoSquares();
    ASSERT_TRUE(topobase);
    NSmartPtr<GrafonMapShape> a = shapeNamed(topobase, "a");
    ASSERT_TRUE(a);
    NSmartPtr<GrafonMapSeries> series = GrafonMapSeries::mapSeries();
    NSmartPtr<ZoomRecordingDrawer> drawer = NNew<ZoomRecordingDrawer>();
    // The refusal is set before the request, because with a drawer attached zoomToShapes tries the
    // zoom at once.
    drawer->accepts = false;
    drawer->addSeries(series);

    // One shape among other objects: the zoom goes to that shape.
    NSmartPtr<NMutableArray> shapes = NMutableArray::mutableArray();
    shapes->addObject(NNull::null());
    shapes->addObject(a);
    series->zoomToShapes(shapes, 0.5f, 0.25f);
    ASSERT_EQ(drawer->zooms.size(), 1u);
    expectRect(drawer->zooms[0].rect, a->bounds());
    // Refused (no map bounds yet): kept for the next rebuild.
    EXPECT_TRUE(series->hasPendingZoom());
    drawer->accepts = true;
    // This stands for the next rebuild: the same rectangle, duration and delay are offered again,
    // with no new call to zoomToShapes.
    series->applyZoomToRect();
    ASSERT_EQ(drawer->zooms.size(), 2u);
    expectRect(drawer->zooms[1].rect, a->bounds());
    EXPECT_FLOAT_EQ(drawer->zooms[1].duration, 0.5f);
    EXPECT_FLOAT_EQ(drawer->zooms[1].delay, 0.25f);
    EXPECT_FALSE(series->hasPendingZoom());
    // The accepted zoom was cleared, so a further rebuild adds no third entry.
    series->applyZoomToRect();
    EXPECT_EQ(drawer->zooms.size(), 2u);

    // No shape at all changes nothing; a rectangle without width or height
    // never reaches the drawer.
    series->zoomToShapes(NMutableArray::mutableArrayWithObject(NNull::null()), 1, 0);
    // A width of 0 here and a height of -1 on the next line are each enough to stop the zoom,
    // although the other side is a valid 5.
    series->zoomToRect(NRect{NPoint{1, 1}, NSize{0, 5}}, 1, 0);
    series->zoomToRect(NRect{NPoint{1, 1}, NSize{5, -1}}, 1, 0);
    series->applyZoomToRect();
    EXPECT_EQ(drawer->zooms.size(), 2u);
}

TEST(HierarchySeries, FakePointIsMadeOnceForTheSeriesAsked)
{
    NSmartPtr<GrafonTreeSeries> tree = GrafonTreeSeries::treeSeries();
    NSmartPtr<GrafonSankeySeries> sankey = GrafonSankeySeries::sankeySeries();
    NSmartPtr<GrafonPoint> treePoint = tree->fakePoint();
    NSmartPtr<GrafonPoint> sankeyPoint = sankey->fakePoint();
    ASSERT_TRUE(treePoint && sankeyPoint);
    // A second call answers the same object, so code may compare fake points by address.
    EXPECT_EQ(tree->fakePoint().get(), treePoint.get());
    EXPECT_EQ(sankey->fakePoint().get(), sankeyPoint.get());
    // The two series have separate points, each naming its own series; a single point shared by
    // both classes would fail one of these lines.
    EXPECT_EQ(treePoint->series(), tree.get());
    EXPECT_EQ(sankeyPoint->series(), sankey.get());
}

// Sub-series are owned: an append that would make a series own itself,
// directly or through its descendants, is refused and nothing is added.
template <class S> void checkSubSeriesCycles(NSmartPtr<S> (*make)())
{
    // The calls below build root -> child -> grandchild -> other, plus two direct links root ->
    // other.
    NSmartPtr<S> root = make(), child = make(), grandchild = make(), other = make();
    EXPECT_TRUE(root->appendSubSeries(child));
    EXPECT_TRUE(child->appendSubSeries(grandchild));
    EXPECT_TRUE(root->appendSubSeries(other));
    EXPECT_TRUE(root->appendSubSeries(other));       // duplicates are kept
    // The node "other" is now reached from root by two paths. The cycle check must therefore ask
    // whether the new child leads back to the parent, and not whether a node has been seen before.
    EXPECT_TRUE(grandchild->appendSubSeries(other)); // shared, not a cycle
    struct Case {
        const char* name;
        S* parent;
        S* child;
    };
    // Each row but the last would close a loop. For instance, grandchild already owns "other", so
    // giving grandchild to "other" would make "other" own itself through it.
    const Case refused[] = {
        {"itself", root, root},
        {"its parent", child, root},
        {"its grandparent", grandchild, root},
        {"a parent below a shared node", other, grandchild},
        {"none", root, nullptr},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // At this point root holds 3 sub-series, child and grandchild 1 each, and "other" none.
        // The count is read anew for each row, so a refused append that still added its child
        // would be caught for that row.
        const uint64_t before = c.parent->subSeries()->count();
        EXPECT_FALSE(c.parent->appendSubSeries(c.child));
        EXPECT_EQ(c.parent->subSeries()->count(), before);
    }
}

TEST(HierarchySeries, SubSeriesAppendRefusesOwnershipCycles)
{
    {
        // The braces end this trace before the sankey run begins, so a failure there is not
        // labelled with both names.
        SCOPED_TRACE("tree");
        checkSubSeriesCycles<GrafonTreeSeries>(&GrafonTreeSeries::treeSeries);
    }
    {
        SCOPED_TRACE("sankey");
        checkSubSeriesCycles<GrafonSankeySeries>(&GrafonSankeySeries::sankeySeries);
    }
}

} // namespace hierarchyseriestests
