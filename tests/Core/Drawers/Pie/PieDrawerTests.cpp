// The pie drawer on the recording back end: the slices it posts, read back
// vertex by vertex and checked against angles, radii and heights computed
// here (the 3D heights are 0.5 (1 - e^(-0.4 n)) as Python's math gives
// them), and the passes it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonModel.h"
#include "GrafonPieDrawer.h"
#include "GrafonPieSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonUserInfo.h"
#include "NArray.h"
#include "NColor.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NMutableArray.h"
#include "NNumber.h"

namespace piedrawertests {

// Slice ends snap down to multiples of this step, about one degree in radians. It is slightly less
// than pi / 180, so a full turn holds about 360.006 steps and not exactly 360, which is why a full
// ring comes out with 361 segments.
constexpr double kStep = 0.017453;
// The full turn as a float, compared exactly in the tests: the last slice of a ring must end here,
// not on the last multiple of kStep, which is 360 * 0.017453 = 6.28308 and would leave a thin gap.
constexpr float kFullTurn = 6.2831855f;
// 0.5 (1 - e^(-0.4)), 0.5 (1 - e^(-0.8)) and half of it (Python's math.exp).
constexpr double kOneRingHeight = 0.1648399769821805;
// Two rings divide this total evenly, so the step between them is 0.1377 and not the one-ring
// height of 0.1648.
constexpr double kTwoRingsHeight = 0.2753355179413892;
constexpr double kTwoRingsMiddle = 0.1376677589706946;

struct Ring {
    double ring;
    double value;
};

// The floats of one vertex of a posted main model.
struct Vertex {
    // Points into the model's own vertex array and owns nothing, so it must not be read once the
    // model has gone. The angles are stored negated; the accessors turn the sign back so that the
    // tests can work with angles growing from 0 to the full turn.
    const float* f;
    float oldRadius() const { return f[0]; }
    float oldAngle() const { return -f[1]; }
    float newRadius() const { return f[2]; }
    float newAngle() const { return -f[3]; }
    // 3D: the old and new height.
    float oldHeight() const { return f[8]; }
    float newHeight() const { return f[9]; }
};

// What one slice's indices reach in its model.
struct Slice {
    // Kept even when the address names no model, so a test can tell a left-out point by its model
    // index of -1.
    GrafonModelAddress address;
    std::vector<Vertex> vertices;
    // Every range starts inside out, so the first vertex that counts sets both ends. A range that
    // no vertex reaches stays at 1e9 and -1e9, as the old angles do after a first build, where
    // every vertex starts at radius 0 and angle 0.
    float newStart = 1e9f, newEnd = -1e9f, oldStart = 1e9f, oldEnd = -1e9f;
    float newInner = 1e9f, newOuter = -1e9f;
    float newTop = -1e9f, newBase = 1e9f;
};

// One chart with one pie drawer. The order matters: set the chart's mode and the settings, call
// addPie, then run, and only then read slices, because the slices are read from the models that
// the run posted.
struct Pie {
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonPieDrawer> drawer;

    NSmartPtr<GrafonPieSeriesSettings> settings() { return h.chart->seriesSettings<GrafonPieSeriesSettings>(); }
    // Points keep the order of the list, so the index a test passes to slice() is the position in
    // the list and not the ring number. The drawer is fetched for this series and replaces the one
    // held before.
    NSmartPtr<GrafonPieSeries> addPie(std::initializer_list<Ring> points, NWBrush* brush = nullptr)
    {
        NSmartPtr<GrafonPieSeries> series = GrafonPieSeries::pieSeries();
        series->setBrush(brush ? brush : drawertest::solidBrush(200, 0, 0).get());
        h.chart->addSeries(series);
        for (const Ring& p : points)
            series->addPoint(
                GrafonPoint::pointWithState(GrafonPointState::pointStateWithCircleAndValue(int64_t(p.ring), p.value)));
        drawer = h.drawerFor<GrafonPieDrawer>(series);
        return series;
    }
    void run()
    {
        h.update();
        h.frame();
    }
    std::vector<GrafonModel*> models() const { return drawertest::postedModels(drawer); }
    // The vertex size follows the chart's present mode, so models must be read in the mode they
    // were built in; otherwise every vertex after the first would be read from the wrong place.
    uint32_t stride() const { return h.chart->drawIn3D() ? GrafonPieDrawer::kStride3D : GrafonPieDrawer::kStride2D; }

