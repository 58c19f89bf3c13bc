// The radar drawer on the recording back end: the fan of wedges it posts
// for each series, where new and vanishing points start and end, its
// outlines, and that it draws nothing in 3D. Rim positions are computed
// here from the polar system's resolveCoords (radius and angle) by cosine
// and sine.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonAreaSeries.h"
#include "GrafonModel.h"
#include "GrafonPieDrawer.h"
#include "GrafonPieSeries.h"
#include "GrafonPolarSystem.h"
#include "GrafonRadarDrawer.h"
#include "GrafonUserInfo.h"
#include "NArray.h"
#include "NGLModel.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NMutableArray.h"
#include "NNull.h"

namespace radardrawertests {

constexpr uint32_t kStride = 14;

struct Radar {
    drawertest::DrawerHarness h;

    NSmartPtr<GrafonRadarSeries> series(std::initializer_list<drawertest::PointValues> points)
    {
        return h.addSeries<GrafonRadarSeries>(points, drawertest::solidBrush(0, 0, 255));
    }
    void run()
    {
        h.update();
        h.frame();
    }
    // Where a point of azimuth value x and radius value y lies.
    std::pair<float, float> rim(double x, double y) const
    {
        double radius = y, angle = x;
        h.chart->polarSystem()->resolveCoords(radius, angle);
        return {float(radius * std::cos(angle)), float(radius * std::sin(angle))};
    }
    static std::vector<GrafonModel*> models(GrafonRadarDrawer* drawer) { return drawertest::postedModels(drawer); }
};

const float* vertexOf(GrafonModel* model, uint32_t index) { return model->vertices() + index * kStride; }

// Where the transform puts a point, x and y.
std::pair<double, double> placed(const NTransform& t, double x, double y, double z)
{
    return {t.m[0] * x + t.m[4] * y + t.m[8] * z + t.m[12], t.m[1] * x + t.m[5] * y + t.m[9] * z + t.m[13]};
}

} // namespace radardrawertests

using radardrawertests::Radar;

TEST(RadarDrawer, EachSeriesIsAFanOfWedgesAroundTheCentreInOneSharedModel)
{
    Radar f;
    NSmartPtr<GrafonRadarSeries> first = f.series({{0, 4}, {1, 6}, {2, 5}});
    NSmartPtr<GrafonRadarSeries> hidden = f.series({{0, 1}, {1, 1}});
    hidden->setVisible(false);
    NSmartPtr<GrafonRadarSeries> empty = f.series({});
    NSmartPtr<GrafonRadarSeries> second = f.series({{0, 2}, {1, 3}, {2, 2}, {3, 3}});
    NSmartPtr<GrafonRadarDrawer> drawer = f.h.drawerFor<GrafonRadarDrawer>(first);
    for (GrafonSeries* other : {hidden.get(), empty.get(), second.get()})
        drawer->addSeries(other);
    f.run();

    std::vector<GrafonModel*> models = Radar::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    GrafonModel* model = models[0];
    EXPECT_EQ(model->preferredEffectKey(), 31);
    // 2P vertices and 3P indices per series.
    ASSERT_EQ(model->vertexFloatCount(), 14u * radardrawertests::kStride);
    ASSERT_EQ(model->indexCount(), 21u);

    // Rim vertices at even places, centres at odd ones; every wedge is a
    // rim vertex, a centre and the next rim vertex (the last back to the
    // series' first).
    struct Series {
        uint32_t first;
        std::vector<std::pair<double, double>> points;
    };
    uint32_t index = 0;
    for (const Series& s : {Series{0, {{0, 4}, {1, 6}, {2, 5}}}, Series{6, {{0, 2}, {1, 3}, {2, 2}, {3, 3}}}}) {
        const uint32_t p = uint32_t(s.points.size());
        for (uint32_t k = 0; k < p; ++k) {
            const float* rim = radardrawertests::vertexOf(model, s.first + 2 * k);
            const float* centre = radardrawertests::vertexOf(model, s.first + 2 * k + 1);
            const auto want = f.rim(s.points[k].first, s.points[k].second);
            EXPECT_NEAR(rim[0], want.first, 1e-5) << s.first << " " << k;
            EXPECT_NEAR(rim[1], want.second, 1e-5) << s.first << " " << k;
            // A new point grows out of the centre.
            EXPECT_EQ(rim[3], 0) << k;
            EXPECT_EQ(rim[4], 0) << k;
            EXPECT_EQ(centre[0], 0) << k;
            EXPECT_EQ(centre[1], 0) << k;
            const uint32_t* t = model->indices() + index;
            EXPECT_EQ(t[0], s.first + 2 * k) << k;
            EXPECT_EQ(t[1], s.first + 2 * k + 1) << k;
            EXPECT_EQ(t[2], k + 1 < p ? s.first + 2 * k + 2 : s.first) << k;
            index += 3;
        }
    }
}

