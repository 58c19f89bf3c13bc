// The bubble drawer and its displayers on the recording back end, frames
// stepped by hand on the harness clock with a seeded generator: the gas
// simulation (step count, restarts, separation, screen proportions, the
// series left alone, a property test over random layouts), the picking
// order, the displayer pool and its rudiments, the marker checks, and the
// displayer's interpolation between two states at a fractional time index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonBubbleDisplayer.h"
#include "GrafonBubbleDrawer.h"
#include "GrafonBubbleSeries.h"
#include "GrafonMarker.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonUserInfo.h"
#include "NColor.h"
#include "NGLMetalShaderCreator.h"
#include "NGLModel.h"
#include "NGLShaderRepo.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "TestSupport.h"

namespace bubbledrawertests {

using drawertest::Draw;
using drawertest::DrawerHarness;

// A marker whose resolution is set below what the marker's setter takes,
// as a marker read from elsewhere may carry.
class CoarseMarker : public GrafonMarker {
public:
    void forceResolution(uint64_t resolution)
    {
        m_resolution = resolution;
        m_setFlags |= kResolutionSet;
    }
};

struct Bubble {
    double x = 0;
    double y = 0;
    float size = 1;
};

// How a frame is handed to the drawer: the plot rectangle, flat (2D, a
// zoom record) or not, the zoom and the time since the previous frame.
struct FrameSpec {
    NRect rect{{0, 0}, {100, 100}};
    bool flat = false;
    NPoint zoom{1, 1};
    float delta = 1.0f;
    bool picking = false;
};

struct BubbleChart {
    DrawerHarness h;
    NSmartPtr<GrafonBubbleDrawer> drawer;

    BubbleChart()
    {
        // The engine's effects: the selection effect 4 and the marker effects.
        if (!h.manager->shaderRepo()->effectForKey(4))
            NGLMetalShaderCreator().createShaders(h.manager->shaderRepo());
        // The render side resolves through the axes' posted snapshots.
        for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind)
            h.axis(kind)->updateAtomicCache();
        // A size axis without sizes hands marker sizes through unchanged.
        h.chart->sizeAxis()->updateData(0, 1);
        h.frame();
    }

    GrafonBubbleSeriesSettings* settings() { return h.chart->seriesSettings<GrafonBubbleSeriesSettings>(); }

    // A series of disc bubbles, one per entry, each state with a marker of
    // that size.
    NSmartPtr<GrafonBubbleSeries> addBubbles(const std::vector<Bubble>& bubbles, bool preventOverlapping)
    {
        NSmartPtr<GrafonBubbleSeries> series = GrafonBubbleSeries::bubbleSeries();
        NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
        marker->setShape(1);
        marker->setBrush(drawertest::solidBrush(255, 0, 0));
        series->setMarker(marker);
        series->m_preventOverlapping = preventOverlapping;
        h.chart->addSeries(series);
        for (const Bubble& b : bubbles) {
            NSmartPtr<GrafonPointState> state = GrafonPointState::pointState(b.x, b.y);
            NSmartPtr<GrafonMarker> own = GrafonMarker::marker();
            own->setSize(b.size);
            state->setMarker(own);
            series->addPoint(GrafonPoint::pointWithState(state));
        }
        drawer = h.drawerFor<GrafonBubbleDrawer>(series);
        drawer->seedRandom(7);
        return series;
    }
    void update()
    {
        h.update();
        h.frame();
    }