    // The slice of a point as its highlighter places it.
    Slice slice(GrafonSeries* series, uint64_t index) const
    {
        return sliceAt(drawertest::pointOf(series, index)->highlighter()->address());
    }
    Slice sliceAt(const GrafonModelAddress& address) const
    {
        Slice s;
        s.address = address;
        std::vector<GrafonModel*> all = models();
        // A point without a slice has model index -1. It gets back a slice that holds only its
        // address, with no vertices and its ranges still inside out.
        if (address.modelIndex < 0 || uint64_t(address.modelIndex) >= all.size())
            return s;
        GrafonModel* model = all[size_t(address.modelIndex)];
        // Neighbouring triangles share vertices, so the indices repeat. The set keeps each vertex
        // once, which lets a test add up the slices' vertex lists and compare the sum with
        // vertexCount().
        std::set<uint32_t> used;
        for (int64_t i = address.firstIndex; i < address.firstIndex + address.count; ++i)
            used.insert(model->indices()[i]);
        for (uint32_t v : used) {
            Vertex vertex{model->vertices() + size_t(v) * stride()};
            s.vertices.push_back(vertex);
            // The centre of a pie has no angle of its own.
            if (vertex.newRadius() > 0) {
                s.newStart = std::min(s.newStart, vertex.newAngle());
                s.newEnd = std::max(s.newEnd, vertex.newAngle());
                s.newInner = std::min(s.newInner, vertex.newRadius());
                s.newOuter = std::max(s.newOuter, vertex.newRadius());
            }
            // Only a vertex at both radius 0 and angle 0 is passed over, since it has no old place
            // on the ring. One at radius 0 with a real old angle still counts.
            if (vertex.oldRadius() > 0 || vertex.oldAngle() != 0) {
                s.oldStart = std::min(s.oldStart, vertex.oldAngle());
                s.oldEnd = std::max(s.oldEnd, vertex.oldAngle());
            }
            // The height floats are read only in 3D, so in 2D newTop and newBase keep their
            // starting values.
            if (h.chart->drawIn3D()) {
                s.newTop = std::max(s.newTop, vertex.newHeight());
                s.newBase = std::min(s.newBase, vertex.newHeight());
            }
        }
        return s;
    }
    uint64_t vertexCount() const
    {
        uint64_t n = 0;
        for (GrafonModel* model : models())
            n += model->vertexCount();
        return n;
    }
};

// Segments of a slice from its snapped angles, as the drawer counts them.
uint64_t segmentsOf(float start, float end) { return uint64_t(std::floor(double(end - start) / kStep)) + 1; }

TEST(PieDrawer, OnePointIsAFullRingOf361SegmentsThatDoesNotSlideWhenHighlighted)
{
    Pie pie;
    NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 5}});
    pie.run();
    pie.run();

    std::vector<GrafonModel*> models = pie.models();
    ASSERT_EQ(models.size(), 1u);
    Slice s = pie.slice(series, 0);
    EXPECT_EQ(s.newStart, 0.0f);
    EXPECT_EQ(s.newEnd, kFullTurn);
    // The turn gives floor(6.2831855 / 0.017453) + 1 = 361 segments. Each is two triangles, so 6 *
    // 361 = 2166 indices, and 361 segments have 362 edges with an inner and an outer vertex each,
    // so 724 vertices.
    EXPECT_EQ(s.address.count, 6 * 361) << "a doughnut slice of 361 segments";
    EXPECT_EQ(models[0]->vertexCount(), 2u * 361 + 2);
    // The middle of a full ring lies at angle pi like that of any slice from 0 to the full turn,
    // so a shift along it would push the whole pie sideways. Both shifts must therefore be zero.
    for (const NVector& shift : {s.address.startShift, s.address.endShift}) {
        EXPECT_EQ(shift.x, 0.0f);
        EXPECT_EQ(shift.z, 0.0f);
    }
    EXPECT_EQ(pie.drawer->ringCount(), 1);
}