TEST(RadarDrawer, AVanishedPointShrinksIntoTheCentreAfterTheRudimentIndex)
{
    Radar f;
    NSmartPtr<GrafonRadarSeries> series = f.series({{0, 4}, {1, 6}, {2, 5}, {3, 2}});
    NSmartPtr<GrafonRadarDrawer> drawer = f.h.drawerFor<GrafonRadarDrawer>(series);
    f.run();
    NSmartPtr<NMutableArray> kept = NMutableArray::mutableArray();
    for (uint64_t p = 0; p < 2; ++p)
        kept->addObject(drawertest::pointOf(series, p));
    series->setPoints(kept);
    f.run();

    std::vector<GrafonModel*> models = Radar::models(drawer);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(drawer->modelRudimentIndexNonatomic(), 1);
    // Live: the two points kept start where they were.
    EXPECT_EQ(models[0]->vertexFloatCount(), 4u * radardrawertests::kStride);
    const auto second = f.rim(1, 6);
    EXPECT_NEAR(radardrawertests::vertexOf(models[0], 2)[3], second.first, 1e-5);
    EXPECT_NEAR(radardrawertests::vertexOf(models[0], 2)[4], second.second, 1e-5);
    // Rudiments: the last kept point (joining the run) and the two that
    // vanished, each from its old place into the centre.
    ASSERT_EQ(models[1]->vertexFloatCount(), 6u * radardrawertests::kStride);
    EXPECT_EQ(models[1]->indexCount(), 9u);
    const std::pair<double, double> old[3] = {{1, 6}, {2, 5}, {3, 2}};
    for (uint32_t k = 0; k < 3; ++k) {
        const float* rim = radardrawertests::vertexOf(models[1], 2 * k);
        const auto want = f.rim(old[k].first, old[k].second);
        EXPECT_EQ(rim[0], 0) << k;
        EXPECT_EQ(rim[1], 0) << k;
        EXPECT_NEAR(rim[3], want.first, 1e-5) << k;
        EXPECT_NEAR(rim[4], want.second, 1e-5) << k;
    }
}

TEST(RadarDrawer, OutlinesAreClosedStripsAndAOnePointSeriesKeepsItsEntry)
{
    Radar f;
    NSmartPtr<GrafonRadarSeries> triangle = f.series({{0, 4}, {1, 6}, {2, 5}});
    NSmartPtr<GrafonRadarSeries> single = f.series({{0, 3}});
    NSmartPtr<GrafonRadarSeries> plain = f.series({{0, 1}, {1, 2}});
    for (GrafonRadarSeries* bordered : {triangle.get(), single.get()}) {
        bordered->setBorderBrush(drawertest::solidBrush(0, 0, 0));
        bordered->setBorderThickness(2);
    }
    NSmartPtr<GrafonRadarDrawer> drawer = f.h.drawerFor<GrafonRadarDrawer>(triangle);
    drawer->addSeries(single);
    drawer->addSeries(plain);
    f.run();

    // The one-point series draws one degenerate triangle.
    GrafonModel* model = Radar::models(drawer).at(0);
    ASSERT_EQ(model->indexCount(), 9u + 3u + 6u);
    const uint32_t* t = model->indices() + 9;
    EXPECT_EQ(t[0], 6u);
    EXPECT_EQ(t[1], 7u);
    EXPECT_EQ(t[2], 6u);

    NArray* borders = drawer->borderModelsNonatomic();
    ASSERT_NE(borders, nullptr);
    ASSERT_EQ(borders->count(), 3u);
    NGLModel* outline = NQueryClass<NGLModel>(borders->objectAtIndexNR(0));
    ASSERT_NE(outline, nullptr);
    // A closed strip of n points holds 2n + 6 vertices: it ends on its
    // first point after the last.
    ASSERT_EQ(outline->vertexFloatCount(), (2u * 3u + 6u) * 15u);
    std::vector<std::pair<float, float>> path;
    for (uint32_t f15 = 0; f15 < outline->vertexFloatCount(); f15 += 15) {
        const std::pair<float, float> p{outline->vertices()[f15], outline->vertices()[f15 + 1]};
        if (path.empty() || path.back() != p)
            path.push_back(p);
    }
    const auto a = f.rim(0, 4), b = f.rim(1, 6), c = f.rim(2, 5);
    ASSERT_GE(path.size(), 5u);
    EXPECT_EQ(path[path.size() - 2], a);
    EXPECT_TRUE(std::find(path.begin(), path.end(), b) != path.end());
    EXPECT_TRUE(std::find(path.begin(), path.end(), c) != path.end());
    EXPECT_TRUE(NQueryClass<NNull>(borders->objectAtIndexNR(1)) != nullptr);
    EXPECT_TRUE(NQueryClass<NNull>(borders->objectAtIndexNR(2)) != nullptr);
}