    // One frame as the render tree runs it: the drawer's prepare, then its
    // sub-objects' in rendering order. Answers whether another frame was
    // asked for.
    bool frame(const FrameSpec& spec = FrameSpec())
    {
        NSmartPtr<GrafonUserInfo> record = spec.flat ? NSmartPtr<GrafonUserInfo>(GrafonZoomInfo::zoomInfo(
                                               true, 1, GrafonZoomDirectionBoth, spec.zoom, NPoint{0, 0}))
                                                     : GrafonUserInfo::userInfo(false, 1);
        NSmartPtr<NGLPrepareInfo> info =
            NGLPrepareInfo::prepareInfo(NTransform(), NTransform(), NTransform(), spec.rect, spec.rect, spec.delta,
                                        false, spec.picking, 1, NPoint{0, 0});
        info->userInfo = record;
        const NTransform world = drawer->prepare(info);
        NSmartPtr<NGLPrepareInfo> below = NGLPrepareInfo::prepareInfo(info);
        below->parentTransform = world;
        for (uint64_t i = 0; i < drawer->subObjectsNonatomic()->count(); ++i)
            if (NSmartPtr<NGLSceneObject> child = drawer->subObjectForRenderingNonatomic(i))
                child->prepare(below);
        return info->needsRedraw;
    }
    // Frames until the simulation asks for no more (at most `limit`);
    // answers how many asked for another.
    int settle(const FrameSpec& spec = FrameSpec(), int limit = 2000)
    {
        int asked = 0;
        while (asked < limit && frame(spec))
            ++asked;
        return asked;
    }
    // The render pass as the tree runs it, and what was drawn.
    std::vector<Draw> render(bool picking)
    {
        const NRect viewport{{0, 0}, {200, 100}};
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(picking, viewport, viewport, 1, NTransform());
        info->userInfo = GrafonUserInfo::userInfo(false, 1);
        h.recording->clearDraws();
        drawer->render(info);
        for (uint64_t i = 0; i < drawer->subObjectsNonatomic()->count(); ++i)
            if (NSmartPtr<NGLSceneObject> child = drawer->subObjectForRenderingNonatomic(i))
                child->render(info);
        std::vector<Draw> draws;
        for (const gltest::RecordedDraw& recorded : h.recording->draws()) {
            Draw d;
            d.effectKey = h.effectKeyOf(recorded.program);
            d.uniforms = recorded.uniforms;
            draws.push_back(std::move(d));
        }
        return draws;
    }

    GrafonBubbleDisplayer* displayer(uint64_t index) const
    {
        return NQueryClass<GrafonBubbleDisplayer>(drawer->displayers()->objectAtIndexNR(index));
    }
    uint64_t displayerCount() const { return drawer->displayers() ? drawer->displayers()->count() : 0; }
};

float distance(const NVector& a, const NVector& b) { return (a - b).length(); }

} // namespace bubbledrawertests

using namespace bubbledrawertests;

