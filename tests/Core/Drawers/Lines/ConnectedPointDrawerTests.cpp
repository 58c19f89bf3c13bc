// The connected-point drawer's markers: which points get a displayer and
// with what model, size and address, and which displayer a highlighter
// reaches when other sub-objects sit before the displayers.
#include <gtest/gtest.h>

#include <vector>

#include "DrawerHarness.h"
#include "GrafonCircleModel.h"
#include "GrafonConnectedPointDrawer.h"
#include "GrafonMarker.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSizeAxis.h"
#include "NColor.h"
#include "NGLMetalShaderCreator.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace connectedpointdrawertests {

N_DECLARE_CLASSNAME(MarkedLineDrawer);

// Builds one displayer per point of its first series, as the line drawers
// do; with `originFirst` a plain sub-object (standing for a tooltip
// origin) goes in before the displayers.
class MarkedLineDrawer : public NInherits<MarkedLineDrawer, GrafonConnectedPointDrawer, MarkedLineDrawer_className> {
public:
    // The base update runs first, and the array and `made` then start empty, so a repeated update
    // does not pile up displayers. `made` keeps createDisplayer's answer for each point, refused
    // ones included.
    void updateData() override
    {
        GrafonConnectedPointDrawer::updateData();
        GrafonSeries* one = NQueryClass<GrafonSeries>(series()->objectAtIndexNR(0));
        displayers = NMutableArray::mutableArray();
        made.clear();
        for (uint64_t p = 0; p < one->points()->count(); ++p) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(p));
            // A point may have no highlighter until this call, and the tests read the address
            // through highlighter() without a null check.
            point->testControlPoint();
            // The place is not the point's own value: point 2 holds (2, 3) but its marker goes to
            // (2, 4), so the transform checked later can come from this argument alone.
            const GrafonVector position{float(p), float(p) * 2, 0, 1};
            made.push_back(createDisplayer(true, 0, point, marker, position, GrafonVector{0, 0, 0, 1}, displayers));
        }
        // The origin takes sub-object place 0 and moves each displayer up by one: point 1's
        // displayer then sits at place 2 while its address still says model 1. Using the address
        // as a plain sub-object index would land on displayer 0.
        if (originFirst) {
            NSmartPtr<NGLSceneObject> origin = NNew<NGLSceneObject>();
            origin->setRenderManager(renderManager());
            addSubObject(origin);
        }
        addSubObjectsFromArray(displayers);
    }
    NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
    NSmartPtr<NMutableArray> displayers;
    std::vector<bool> made;
    bool originFirst = false;
};

N_DEFINE_CLASSNAME(MarkedLineDrawer);

N_DECLARE_CLASSNAME(LowResolutionMarker);

// A marker holding a resolution that setResolution would refuse.
class LowResolutionMarker : public NInherits<LowResolutionMarker, GrafonMarker, LowResolutionMarker_className> {
public:
    // Writes the field and its set flag directly, past the setter's range check, so the marker
    // carries the value as one that was set.
    void lower(uint64_t resolution)
    {
        m_resolution = resolution;
        m_setFlags |= kResolutionSet;
    }
};

N_DEFINE_CLASSNAME(LowResolutionMarker);

N_DECLARE_CLASSNAME(DoublingSizes);

// Marker sizes 0 to 10 become 0 to 20.
class DoublingSizes
    : public NInheritsImplements1<DoublingSizes, NObject, GrafonSizeAxisDataSource, DoublingSizes_className> {
public:
    float sizeAxisDataSourceMinSizeForSizeAxis(GrafonSizeAxis*) override { return 0; }
    float sizeAxisDataSourceMaxSizeForSizeAxis(GrafonSizeAxis*) override { return 20; }
    NSmartPtr<NNumber> sizeAxisDataSourceMinForSizeAxis(GrafonSizeAxis*) override
    {
        return NNumber::numberWithFloat(0);
    }
    NSmartPtr<NNumber> sizeAxisDataSourceMaxForSizeAxis(GrafonSizeAxis*) override
    {
        return NNumber::numberWithFloat(10);
    }
};