TEST(PieDrawer, SlicesShareTheirRingByMagnitudeAndMeetExactly)
{
    struct Case {
        const char* name;
        std::initializer_list<Ring> points;
        std::vector<double> spans; // of the full turn
    };
    // The first case shows why magnitudes are summed: -3 and 3 would add up to 0, but |-3| + |3| =
    // 6 gives each slice half the turn.
    const Case cases[] = {
        {"negative and positive", {{0, -3}, {0, 3}}, {0.5, 0.5}},
        {"a zero value", {{0, 2}, {0, 0}, {0, 2}}, {0.5, 0, 0.5}},
        {"thirds", {{0, 1}, {0, 1}, {0, 1}}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {"1, 1, 2", {{0, 1}, {0, 1}, {0, 2}}, {0.25, 0.25, 0.5}},
    };
    for (const Case& c : cases) {
        Pie pie;
        NSmartPtr<GrafonPieSeries> series = pie.addPie(c.points);
        pie.run();
        // Starting at 0 makes the loop check that the first slice begins at angle 0. After that
        // each start is compared exactly with the previous end, while the width may be off by up
        // to one step because the ends are snapped.
        float previousEnd = 0;
        for (size_t i = 0; i < c.spans.size(); ++i) {
            Slice s = pie.slice(series, i);
            EXPECT_EQ(s.newStart, previousEnd) << c.name << " slice " << i << " starts where the last ended";
            EXPECT_NEAR(s.newEnd - s.newStart, c.spans[i] * 2 * M_PI, kStep) << c.name << " slice " << i;
            const uint64_t segments = segmentsOf(s.newStart, s.newEnd);
            EXPECT_EQ(uint64_t(s.address.count), 6 * segments) << c.name << " slice " << i;
            // With equal ends the segment count is floor(0) + 1 = 1, so a zero value still has six
            // indices and an address of its own.
            if (c.spans[i] == 0) {
                EXPECT_EQ(segments, 1u) << c.name << ": a zero value is a one-segment slice";
            }
            previousEnd = s.newEnd;
        }
        EXPECT_EQ(previousEnd, kFullTurn) << c.name << ": the last end snaps to the full turn";
    }
}

TEST(PieDrawer, CountsPerSliceFollowItsSegments)
{
    struct Case {
        bool in3D;
        float holeRatio;
    };
    const Case cases[] = {{false, 0.0f}, {false, 0.3f}, {true, 0.0f}, {true, 0.3f}};
    for (const Case& c : cases) {
        Pie pie;
        pie.h.chart->setDrawIn3D(c.in3D);
        pie.settings()->holeRatio = c.holeRatio;
        // A third, two thirds and nothing: the zero value brings in the smallest slice, where n is
        // 1 and the fixed part of each formula weighs most.
        NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {0, 2}, {0, 0}});
        series->setBorderBrush(drawertest::solidBrush(0, 0, 0));
        series->setBorderThickness(2);
        pie.run();
        const bool hole = c.holeRatio > 0;
        uint64_t vertices = 0, borderVertices = 0;
        for (uint64_t i = 0; i < 3; ++i) {
            Slice s = pie.slice(series, i);
            const uint64_t n = segmentsOf(s.newStart, s.newEnd);
            // For a slice of one segment the index counts are 3 for a flat pie, 6 for a flat
            // doughnut, 21 for a 3D pie and 30 for a 3D doughnut. The border counts in the same
            // order are 6, 10, 18 and 28.
            const uint64_t wantIndices = c.in3D ? n * (hole ? 18 : 9) + 12 : (hole ? 6 * n : 3 * n);
            const uint64_t wantBorder = c.in3D ? (hole ? 8 * n + 20 : 4 * n + 14) : (hole ? 4 * n + 6 : 2 * n + 4);
            EXPECT_EQ(uint64_t(s.address.count), wantIndices) << c.in3D << " " << c.holeRatio << " slice " << i;
            EXPECT_EQ(uint64_t(s.address.borderCount), wantBorder) << c.in3D << " " << c.holeRatio << " slice " << i;
            // For one segment this gives 3 and 4 vertices in 2D, without and with a hole, and 15
            // and 20 in 3D. The sum over the slices must match exactly, so slices share no
            // vertices with their neighbours.
            vertices += c.in3D ? (n + 1) * (hole ? 6 : 3) + (hole ? 8 : 9) : (hole ? 2 * n + 2 : n + 2);
            borderVertices += wantBorder;
        }
        EXPECT_EQ(pie.vertexCount(), vertices) << c.in3D << " " << c.holeRatio;
        // A line model makes five vertices of every pair.
        NArray* borders = pie.drawer->borderModelsNonatomic();
        // All three borders go into one model, so the summed count is compared. A flat doughnut
        // slice of one segment adds 10 border vertices, which are 5 pairs and so 25 vertices of
        // the line model.
        ASSERT_EQ(borders->count(), 1u);
        EXPECT_EQ(NQueryClass<NGLModel>(borders->objectAtIndexNR(0))->vertexCount(), borderVertices / 2 * 5);
    }
}