// With 300 steps, steps 0 to 299 run one per frame and ask for another
// frame; then the simulation answers that nothing moves. An aspect change
// above 1e-5, or a zoom change, restarts the count at 0 (one step done
// in the frame that restarts); smaller changes do not.
TEST(BubbleGas, RunsItsStepsOnePerFrameAndRestartsOnAspectOrZoomChanges)
{
    BubbleChart c;
    c.addBubbles({{50, 50, 1}, {50.5, 50, 1}}, true);
    c.update();
    ASSERT_EQ(c.settings()->gasSimulationIterations, 300);
    // A flat chart: its frames carry the zoom.
    FrameSpec flat;
    flat.flat = true;
    for (int32_t step = 1; step <= 300; ++step) {
        ASSERT_TRUE(c.frame(flat)) << step;
        ASSERT_EQ(c.drawer->gasIterationNonatomic(), step);
    }
    EXPECT_FALSE(c.frame(flat));
    EXPECT_FALSE(c.frame(flat));
    EXPECT_EQ(c.drawer->gasIterationNonatomic(), 300);

    struct Case {
        const char* what;
        FrameSpec spec;
        bool restarts;
    };
    FrameSpec wider = flat, slightlyWider = flat, zoomedX = flat, zoomedY = flat, tinyZoom = flat;
    wider.rect.size.width = 100.01;
    slightlyWider.rect.size.width = 100.0004;
    zoomedX.zoom = NPoint{1.5, 1};
    zoomedY.zoom = NPoint{1, 0.5};
    tinyZoom.zoom = NPoint{1 + 5e-6, 1};
    const Case cases[] = {
        {"aspect", wider, true},
        {"aspect below the threshold", slightlyWider, false},
        {"horizontal zoom", zoomedX, true},
        {"vertical zoom", zoomedY, true},
        {"zoom below the threshold", tinyZoom, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Back at rest under the default frame.
        c.settle(flat);
        ASSERT_FALSE(c.frame(flat));
        EXPECT_EQ(c.frame(k.spec), k.restarts);
        EXPECT_EQ(c.drawer->gasIterationNonatomic(), k.restarts ? 1 : 300);
    }
}

// Two bubbles of size 1 on one target separate until their distance is
// at least (1 + 1) x W (x 0.5 when flat), symmetrically about the target;
// the same seed gives the same layout.
TEST(BubbleGas, TwoBubblesOnOneTargetSeparateByTheSumOfTheirSizes)
{
    struct Case {
        bool flat;
        float w;
        float reach;
    };
    for (const Case& k : {Case{false, 1, 2}, Case{true, 1, 1}, Case{false, 2, 4}, Case{true, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << "flat " << k.flat << " W " << k.w);
        std::vector<NVector> layouts[2];
        for (std::vector<NVector>& layout : layouts) {
            BubbleChart c;
            c.settings()->gasSimulationRepulsionFactor.w = k.w;
            c.addBubbles({{50, 50, 1}, {50, 50, 1}}, true);
            c.update();
            FrameSpec spec;
            spec.flat = k.flat;
            EXPECT_EQ(c.settle(spec), 300);
            const NVector a = c.displayer(0)->shiftTargetNonatomic();
            const NVector b = c.displayer(1)->shiftTargetNonatomic();
            EXPECT_GE(distance(a, b), k.reach * 0.999f);
            EXPECT_NEAR((a.x + b.x) / 2, 50, 1e-3);
            EXPECT_NEAR((a.y + b.y) / 2, 50, 1e-3);
            if (k.flat) {
                EXPECT_EQ(a.z, 0.0f);
            }
            // Drawn where simulated.
            EXPECT_NEAR(c.displayer(0)->worldTransformNonatomic().m[12], a.x, 1e-5);
            layout = {a, b};
        }
        EXPECT_EQ(layouts[0], layouts[1]);
    }
}

// In a flat plot horizontal distances count by their size on the screen:
// two size-1 bubbles 0.3 apart along the long side of the plot do not
// touch (0.3 x 4 on screen > 0.5 + 0.5) and stay put; along the short side
// they touch and are pushed to 1 apart.
TEST(BubbleGas, AFlatPlotComparesDistancesAsTheyShowOnTheScreen)
{
    struct Case {
        const char* what;
        NSize plot;
        double dx, dy;
        bool moves;
    };
    const Case cases[] = {
        {"wide, side by side", {400, 100}, 0.3, 0, false},
        {"wide, one above the other", {400, 100}, 0, 0.3, true},
        {"tall, one above the other", {100, 400}, 0, 0.3, false},
        {"tall, side by side", {100, 400}, 0.3, 0, true},
        {"square", {100, 100}, 0.3, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BubbleChart c;
        c.addBubbles({{50, 50, 1}, {50 + k.dx, 50 + k.dy, 1}}, true);
        c.update();
        FrameSpec spec;
        spec.flat = true;
        spec.rect.size = k.plot;
        c.settle(spec);
        const NVector a = c.displayer(0)->shiftTargetNonatomic();
        const NVector b = c.displayer(1)->shiftTargetNonatomic();
        const double stretch = k.plot.width / k.plot.height;
        const double screen = std::hypot((b.x - a.x) * std::max(stretch, 1.0), (b.y - a.y) / std::min(stretch, 1.0));
        if (k.moves) {
            EXPECT_GE(screen, 0.999);
        } else {
            EXPECT_NEAR(b.x - a.x, k.dx, 1e-5);
            EXPECT_NEAR(b.y - a.y, k.dy, 1e-5);
        }
    }
}

// Bubbles of a series without preventOverlapping are not simulated: they
// stay on their targets even over the bubbles pushed about beside them.
TEST(BubbleGas, BubblesOfASeriesThatAllowsOverlapsStayOnTheirTargets)
{
    BubbleChart c;
    c.addBubbles({{50, 50, 2}, {50, 50, 2}}, true);
    NSmartPtr<GrafonBubbleSeries> free = c.addBubbles({{50, 50, 2}, {51, 50, 2}}, false);
    c.update();
    ASSERT_EQ(c.displayerCount(), 4u);
    ASSERT_EQ(c.drawer->gasDisplayersNonatomic()->count(), 2u);
    c.settle();
    for (uint64_t i : {2u, 3u}) {
        GrafonBubbleDisplayer* d = c.displayer(i);
        EXPECT_EQ(d->shiftTargetNonatomic().w, -1.0f) << i;
        EXPECT_EQ(d->worldTransformNonatomic().m[12], 50.0f + float(i - 2)) << i;
        EXPECT_EQ(d->worldTransformNonatomic().m[13], 50.0f) << i;
    }
    EXPECT_GE(distance(c.displayer(0)->shiftTargetNonatomic(), c.displayer(1)->shiftTargetNonatomic()), 3.99f);
}

// Property: after the last step no two bubbles of an overlapping-free
// series overlap by more than 1 % of the smaller radius, for random
// layouts of 20 to 100 bubbles, many of them overlapping at the start.
TEST(BubbleGas, AfterTheLastStepNoTwoBubblesOverlapByMoreThanOnePercent)
{
    std::mt19937 random(20261215);
    for (int layout = 0; layout < 12; ++layout) {
        std::uniform_int_distribution<int> count(20, 100);
        const int n = count(random);
        // The bubbles would cover about a third of the square they sit in.
        const double side = std::sqrt(18.0 * n);
        std::uniform_real_distribution<double> place(50 - side / 2, 50 + side / 2);
        std::uniform_real_distribution<float> size(0.5f, 2.0f);
        std::vector<Bubble> bubbles;
        for (int i = 0; i < n; ++i)
            bubbles.push_back({place(random), place(random), size(random)});
        const bool flat = layout % 2 == 1;
        SCOPED_TRACE(testing::Message() << "layout " << layout << ", " << n << " bubbles, flat " << flat);
        BubbleChart c;
        c.addBubbles(bubbles, true);
        c.drawer->seedRandom(uint32_t(layout + 1));
        c.update();
        FrameSpec spec;
        spec.flat = flat;
        ASSERT_EQ(c.settle(spec), 300);
        int overlaps = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                GrafonBubbleDisplayer* a = c.displayer(uint64_t(i));
                GrafonBubbleDisplayer* b = c.displayer(uint64_t(j));
                // Radii: the size, halved when flat.
                const float ra = flat ? a->sizeNonatomic() / 2 : a->sizeNonatomic();
                const float rb = flat ? b->sizeNonatomic() / 2 : b->sizeNonatomic();
                const float overlap = ra + rb - distance(a->shiftTargetNonatomic(), b->shiftTargetNonatomic());
                if (overlap > 0.01f * std::min(ra, rb) && overlaps++ < 3)
                    ADD_FAILURE() << "bubbles " << i << " and " << j << " overlap by " << overlap;
            }
        EXPECT_EQ(overlaps, 0);
    }
}

// A bubble of size 0 (the size axis' smallest size may be 0) in a
// simulated series keeps a finite position on its target: the pull back
// would divide by its size.
TEST(BubbleGas, ABubbleOfSizeZeroStaysFiniteOnItsTarget)
{
    for (float size : {0.0f, 1e-7f}) {
        SCOPED_TRACE(size);
        BubbleChart c;
        c.addBubbles({{40, 60, size}, {70, 20, 1}}, true);
        c.update();
        c.settle();
        const NVector p = c.displayer(0)->shiftTargetNonatomic();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_NEAR(p.x, 40, 1e-4);
        EXPECT_NEAR(p.y, 60, 1e-4);
        EXPECT_NEAR(c.displayer(1)->shiftTargetNonatomic().x, 70, 1e-4);
    }
}

// Two bubbles on one spot whose first random separation direction comes
// out as (0, 0) (this seed's first two draws are both 0): a zero
// direction has no length to normalise by, so the positions would become
// NaN for good. They separate as from any other direction.
TEST(BubbleGas, AZeroRandomDirectionStillSeparatesTwoBubblesOnOneSpot)
{
    const uint32_t seed = 331859;
    NSmartPtr<GrafonBubbleDrawer> probe = NNew<GrafonBubbleDrawer>();
    probe->seedRandom(seed);
    ASSERT_EQ(std::fabs(probe->rnd()), 0.0f);
    ASSERT_EQ(std::fabs(probe->rnd()), 0.0f);

    BubbleChart c;
    c.addBubbles({{50, 50, 1}, {50, 50, 1}}, true);
    c.drawer->seedRandom(seed);
    c.update();
    FrameSpec spec;
    spec.flat = true;
    c.settle(spec);
    const NVector a = c.displayer(0)->shiftTargetNonatomic();
    const NVector b = c.displayer(1)->shiftTargetNonatomic();
    ASSERT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y));
    EXPECT_GE(distance(a, b), 0.999f);
}