TEST(RadarDrawer, In3DNothingIsPostedAndBackIn2DTheSeriesIsRebuilt)
{
    Radar f;
    NSmartPtr<GrafonRadarSeries> series = f.series({{0, 4}, {1, 6}, {2, 5}});
    NSmartPtr<GrafonRadarDrawer> drawer = f.h.drawerFor<GrafonRadarDrawer>(series);
    f.h.chart->setDrawIn3D(true);
    f.run();
    EXPECT_TRUE(Radar::models(drawer).empty());
    f.h.chart->setDrawIn3D(false);
    f.run();
    ASSERT_EQ(Radar::models(drawer).size(), 1u);
    EXPECT_EQ(Radar::models(drawer)[0]->vertexFloatCount(), 6u * radardrawertests::kStride);
}

// A radar drawn in 2D with an outline, then switched to 3D: the outline
// goes with the fill, and comes back with it in 2D.
TEST(RadarDrawer, In3DTheOutlinesGoWithTheFills)
{
    Radar f;
    NSmartPtr<GrafonRadarSeries> series = f.series({{0, 4}, {1, 6}, {2, 5}});
    series->setBorderBrush(drawertest::solidBrush(0, 0, 0));
    series->setBorderThickness(2);
    NSmartPtr<GrafonRadarDrawer> drawer = f.h.drawerFor<GrafonRadarDrawer>(series);
    auto outlines = [&] {
        NArray* borders = drawer->borderModelsNonatomic();
        uint64_t drawn = 0;
        for (uint64_t i = 0; borders && i < borders->count(); ++i)
            drawn += NQueryClass<NGLModel>(borders->objectAtIndexNR(i)) != nullptr;
        return drawn;
    };
    f.run();
    ASSERT_EQ(outlines(), 1u);
    f.h.chart->setDrawIn3D(true);
    f.run();
    EXPECT_TRUE(Radar::models(drawer).empty());
    EXPECT_EQ(outlines(), 0u);
    f.h.chart->setDrawIn3D(false);
    f.run();
    EXPECT_EQ(outlines(), 1u);
}