TEST(PieDrawer, RingsShareTheRadiiAndInnerRingsStandHigher)
{
    {
        Pie pie;
        pie.settings()->holeRatio = 0.5f;
        NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {1, 1}});
        pie.run();
        Slice inner = pie.slice(series, 0), outer = pie.slice(series, 1);
        // The hole takes 0.5 of the radius and the two rings split the rest, 0.25 each: ring 0
        // runs from 0.5 to 0.75 and ring 1 from 0.75 to 1.
        EXPECT_FLOAT_EQ(inner.newInner, 0.5f);
        EXPECT_FLOAT_EQ(inner.newOuter, 0.75f);
        EXPECT_FLOAT_EQ(outer.newInner, 0.75f);
        EXPECT_FLOAT_EQ(outer.newOuter, 1.0f);
        EXPECT_EQ(outer.newEnd, kFullTurn) << "each ring is a full turn of its own";
    }
    {
        // An empty ring keeps its place.
        Pie pie;
        pie.settings()->holeRatio = 0.0f;
        NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {2, 1}});
        pie.run();
        EXPECT_EQ(pie.drawer->ringCount(), 3);
        // Index 1 is the second point, which lies in ring 2. With no hole each of the three rings
        // is 1/3 wide, so it starts at 2/3 even though ring 1 has no points.
        EXPECT_NEAR(pie.slice(series, 1).newInner, 2.0 / 3, 1e-6);
    }
    {
        Pie pie;
        pie.h.chart->setDrawIn3D(true);
        NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}});
        pie.run();
        Slice s = pie.slice(series, 0);
        EXPECT_NEAR(s.newTop, kOneRingHeight, 1e-6);
        EXPECT_NEAR(s.newBase, 0, 1e-7);
        EXPECT_NEAR(pie.drawer->maxTopHeight(), kOneRingHeight, 1e-6);
    }
    {
        Pie pie;
        pie.h.chart->setDrawIn3D(true);
        NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {1, 1}});
        pie.run();
        Slice inner = pie.slice(series, 0), outer = pie.slice(series, 1);
        // The rings form steps: the inner one fills 0.1377 to 0.2753 and the outer one 0 to
        // 0.1377, so the base of one is the top of the next.
        EXPECT_NEAR(inner.newTop, kTwoRingsHeight, 1e-6);
        EXPECT_NEAR(inner.newBase, kTwoRingsMiddle, 1e-6);
        EXPECT_NEAR(outer.newTop, kTwoRingsMiddle, 1e-6);
        EXPECT_NEAR(outer.newBase, 0, 1e-7);
    }
}