// A step count of 0 or less means no simulation: no frame is asked for
// and no bubble leaves its target.
TEST(BubbleGas, AStepCountOfZeroOrLessRunsNoSimulation)
{
    for (int32_t iterations : {0, -1, -300}) {
        SCOPED_TRACE(iterations);
        BubbleChart c;
        c.settings()->gasSimulationIterations = iterations;
        c.addBubbles({{50, 50, 1}, {50, 50, 1}}, true);
        c.update();
        int asked = 0;
        for (int i = 0; i < 50; ++i)
            asked += c.frame() ? 1 : 0;
        EXPECT_EQ(asked, 0);
        for (uint64_t i : {0u, 1u})
            EXPECT_EQ(c.displayer(i)->worldTransformNonatomic().m[12], 50.0f);
    }
}

// A single step runs with progress 0 and then stops.
TEST(BubbleGas, ASingleStepRunsOnceWithProgressZero)
{
    BubbleChart c;
    c.settings()->gasSimulationIterations = 1;
    c.addBubbles({{50, 50, 1}, {50.5, 50, 1}}, true);
    c.update();
    EXPECT_TRUE(c.frame());
    EXPECT_FALSE(c.frame());
    const NVector a = c.displayer(0)->shiftTargetNonatomic();
    EXPECT_TRUE(std::isfinite(a.x));
    EXPECT_LT(a.x, 50.0f);
}