N_DEFINE_CLASSNAME(DoublingSizes);

// A three-point line with a disc marker, ready to be built. Member order matters: the series and
// drawer are made from the harness, so `h` has to come first. Tests change the marker, brush or
// states before build().
struct MarkedLine {
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonSolidSeries> series = h.addSeries({{0, 1}, {1, 2}, {2, 3}}, drawertest::solidBrush(0, 128, 0));
    NSmartPtr<MarkedLineDrawer> drawer = h.drawerFor<MarkedLineDrawer>(series);
    NSmartPtr<DoublingSizes> sizes = NNew<DoublingSizes>();

    MarkedLine()
    {
        NGLMetalShaderCreator().createShaders(h.manager->shaderRepo());
        h.chart->sizeAxis()->setDataSource(sizes);
        // Runs once the source is in place, over the same 0 to 10 range that the source reports.
        h.chart->sizeAxis()->updateData(0, 10);
        drawer->marker->setShape(1);
        drawer->marker->setResolution(16);
        // Size 10 is the top of the source's range, so the axis turns it into its largest size,
        // 20, the scale the tests expect.
        drawer->marker->setSize(10);
    }
    // Members are destroyed in reverse order, so `sizes` is released while the chart in `h` still
    // exists; the axis has to drop its source before that.
    ~MarkedLine() { h.chart->sizeAxis()->setDataSource(nullptr); }
    // The update posts the new values and the frame delivers them; the Nonatomic getters the tests
    // read show them only after both.
    void build()
    {
        h.update();
        h.frame();
    }
    GrafonPoint* point(uint64_t i) { return NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(i)); }
    // Counts displayers, not points: `i` is also the point's index only as long as no earlier
    // point was refused a displayer.
    GrafonHighlightDisplayer* displayer(uint64_t i)
    {
        return NQueryClass<GrafonHighlightDisplayer>(drawer->displayers->objectAtIndexNR(i));
    }
};

// Compares exactly, which suits the small whole numbers expected here, since a float holds them
// without rounding.
void expectVector(const NVector& v, float x, float y, float z, float w, const char* what)
{
    EXPECT_EQ(v.x, x) << what;
    EXPECT_EQ(v.y, y) << what;
    EXPECT_EQ(v.z, z) << what;
    EXPECT_EQ(v.w, w) << what;
}

} // namespace connectedpointdrawertests

using connectedpointdrawertests::MarkedLine;

TEST(ConnectedPointMarkers, ADiscSizedByTheSizeAxis)
{
    MarkedLine l;
    l.build();
    ASSERT_EQ(l.drawer->displayers->count(), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        GrafonHighlightDisplayer* d = l.displayer(i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->modelNonatomic()->vertexCount(), 17u) << "16 segments and the centre";
        EXPECT_EQ(d->modelKey(), GrafonCircleModel::kModelKey);
        connectedpointdrawertests::expectVector(d->scale(), 20, 20, 20, 1, "scale");
        // On its first update a marker grows from nothing: x, y and z start at 0 while w stays 1.
        connectedpointdrawertests::expectVector(d->oldScale(), 0, 0, 0, 1, "start scale");
        connectedpointdrawertests::expectVector(d->selectionScale(), 20, 20, 20, 1, "selection scale");
        EXPECT_EQ(d->point().get(), l.point(i));
        EXPECT_EQ(d->effectKey(), 4);
        EXPECT_EQ(d->color()->rgba(), NColor::colorWithRGBA(0, 128, 0, 255)->rgba()) << "the series' brush";
        // Elements 12 and 13 hold the x and y translation, so point 2 gives 2 and 4, the place
        // handed to createDisplayer.
        EXPECT_EQ(d->transformNonatomic().m[12], float(i));
        EXPECT_EQ(d->transformNonatomic().m[13], float(i) * 2);
        EXPECT_EQ(d->pickingIds().count(), 1u) << "selectable";
        GrafonModelAddress address = l.point(i)->highlighter()->address();
        EXPECT_EQ(address.modelIndex, int64_t(i)) << "three displayers: 0, 1, 2";
        EXPECT_EQ(address.firstIndex, 0);
        EXPECT_EQ(address.count, 0);
        EXPECT_EQ(address.borderModelIndex, 0);
    }
}