TEST(PieDrawer, NewSlicesOpenFromTheCentreAtFirstAndLaterFromThePreviousEnd)
{
    Pie pie;
    NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {0, 1}});
    pie.run();
    for (uint64_t i = 0; i < 2; ++i)
        for (const Vertex& v : pie.slice(series, i).vertices) {
            EXPECT_EQ(v.oldRadius(), 0.0f) << "the first build grows out of the centre";
            EXPECT_EQ(v.oldAngle(), 0.0f);
        }
    // Copied as a number before the next run, because the build that follows moves this end: the
    // shares go from 1/2 and 1/2 to 1/4, 1/4 and 1/2.
    const float secondEnd = pie.slice(series, 1).newEnd;

    series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithCircleAndValue(0, 2)));
    pie.run();
    Slice kept = pie.slice(series, 1);
    EXPECT_EQ(kept.oldEnd, secondEnd) << "a kept slice animates from where it was";
    Slice added = pie.slice(series, 2);
    for (const Vertex& v : added.vertices) {
        EXPECT_EQ(v.oldAngle(), secondEnd) << "the new slice opens at the old end of the one before it";
        // Old and new radius agree, so the new slice fans open along the ring instead of growing
        // out of the centre as in the first build.
        EXPECT_EQ(v.oldRadius(), v.newRadius());
    }
}

TEST(PieDrawer, ARemovedSliceShrinksAtItsStartOnlyWhileRudimentsAreOn)
{
    for (bool rudiments : {true, false}) {
        Pie pie;
        pie.settings()->isRudimentEnabled = rudiments;
        NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {0, 1}});
        pie.run();
        // Only the copied angles of this slice are used after the next run; its vertices point
        // into a model of the earlier build.
        const Slice last = pie.slice(series, 1);
        series->points()->removeObjectAtIndex(1);
        pie.run();
        std::vector<GrafonModel*> models = pie.models();
        // This is the index where rudiment models begin, which equals the number of live models.
        // It is 1 in both cases, even when rudiments are off and no model follows.
        EXPECT_EQ(pie.drawer->modelRudimentIndexNonatomic(), 1);
        ASSERT_EQ(models.size(), rudiments ? 2u : 1u) << rudiments;
        if (!rudiments)
            continue;
        GrafonModel* rudiment = models[1];
        const uint32_t n = rudiment->vertexCount();
        for (uint32_t k = 0; k < n; ++k) {
            Vertex v{rudiment->vertices() + size_t(k) * GrafonPieDrawer::kStride2D};
            EXPECT_EQ(v.newAngle(), last.newStart) << "shrinks to its start angle";
            EXPECT_GE(v.oldAngle(), last.newStart);
            EXPECT_LE(v.oldAngle(), last.newEnd);
        }
    }
}

TEST(PieDrawer, StreamingKeepsNoCacheAndDrawsEachSliceFromItself)
{
    Pie pie;
    NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {0, 3}});
    pie.run();
    pie.h.chart->setStreamingMode(true);
    // The run before this one was not streaming, so it left slices behind for this build to show
    // as rudiments. The next streaming run finds none to show.
    pie.run();
    EXPECT_EQ(pie.drawer->previousCache(), nullptr);
    EXPECT_EQ(pie.models().size(), 2u) << "the first streaming build shows the old slices as rudiments";
    EXPECT_EQ(pie.drawer->modelRudimentIndexNonatomic(), 1);
    for (uint64_t i = 0; i < 2; ++i)
        EXPECT_EQ(pie.slice(series, i).address.modelIndex, 0) << "a live slice keeps its own address";
    for (uint64_t i = 0; i < 2; ++i)
        for (const Vertex& v : pie.slice(series, i).vertices) {
            EXPECT_EQ(v.oldAngle(), v.newAngle()) << "no transition in streaming";
            EXPECT_EQ(v.oldRadius(), v.newRadius());
        }
    pie.run();
    EXPECT_EQ(pie.models().size(), 1u) << "later streaming builds draw no rudiments";
}