// In 2D the picking pass draws the bubbles from the largest to the
// smallest; the normal pass, and 3D, keep the order of the points.
TEST(BubbleDrawer, ThePickingPassIn2DDrawsTheLargestBubbleFirst)
{
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D);
        BubbleChart c;
        c.h.chart->setDrawIn3D(in3D);
        c.addBubbles({{20, 50, 2}, {40, 50, 8}, {60, 50, 4}, {80, 50, 6}}, false);
        c.update();
        c.frame();
        // The bubble each draw is of, by where it stands: x = 20 (i + 1).
        const auto drawnOrder = [&](bool picking) {
            std::vector<uint64_t> order;
            for (const Draw& d : c.render(picking)) {
                const std::vector<float> mvp = d.uniform("u_mvpMatrix");
                order.push_back(mvp.size() == 16 ? uint64_t(std::lround(mvp[12] / 20 - 1)) : 99);
            }
            return order;
        };
        const std::vector<uint64_t> points{0, 1, 2, 3};
        EXPECT_EQ(drawnOrder(true), in3D ? points : (std::vector<uint64_t>{1, 3, 2, 0}));
        EXPECT_EQ(drawnOrder(false), points);
        // The normal pass after a picking pass is in point order again.
        c.frame();
        for (uint64_t i = 0; i < 4; ++i)
            EXPECT_EQ(c.drawer->subObjectForRenderingNonatomic(i).get(), c.displayer(i));
    }
}