TEST(RadarDrawer, TheWheelTurnsTheRadarAboutTheCentreAsItTurnsThePie)
{
    Radar f;
    NSmartPtr<GrafonRadarSeries> series = f.series({{0, 4}, {1, 6}, {2, 5}});
    NSmartPtr<GrafonRadarDrawer> drawer = f.h.drawerFor<GrafonRadarDrawer>(series);
    // A pie of the same chart, turned to face the viewer as the 2D layout
    // does.
    NSmartPtr<GrafonPieSeries> pieSeries = GrafonPieSeries::pieSeries();
    pieSeries->setBrush(drawertest::solidBrush(200, 0, 0));
    f.h.chart->addSeries(pieSeries);
    pieSeries->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithCircleAndValue(0, 1)));
    NSmartPtr<GrafonPieDrawer> pie = f.h.drawerFor<GrafonPieDrawer>(pieSeries);
    f.run();
    const NTransform faceViewer = NTransform::makeRotationX(-1.57077f);
    pie->setTransform(faceViewer);
    f.h.manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {400, 200}});
    f.h.frame();
    GrafonModel* model = Radar::models(drawer).at(0);

    // The parent scales by (sx, sy) and moves to (tx, ty).
    const double sx = 0.5, sy = 0.25, tx = 0.1, ty = 0.2, W = 400, H = 200;
    struct Case {
        bool wheel;
        float angle;
        bool offscreen;
        NRect viewport;
    };
    const Case cases[] = {
        {false, 0.5f, false, NRect{{0, 0}, {200, 100}}},  {true, 0.5f, false, NRect{{0, 0}, {200, 100}}},
        {true, -2.0f, false, NRect{{0, 0}, {200, 100}}},  {true, 0.5f, true, NRect{{100, 50}, {200, 100}}},
        {true, 1.25f, true, NRect{{0, 100}, {100, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wheel " << c.wheel << " angle " << c.angle << " offscreen " << c.offscreen);
        NTransform parent = NTransform::makeScale(float(sx), float(sy), 1);
        parent.m[12] = float(tx);
        parent.m[13] = float(ty);
        const auto prepareInfo = [&](GrafonUserInfo* userInfo) {
            NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(parent, NTransform(), NTransform(), c.viewport,
                                                                         c.viewport, 0, false, false, 1, NPoint{0, 0});
            info->userInfo = userInfo;
            return info;
        };
        NSmartPtr<GrafonUserInfo> radarInfo = c.wheel
            ? NSmartPtr<GrafonUserInfo>(GrafonWheelInfo::wheelInfo(false, 1, c.angle, c.offscreen))
            : GrafonUserInfo::userInfo(false, 1);
        radarInfo->transition = -1;
        const NTransform radarWorld = drawer->prepare(prepareInfo(radarInfo));
        EXPECT_EQ(radarInfo->transition, drawer->transitionNonatomic());
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(radarWorld.m[k], drawer->worldTransformNonatomic().m[k]) << "entry " << k;

        // Where the centre lands: a frame buffer of the viewport's size
        // moves it to where the whole screen's projection puts it.
        const double a = c.wheel ? c.angle : 0;
        double cx = tx, cy = ty;
        if (c.offscreen) {
            const double ox = c.viewport.origin.x, oy = c.viewport.origin.y;
            const double w = c.viewport.size.width, h = c.viewport.size.height;
            cx = (tx + (1 - (2 * ox + w) / W) * (1 - sx)) * W / w;
            cy = (ty + (1 - (2 * oy + h) / H) * (1 - sy)) * H / h;
        }
        // Every corner turns clockwise by the wheel's angle about the centre.
        const auto turned = [&](double x, double y) {
            return std::pair<double, double>{cx + sx * (x * std::cos(a) + y * std::sin(a)),
                                             cy + sy * (y * std::cos(a) - x * std::sin(a))};
        };
        const std::pair<double, double> corners[3] = {{0, 4}, {1, 6}, {2, 5}};
        for (uint32_t k = 0; k < 3; ++k) {
            const float* rim = radardrawertests::vertexOf(model, 2 * k);
            const auto at = f.rim(corners[k].first, corners[k].second);
            ASSERT_NEAR(rim[0], at.first, 1e-5) << k;
            ASSERT_NEAR(rim[1], at.second, 1e-5) << k;
            const auto want = turned(at.first, at.second);
            const auto got = radardrawertests::placed(radarWorld, rim[0], rim[1], rim[2]);
            EXPECT_NEAR(got.first, want.first, 1e-4) << "corner " << k;
            EXPECT_NEAR(got.second, want.second, 1e-4) << "corner " << k;
        }
        if (!c.wheel)
            continue;

        // The pie under the same wheel: its rim, seen as the layout turns
        // it, moves the same way about the same centre.
        NSmartPtr<GrafonWheelInfo> pieInfo = GrafonWheelInfo::wheelInfo(false, 1, c.angle, c.offscreen);
        const NTransform pieWorld = pie->prepare(prepareInfo(pieInfo));
        for (double theta : {0.0, 1.0, 2.5, 4.0}) {
            const auto facing = radardrawertests::placed(faceViewer, std::cos(theta), 0, std::sin(theta));
            const auto want = turned(facing.first, facing.second);
            const auto got = radardrawertests::placed(pieWorld, std::cos(theta), 0, std::sin(theta));
            EXPECT_NEAR(got.first, want.first, 1e-4) << "pie at " << theta;
            EXPECT_NEAR(got.second, want.second, 1e-4) << "pie at " << theta;
        }
    }
}