TEST(PieDrawer, PointsOfRingsOutsideTheLimitAreLeftOut)
{
    Pie pie;
    NSmartPtr<GrafonPieSeries> series = pie.addPie({{-1, 4}, {0, 1}, {1e12, 4}, {0, 1}});
    pie.run();
    // The count reaches up to the highest ring used, as ring 2 alone made it 3 in the test above,
    // so leaving out ring 1e12 is what keeps it at 1.
    EXPECT_EQ(pie.drawer->ringCount(), 1);
    EXPECT_EQ(pie.slice(series, 0).address.modelIndex, -1);
    EXPECT_EQ(pie.slice(series, 2).address.modelIndex, -1);
    // The ring's sum is 1 + 1 = 2, so the first valid point ends at half the turn. Counting the
    // two values of 4 as well would make its share 1/10.
    EXPECT_NEAR(pie.slice(series, 1).newEnd, M_PI, kStep) << "the two valid points share ring 0";
    EXPECT_EQ(pie.slice(series, 3).newEnd, kFullTurn);
}

TEST(PieDrawer, OnlyControlPointsAreSummedDrawnAndPicked)
{
    Pie pie;
    NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}});
    series->addPoint(
        GrafonPoint::intermediatePointWithSingleState(GrafonPointState::pointStateWithCircleAndValue(0, 5)));
    series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithCircleAndValue(0, 1)));
    pie.run();
    // The sum is 2 and not 7, so the slice takes half the turn, snapped down to 180 steps: 180 *
    // 0.017453 = 3.14154. It starts at 0, which allows the exact comparison.
    EXPECT_EQ(pie.slice(series, 0).newEnd - pie.slice(series, 0).newStart, float(std::floor(M_PI / kStep) * kStep))
        << "the intermediate point takes no share";
    // The whole pie has no more vertices than the two control points' slices, so nothing was
    // posted for the intermediate point.
    EXPECT_EQ(pie.vertexCount(), pie.slice(series, 0).vertices.size() + pie.slice(series, 2).vertices.size());
    for (uint64_t i : {0u, 2u}) {
        GrafonPoint* point = drawertest::pointOf(series, i);
        EXPECT_NE(point->key(), 0u) << i;
        EXPECT_EQ(pie.drawer->findPointForLookupColorKey(point->key()), point) << i;
    }
    EXPECT_EQ(pie.drawer->pickingIds().count(), 2u);
}

TEST(PieDrawer, RingsThatAllSumToZeroClearThePieAndItsBorders)
{
    Pie pie;
    NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {0, 2}});
    series->setBorderBrush(drawertest::solidBrush(0, 0, 0));
    series->setBorderThickness(1);
    pie.run();
    ASSERT_EQ(pie.models().size(), 1u);
    ASSERT_EQ(pie.drawer->borderModelsNonatomic()->count(), 1u);
    // Both values go to zero so that the ring's sum is 0 and there are no shares to give. A single
    // zero among other values is different and still gets a one-segment slice.
    for (uint64_t i = 0; i < 2; ++i)
        drawertest::pointOf(series, i)->state(0)->setValueForKey(0, GrafonPointStateHasValue);
    pie.run();
    EXPECT_EQ(pie.models().size(), 0u);
    // The array must be there but empty. If the earlier border model stayed in it, an outline
    // would be drawn around a pie that no longer exists.
    ASSERT_NE(pie.drawer->borderModelsNonatomic(), nullptr);
    EXPECT_EQ(pie.drawer->borderModelsNonatomic()->count(), 0u);
    EXPECT_TRUE(pie.h.draw(pie.drawer).empty());
}

TEST(PieDrawer, PickingIdsGoBackEvenAfterPointSelectionIsTurnedOff)
{
    Pie pie;
    NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {0, 2}});
    pie.run();
    // Taken while point selection is on, since the drawer lists no ids once it is off and there
    // would be nothing left to look up.
    NTRawArray<uint32_t> ids = pie.drawer->pickingIds();
    ASSERT_EQ(ids.count(), 2u);
    pie.h.chart->setPointSelectionEnabled(false);
    pie.run();
    EXPECT_EQ(pie.drawer->pickingIds().count(), 0u);
    for (uint64_t i = 0; i < ids.count(); ++i) {
        float rgba[4];
        NGLRenderManager::decodeLookupColor(ids[i], rgba);
        // The id is turned into the pixel that a pick would read back. Rounding matters: a product
        // just under a whole number would lose one when cut off and name a different id.
        const unsigned char pixel[4] = {uint8_t(std::lround(rgba[0] * 255)), uint8_t(std::lround(rgba[1] * 255)),
                                        uint8_t(std::lround(rgba[2] * 255)), 255};
        unsigned int key = 0;
        EXPECT_EQ(pie.h.manager->objectFromLookupColorTable(pixel, key), nullptr) << "id " << ids[i] << " released";
    }
}