// Five bubbles, then three: with rudiments the last two displayers shrink
// to scale 0 while the transition runs, stop drawing when it ends, and the
// pool shrinks to three; without rudiments the pool keeps five and only
// three are shown.
TEST(BubbleDrawer, VanishedBubblesShrinkAwayAndLeaveThePool)
{
    for (bool rudiments : {true, false}) {
        SCOPED_TRACE(rudiments);
        BubbleChart c;
        c.settings()->isRudimentEnabled = rudiments;
        NSmartPtr<GrafonBubbleSeries> series =
            c.addBubbles({{10, 10, 4}, {20, 10, 4}, {30, 10, 4}, {40, 10, 4}, {50, 10, 4}}, false);
        c.update();
        c.frame();
        std::vector<GrafonBubbleDisplayer*> first;
        for (uint64_t i = 0; i < 5; ++i)
            first.push_back(c.displayer(i));
        ASSERT_EQ(c.drawer->pool()->count(), 5u);

        series->points()->removeObjectsInRange(NRange{3, 2});
        c.update();
        c.drawer->setTransition(0.5f);
        c.h.frame();
        c.frame();
        ASSERT_EQ(c.displayerCount(), 3u);
        for (uint64_t i = 0; i < 3; ++i)
            EXPECT_EQ(c.displayer(i), first[i]) << "the pool is reused in order";
        NArray* shown = c.drawer->subObjectsNonatomic();
        if (!rudiments) {
            EXPECT_EQ(c.drawer->pool()->count(), 5u);
            EXPECT_EQ(shown->count(), 3u);
            continue;
        }
        EXPECT_EQ(c.drawer->pool()->count(), 3u);
        ASSERT_EQ(shown->count(), 5u);
        for (uint64_t i = 3; i < 5; ++i) {
            EXPECT_EQ(shown->objectAtIndexNR(i), first[i]);
            EXPECT_TRUE(first[i]->isRudimentNonatomic());
            EXPECT_EQ(first[i]->pointNonatomic(), nullptr);
            EXPECT_EQ(first[i]->targetSizeNonatomic(), 0.0f);
            EXPECT_FLOAT_EQ(first[i]->sizeNonatomic(), 2.0f) << "half-way from 4 to 0";
            EXPECT_EQ(first[i]->pickingIds().count(), 0u);
        }
        EXPECT_EQ(c.render(false).size(), 5u);
        c.drawer->setTransition(1.0f);
        c.h.frame();
        c.frame();
        EXPECT_EQ(first[3]->sizeNonatomic(), 0.0f);
        EXPECT_EQ(c.render(false).size(), 3u) << "finished rudiments are not drawn";
    }
}

// A circle needs a resolution above 1, a sphere above 2 and a model marker
// a model: each violation is logged and its point gets no displayer; the
// other points are drawn. A point without a state at index 0 falls back to
// the series' marker, and shape 0 draws nothing.
TEST(BubbleDrawer, MarkersThatCannotBeDrawnAreLoggedAndTheirPointsSkipped)
{
    struct Case {
        const char* message;
        std::function<NSmartPtr<GrafonMarker>()> make;
    };
    const Case cases[] = {
        {"Need more point to create circle",
         [] {
             NSmartPtr<CoarseMarker> m = NNew<CoarseMarker>();
             m->setShape(1);
             m->forceResolution(1);
             return NSmartPtr<GrafonMarker>(m.get());
         }},
        {"Need more point to create sphere",
         [] {
             NSmartPtr<CoarseMarker> m = NNew<CoarseMarker>();
             m->setShape(2);
             m->forceResolution(2);
             return NSmartPtr<GrafonMarker>(m.get());
         }},
        {"GrafonBubbleDrawer: no model set for marker",
         [] {
             NSmartPtr<GrafonMarker> m = GrafonMarker::marker();
             m->setShape(3);
             return m;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        BubbleChart c;
        NSmartPtr<GrafonBubbleSeries> series = c.addBubbles({{10, 10, 1}, {20, 10, 1}, {30, 10, 1}}, false);
        GrafonPoint* bad = drawertest::pointOf(series, 1);
        bad->state(0)->setMarker(k.make());
        const std::string log = testsupport::captureDebugOutput([&] { c.update(); });
        EXPECT_NE(log.find(k.message), std::string::npos) << log;
        ASSERT_EQ(c.displayerCount(), 2u);
        EXPECT_EQ(c.displayer(0)->pointNonatomic(), drawertest::pointOf(series, 0));
        EXPECT_EQ(c.displayer(1)->pointNonatomic(), drawertest::pointOf(series, 2));
        EXPECT_EQ(drawertest::pointOf(series, 2)->key(), 1u);
    }

    BubbleChart c;
    NSmartPtr<GrafonBubbleSeries> series = c.addBubbles({{10, 10, 1}, {20, 10, 1}}, false);
    NSmartPtr<GrafonMarker> none = GrafonMarker::marker();
    none->setShape(0);
    drawertest::pointOf(series, 1)->state(0)->setMarker(none);
    NSmartPtr<GrafonPoint> stateless = GrafonPoint::pointWithStates(NMutableArray::mutableArray());
    series->addPoint(stateless);
    c.update();
    ASSERT_EQ(c.displayerCount(), 2u);
    EXPECT_EQ(c.displayer(0)->pointNonatomic(), drawertest::pointOf(series, 0));
    EXPECT_EQ(c.displayer(1)->pointNonatomic(), stateless.get());
    c.frame();
}

// The model follows the marker's shape: a disc of the marker's resolution,
// a sphere, or the marker's own model; shape 1 draws with effect 28, the
// others with the marker effect of their brush.
TEST(BubbleDrawer, TheModelAndEffectFollowTheMarkersShape)
{
    NSmartPtr<GrafonModel> own = drawertest::orderedModel(6, 4);
    struct Case {
        int32_t shape;
        int32_t modelKey;
        int32_t effect;
    };
    for (const Case& k : {Case{1, 8, 28}, Case{2, 5, 4}, Case{3, -1, 4}}) {
        SCOPED_TRACE(k.shape);
        BubbleChart c;
        NSmartPtr<GrafonBubbleSeries> series = c.addBubbles({{50, 50, 4}}, false);
        NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
        marker->setShape(k.shape);
        marker->setResolution(12);
        if (k.shape == 3)
            marker->setModel(own);
        drawertest::pointOf(series, 0)->state(0)->setMarker(marker);
        c.update();
        c.frame();
        GrafonBubbleDisplayer* d = c.displayer(0);
        ASSERT_NE(d->modelNonatomic(), nullptr);
        if (k.shape == 3) {
            EXPECT_EQ(d->modelNonatomic(), own.get());
        } else {
            EXPECT_EQ(d->modelNonatomic()->modelKey(), k.modelKey);
        }
        if (k.shape == 1) {
            EXPECT_EQ(d->modelNonatomic()->vertexCount(), 13u) << "a disc of 12 segments";
        }
        const std::vector<Draw> draws = c.render(false);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].effectKey, k.effect);
    }
}