TEST(ConnectedPointMarkers, PointsWithoutADisplayer)
{
    // Each case spoils one thing in a marker that would otherwise be drawn: a resolution of 2,
    // below the three segments a disc needs, then shape 0, then a series without a brush.
    struct Case {
        int32_t shape;
        uint64_t resolution;
        bool brush;
    } cases[] = {{1, 2, true}, {0, 16, true}, {1, 16, false}};
    for (const Case& c : cases) {
        MarkedLine l;
        l.drawer->marker->setShape(c.shape);
        l.drawer->marker->setResolution(c.resolution);
        if (!c.brush)
            l.series->setBrush(nullptr);
        if (c.resolution < 3) {
            // setResolution refuses it; the stored value comes through.
            NSmartPtr<connectedpointdrawertests::LowResolutionMarker> low =
                NNew<connectedpointdrawertests::LowResolutionMarker>();
            low->setShape(c.shape);
            low->lower(c.resolution);
            l.drawer->marker = low;
        }
        l.build();
        EXPECT_EQ(l.drawer->displayers->count(), 0u) << c.shape << " " << c.resolution;
        GrafonModelAddress address = l.point(0)->highlighter()->address();
        EXPECT_EQ(address.modelIndex, -1);
        EXPECT_EQ(address.firstIndex, 0);
        EXPECT_EQ(address.borderModelIndex, 0);
        // Its highlighter is not posted.
        l.drawer->addPointHighlighter(l.point(0)->highlighter());
        // Looks into the transaction with no frame in between, as a frame would already have taken
        // a posted highlighter out of it.
        EXPECT_EQ(l.h.manager->valueFromTransaction<NObject>(l.drawer, GrafonConnectedPointDrawerHighlighterPropKey),
                  nullptr);
    }
}

TEST(ConnectedPointMarkers, AStateMarkerOverridesTheSeriesShape)
{
    MarkedLine l;
    NSmartPtr<GrafonMarker> sphere = GrafonMarker::marker();
    // This marker sets its shape and nothing else, so the test shows that properties are resolved
    // one by one: the shape comes from the state, while size 10 still comes from the series marker
    // and becomes 20.
    sphere->setShape(2);
    l.point(1)->state(0)->setMarker(sphere);
    l.build();
    ASSERT_EQ(l.drawer->displayers->count(), 3u);
    EXPECT_EQ(l.displayer(0)->modelKey(), 8);
    EXPECT_NE(l.displayer(1)->modelKey(), 8) << "the sphere";
    EXPECT_NE(l.displayer(1)->modelNonatomic(), nullptr);
    EXPECT_EQ(l.displayer(1)->scale().x, 20.0f) << "size from the series marker";
}

TEST(ConnectedPointMarkers, AShapeThreeMarkerNeedsAModel)
{
    MarkedLine l;
    l.drawer->marker->setShape(3);
    // EXPECT_DEATH matches its pattern against the dying process's stderr, so the message has to
    // be sent there first.
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(l.build(), "GrafonConnectedPointDrawer: no model set for marker");
}

TEST(ConnectedPointMarkers, AHighlighterReachesItsDisplayerPastOtherSubObjects)
{
    for (bool originFirst : {false, true}) {
        MarkedLine l;
        l.drawer->originFirst = originFirst;
        l.build();
        GrafonPointHighlighter* highlighter = l.point(1)->highlighter();
        l.drawer->addPointHighlighter(highlighter);
        // The highlighter is only posted by the call above; this frame passes it on to the
        // displayer.
        l.h.frame();
        EXPECT_EQ(l.displayer(1)->highlighterNonatomic(), highlighter) << originFirst;
        // Both neighbours are checked, so a lookup that is off by one in either direction fails.
        EXPECT_EQ(l.displayer(0)->highlighterNonatomic(), nullptr) << originFirst;
        EXPECT_EQ(l.displayer(2)->highlighterNonatomic(), nullptr) << originFirst;
    }
}