TEST(PieDrawer, TheMainAndBorderPassesStopAtTheRudimentsOnceTheTransitionEnds)
{
    Pie pie;
    NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {0, 1}});
    series->setBorderBrush(drawertest::solidBrush(0, 0, 0));
    series->setBorderThickness(3);
    pie.run();
    series->points()->removeObjectAtIndex(1);
    pie.run();
    ASSERT_EQ(pie.models().size(), 2u);

    struct Case {
        float transition;
        size_t mainDraws;
        size_t borderDraws;
    };
    // Model 0 is the live slice and model 1 the rudiment of the removed one. Halfway through, both
    // are drawn; at 1 the rudiment has shrunk to nothing and each pass draws one model less.
    for (const Case& c : {Case{0.5f, 2, 2}, Case{1.0f, 1, 1}}) {
        pie.drawer->setTransition(c.transition);
        pie.h.frame();
        size_t main = 0, border = 0;
        for (const drawertest::Draw& d : pie.h.draw(pie.drawer)) {
            if (d.effectKey == GrafonPieDrawer::kEffect2D) {
                ++main;
                EXPECT_EQ(d.uniform("u_time"), std::vector<float>{c.transition});
            } else if (d.effectKey == GrafonPieDrawer::kBorderEffect) {
                ++border;
                // The border shader gets half the thickness in device pixels: a thickness of 3 at
                // a content scale of 1 gives 1.5.
                const float half = 3 * pie.drawer->contentScaleNonatomic() / 2;
                EXPECT_EQ(d.uniform("u_width"), (std::vector<float>{half, 1, half, 1}));
                EXPECT_EQ(d.uniform("u_polygonOffset").back(), 0.0005f);
            }
        }
        EXPECT_EQ(main, c.mainDraws) << c.transition;
        EXPECT_EQ(border, c.borderDraws) << c.transition;
    }
}

TEST(PieDrawer, AHighlightedSliceSlidesAlongItsMiddle)
{
    Pie pie;
    NSmartPtr<GrafonPieSeries> series = pie.addPie({{0, 1}, {0, 1}});
    pie.run();
    pie.run();
    GrafonPoint* point = drawertest::pointOf(series, 1);
    NSmartPtr<GrafonTooltip> tooltip = NNew<GrafonTooltip>();
    tooltip->setRenderManager(pie.h.manager);
    point->setTooltip(tooltip);
    pie.run();
    GrafonPointHighlighter* highlighter = point->highlighter();
    highlighter->setHighlightColor(NColor::colorWithRGBA(0, 255, 0, 255));
    highlighter->setHighlightShift(0.25f);
    point->highlight(3, 0.2f, 0.0f);
    // Five steps of 0.1 bring the highlight to its full shift; the checks below expect the whole
    // 0.25 and not a part of it.
    for (int i = 0; i < 5; ++i)
        pie.h.frame(0.1);

    // The second half of the turn: its middle lies at 3/2 pi, stored negated.
    const Slice s = pie.slice(series, 1);
    // With the slice running from about pi to 2 pi, m is about -4.712. Its cosine is about 0 and
    // its sine about 1, so the shift is close to 0 in x and 0.25 in z.
    const float m = -(s.newStart + s.newEnd) / 2;
    size_t highlighted = 0;
    for (const drawertest::Draw& d : pie.h.draw(pie.drawer)) {
        if (d.effectKey != GrafonPieDrawer::kHighlightEffect2D)
            continue;
        ++highlighted;
        EXPECT_EQ(d.count, uint32_t(s.address.count));
        std::vector<float> shift = d.uniform("u_shift");
        ASSERT_EQ(shift.size(), 4u);
        EXPECT_NEAR(shift[0], std::cos(m) * 0.25f, 1e-5);
        EXPECT_NEAR(shift[2], std::sin(m) * 0.25f, 1e-5);
        EXPECT_NEAR(shift[2], 0.25f, 1e-3) << "towards +z";

        // The tooltip follows: its origin lands at the slice's anchor moved
        // by the same shift.
        GrafonTooltipOrigin* origin = point->tooltip()->origin();
        ASSERT_NE(origin, nullptr);
        NSmartPtr<NGLPrepareInfo> info =
            NGLPrepareInfo::prepareInfo(NTransform(), NTransform(), NTransform(), NRect{{0, 0}, {200, 100}},
                                        NRect{{0, 0}, {200, 100}}, 0, false, false, 1, NPoint{0, 0});
        info->userInfo = GrafonUserInfo::userInfo(false, 1);
        // All the matrices passed in are identities, so the translation of the result is the
        // tooltip's own position: entry 12 is x and entry 14 is z.
        const NTransform world = origin->prepare(info);
        const NVector anchor = highlighter->newTooltipAnchor;
        EXPECT_NEAR(world.m[12], anchor.x + shift[0], 1e-5);
        EXPECT_NEAR(world.m[14], anchor.z + shift[2], 1e-5);
    }
    // Without this count the test would pass even if no highlight was drawn, as the checks inside
    // the loop would be skipped.
    EXPECT_EQ(highlighted, 1u);
}