// Time index 2.25 between states 2 and 3 puts position, angles, size,
// colour and border a quarter of the way from state 2 to state 3; at the
// last index, without a state after it, the bubble shows that state.
TEST(BubbleDisplayer, AFractionalTimeIndexInterpolatesBetweenTheTwoStates)
{
    struct Look {
        double x, y;
        float angleX, angleY, angleZ, size;
        uint8_t rgba[4];
        uint8_t border[4];
        double thickness;
    };
    const Look looks[4] = {
        {0, 0, 0, 0, 0, 1, {0, 0, 0, 255}, {0, 0, 0, 255}, 0},
        {1, 1, 0, 0, 0, 1, {0, 0, 0, 255}, {0, 0, 0, 255}, 0},
        {10, 20, 0.2f, 0.4f, 0.8f, 4, {255, 0, 0, 255}, {0, 0, 255, 255}, 2},
        {30, 60, 0.6f, 1.2f, 0.0f, 12, {0, 0, 255, 255}, {255, 255, 0, 255}, 6},
    };
    BubbleChart c;
    NSmartPtr<GrafonBubbleSeries> series = c.addBubbles({}, false);
    NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
    for (const Look& l : looks) {
        NSmartPtr<GrafonPointState> state = GrafonPointState::pointState(l.x, l.y);
        NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
        marker->setShape(1);
        marker->setAngleX(l.angleX);
        marker->setAngleY(l.angleY);
        marker->setAngleZ(l.angleZ);
        marker->setSize(l.size);
        marker->setBrush(drawertest::solidBrush(l.rgba[0], l.rgba[1], l.rgba[2], l.rgba[3]));
        marker->setBorderBrush(drawertest::solidBrush(l.border[0], l.border[1], l.border[2], l.border[3]));
        marker->setBorderThickness(l.thickness);
        state->setMarker(marker);
        states->addObject(state);
    }
    series->addPoint(GrafonPoint::pointWithStates(states));
    c.update();

    struct Case {
        float timeIndex;
        int from, to;
        float f;
    };
    for (const Case& k : {Case{2.25f, 2, 3, 0.25f}, Case{3.5f, 3, 3, 0}, Case{3.0f, 3, 3, 0}, Case{0.5f, 0, 1, 0.5f}}) {
        SCOPED_TRACE(k.timeIndex);
        c.h.chart->setTimeIndex(k.timeIndex);
        c.h.frame();
        c.frame();
        const Look& a = looks[k.from];
        const Look& b = looks[k.to];
        const auto mix = [&](double p, double q) { return p + (q - p) * k.f; };
        GrafonBubbleDisplayer* d = c.displayer(0);
        drawertest::expectVector(d->targetPositionNonatomic(), float(mix(a.x, b.x)), float(mix(a.y, b.y)), 0,
                                 "position");
        EXPECT_NEAR(d->anglesNonatomic().x, mix(a.angleX, b.angleX), 1e-6);
        EXPECT_NEAR(d->anglesNonatomic().y, mix(a.angleY, b.angleY), 1e-6);
        EXPECT_NEAR(d->anglesNonatomic().z, mix(a.angleZ, b.angleZ), 1e-6);
        EXPECT_NEAR(d->sizeNonatomic(), mix(a.size, b.size), 1e-5);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(d->colorNonatomic()[i], mix(a.rgba[i], b.rgba[i]) / 255.0, 1e-5) << i;
            EXPECT_NEAR(d->borderColorNonatomic()[i], mix(a.border[i], b.border[i]) / 255.0, 1e-5) << i;
        }
        EXPECT_NEAR(d->borderThicknessNonatomic(), mix(a.thickness, b.thickness), 1e-5);
        // The disc draws with its border ring in the interpolated colour.
        const std::vector<Draw> draws = c.render(false);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].effectKey, 28);
        const std::vector<float> border = draws[0].uniform("u_borderColor");
        ASSERT_EQ(border.size(), 4u);
        EXPECT_NEAR(border[2], mix(a.border[2], b.border[2]) / 255.0, 1e-5);
    }
}