TEST(PieDrawer, TheWheelTurnsThePieInItsOwnPlane)
{
    Pie pie;
    pie.addPie({{0, 1}});
    pie.run();
    pie.drawer->setTransform(NTransform::makeRotationX(-1.57077f));
    pie.h.frame();

    struct Case {
        bool offscreen;
        NRect viewport;
    };
    const NRect screen{{0, 0}, {400, 200}};
    pie.h.manager->notifierRenderer()->setDeviceScreenRect(screen);
    pie.h.frame();
    // The second viewport is 200 by 100 at (100, 50), right in the middle of the 400 by 200
    // screen, while the first starts at the origin.
    for (const Case& c : {Case{false, NRect{{0, 0}, {200, 100}}}, Case{true, NRect{{100, 50}, {200, 100}}}}) {
        NSmartPtr<GrafonWheelInfo> wheel = GrafonWheelInfo::wheelInfo(false, 1, 0.5f, c.offscreen);
        NTransform parent = NTransform::makeScale(0.5f, 0.25f, 1);
        parent.m[12] = 0.1f;
        parent.m[13] = 0.2f;
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(parent, NTransform(), NTransform(), c.viewport,
                                                                     c.viewport, 0, false, false, 1, NPoint{0, 0});
        info->userInfo = wheel;
        NTransform got = pie.drawer->prepare(info);
        // The wheel's angle of 0.5 is the innermost factor, a turn about the pie's own Y axis
        // before the tilt towards the viewer. In any other order the disc would wobble out of its
        // plane.
        NTransform want = parent * NTransform::makeRotationX(-1.57077f) * NTransform::makeRotationY(0.5f);
        // For the centred viewport the middle terms vanish, as 1 - (200 + 200) / 400 = 0 and 1 -
        // (100 + 100) / 200 = 0. What remains is the scaling from screen to viewport size: x is
        // 0.1 * 2 = 0.2 and y is 0.2 * 2 = 0.4.
        if (c.offscreen) {
            // Moved to where the whole screen's projection puts the centre.
            want.m[12] = float((0.1 + (1 - (2 * 100.0 + 200) / 400) * (1 - 0.5)) * 400 / 200);
            want.m[13] = float((0.2 + (1 - (2 * 50.0 + 100) / 200) * (1 - 0.25)) * 200 / 100);
        }
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(got.m[k], want.m[k], 1e-5) << c.offscreen << " entry " << k;
        // prepare() also writes to the wheel info it is handed, passing the drawer's transition
        // back through it.
        EXPECT_EQ(wheel->transition, pie.drawer->transitionNonatomic());
    }
}

} // namespace piedrawertests