// A brush on only one of the two states is used for both.
TEST(BubbleDisplayer, ABrushOnOneStateStandsInForTheOther)
{
    BubbleChart c;
    NSmartPtr<GrafonBubbleSeries> series = c.addBubbles({}, false);
    series->marker()->setBrush(nullptr);
    NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
    for (int i = 0; i < 2; ++i) {
        NSmartPtr<GrafonPointState> state = GrafonPointState::pointState(i, i);
        NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
        marker->setShape(2);
        if (i == 1)
            marker->setBrush(drawertest::solidBrush(0, 255, 0));
        state->setMarker(marker);
        states->addObject(state);
    }
    series->addPoint(GrafonPoint::pointWithStates(states));
    c.update();
    c.h.chart->setTimeIndex(0.5f);
    c.h.frame();
    c.frame();
    const float* color = c.displayer(0)->colorNonatomic();
    EXPECT_EQ(std::vector<float>(color, color + 4), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(c.render(false).at(0).effectKey, 4);
}

// A point's tooltip hangs under the point's bubble, so it follows the
// bubble wherever the simulation moves it, and moves to the point's new
// bubble when a point before it goes. A highlighter reaches the bubble its
// address names; one naming no bubble is ignored.
TEST(BubbleDrawer, TooltipsAndHighlightersReachTheBubbleOfTheirPoint)
{
    BubbleChart c;
    NSmartPtr<GrafonBubbleSeries> series = c.addBubbles({{10, 10, 1}, {20, 10, 1}, {30, 10, 1}}, false);
    c.update();
    c.frame();
    GrafonPoint* point = drawertest::pointOf(series, 2);
    NSmartPtr<GrafonTooltip> tooltip = c.h.manager->createDefaultGLObject<GrafonTooltip>();
    point->setTooltip(tooltip);
    c.h.frame();
    ASSERT_NE(tooltip->origin(), nullptr);
    EXPECT_EQ(tooltip->origin()->parent().get(), c.displayer(2));

    series->points()->removeObjectsInRange(NRange{0, 1});
    c.update();
    c.frame();
    ASSERT_EQ(c.displayerCount(), 2u);
    EXPECT_EQ(c.displayer(1)->pointNonatomic(), point);
    EXPECT_EQ(tooltip->origin()->parent().get(), c.displayer(1));

    GrafonPointHighlighter* highlighter = point->highlighter();
    EXPECT_EQ(highlighter->address().modelIndex, 1);
    c.drawer->addPointHighlighter(highlighter);
    NSmartPtr<GrafonPointHighlighter> stray = GrafonPointHighlighter::pointHighlighter();
    GrafonModelAddress nowhere;
    nowhere.modelIndex = 7;
    stray->setAddress(nowhere);
    c.drawer->addPointHighlighter(stray);
    c.h.frame();
    EXPECT_EQ(c.displayer(1)->highlighterNonatomic(), highlighter);
    EXPECT_EQ(c.displayer(0)->highlighterNonatomic(), nullptr);
}
