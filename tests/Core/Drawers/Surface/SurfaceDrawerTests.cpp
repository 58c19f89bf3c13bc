// The surface drawer and its streaming path on the recording back end: the
// bands, vertices and indices they post, read back and checked against the
// grid laid out here (every axis maps a value to itself; one cell per unit
// along X and Z), and the colour-scale bitmaps read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <sstream>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonColorGetter.h"
#include "GrafonDataSmoother.h"
#include "GrafonModel.h"
#include "GrafonSeriesSettings.h"
#include "GrafonSurfaceDrawer.h"
#include "GrafonSurfaceDrawerLite.h"
#include "GrafonSurfaceSeries.h"
#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "NArray.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NMemoryManager.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrushScale.h"
#include "TestSupport.h"

#if defined(__SANITIZE_THREAD__)
#define SURFACE_TESTS_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SURFACE_TESTS_UNDER_TSAN 1
#endif
#endif
#ifndef SURFACE_TESTS_UNDER_TSAN
#define SURFACE_TESTS_UNDER_TSAN 0
#endif

namespace surfacedrawertests {

struct Grid {
    drawertest::DrawerHarness h;

    // Columns along X, rows along Z, one cell per unit from 0.
    void setGrid(int64_t columns, int64_t rows)
    {
        setCells(0, columns);
        setCells(4, rows);
    }
    void setCells(GrafonValueAxisKind kind, int64_t count)
    {
        GrafonValueAxis* axis = h.axis(kind);
        axis->m_cellMin = 0;
        axis->m_cellStep = 1;
        axis->m_cellMax = double(count - 1);
        axis->m_cellCount = count;
    }
    // A surface series with a point (c, y(c, r), r) for every node the
    // filter keeps.
    template <class YOf, class Keep>
    NSmartPtr<GrafonSurfaceSeries> addGrid(int64_t columns, int64_t rows, YOf yOf, Keep keep)
    {
        NSmartPtr<GrafonSurfaceSeries> series =
            h.addSeries<GrafonSurfaceSeries>({}, drawertest::solidBrush(200, 100, 50));
        for (int64_t c = 0; c < columns; ++c)
            for (int64_t r = 0; r < rows; ++r)
                if (keep(c, r))
                    series->addPoint(
                        GrafonPoint::pointWithState(GrafonPointState::pointState(double(c), yOf(c, r), double(r))));
        return series;
    }
    NSmartPtr<GrafonSurfaceSeries> addFlat(int64_t columns, int64_t rows, double y = 5)
    {
        return addGrid(
            columns, rows, [y](int64_t, int64_t) { return y; }, [](int64_t, int64_t) { return true; });
    }
    void run()
    {
        h.update();
        h.frame();
    }
    std::vector<GrafonModel*> models(GrafonSolidDrawer* drawer) { return drawertest::postedModels(drawer); }
    static std::vector<uint32_t> indices(NGLModel* model)
    {
        return std::vector<uint32_t>(model->indices(), model->indices() + model->indexCount());
    }
    static uint64_t borderModelCount(GrafonSolidDrawer* drawer)
    {
        return drawer->borderModelsNonatomic() ? drawer->borderModelsNonatomic()->count() : 0;
    }
};

TEST(SurfaceDrawer, FlatTwoByTwoGridIsOneBandOfTwoTrianglesFramedOnAllFourEdgesWithUpwardNormals)
{
    struct Row {
        bool flipX, flipZ;
    };
    for (const Row row : {Row{false, false}, Row{true, false}, Row{false, true}, Row{true, true}}) {
        SCOPED_TRACE(testing::Message() << "flip x " << row.flipX << ", flip z " << row.flipZ);
        Grid g;
        g.setGrid(2, 2);
        g.h.axis(0)->m_isFlipped = row.flipX;
        g.h.axis(4)->m_isFlipped = row.flipZ;
        NSmartPtr<GrafonSurfaceSeries> series = g.addFlat(2, 2);
        series->setBorderThickness(1.5f);
        auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
        g.run();

        std::vector<GrafonModel*> models = g.models(drawer);
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ(models[0]->preferredEffectKey(), 34);
        EXPECT_EQ(models[0]->vertexComponents(), 20u);
        EXPECT_EQ(Grid::indices(models[0]), (std::vector<uint32_t>{0, 2, 3, 0, 3, 1}));
        for (uint32_t v = 0; v < 4; ++v) {
            const float* f = models[0]->vertices() + v * 20;
            EXPECT_NEAR(f[3], 0, 1e-6) << v;
            EXPECT_NEAR(f[4], 1, 1e-6) << "new normal of node " << v;
            EXPECT_NEAR(f[5], 0, 1e-6) << v;
            EXPECT_NEAR(f[7], 1, 1e-6) << "old normal of node " << v;
            // Nothing came before: the node rises from y = 0 in its colour.
            EXPECT_EQ(f[10], 0) << v;
            EXPECT_EQ(f[1], 5) << v;
            EXPECT_NEAR(f[12], 200.0f / 255, 1e-6);
            EXPECT_EQ(f[16], f[12]);
        }
        // Four border segments, each widened into five vertices.
        ASSERT_EQ(Grid::borderModelCount(drawer), 1u);
        NGLModel* border = NQueryClass<NGLModel>(drawer->borderModelsNonatomic()->objectAtIndexNR(0));
        EXPECT_EQ(border->vertexCount(), 20u);
    }
}

TEST(SurfaceDrawer, SecondUpdateMorphsFromTheFirstAndResetTransitionRisesFromZero)
{
    Grid g;
    g.setGrid(2, 2);
    NSmartPtr<GrafonSurfaceSeries> series = g.addFlat(2, 2, 5);
    auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
    g.run();
    for (uint64_t i = 0; i < 4; ++i)
        drawertest::pointOf(series, i)->state(0)->setY(7);
    g.run();
    const float* f = g.models(drawer)[0]->vertices();
    EXPECT_EQ(f[1], 7);
    EXPECT_EQ(f[10], 5) << "old height from the previous update";
    drawer->resetTransition();
    g.run();
    EXPECT_EQ(g.models(drawer)[0]->vertices()[10], 0);
}

TEST(SurfaceDrawer, AMissingNodeIsFilledFromBothSidesOfItsDiagonalOnlyWhenAsked)
{
    struct Row {
        bool fill;
        uint64_t radius;
        size_t indexCount;
    };
    for (const Row row : {Row{false, 2, 0}, Row{true, 2, 24}, Row{true, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "fill " << row.fill << ", radius " << row.radius);
        Grid g;
        g.setGrid(3, 3);
        NSmartPtr<GrafonSeriesSettings> base;
        NSmartPtr<GrafonSurfaceSeriesSettings> settings = g.h.chart->seriesSettings<GrafonSurfaceSeriesSettings>();
        settings->fillGaps = row.fill;
        settings->maxGapRadius = row.radius;
        NSmartPtr<GrafonSurfaceSeries> series = g.addGrid(
            3, 3, [](int64_t c, int64_t r) { return 10.0 + double(c) + 2.0 * double(r); },
            [](int64_t c, int64_t r) { return !(c == 1 && r == 1); });
        auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
        g.run();
        std::vector<GrafonModel*> models = g.models(drawer);
        ASSERT_EQ(models.size(), 1u);
        // Every square of the grid touches the centre node.
        EXPECT_EQ(models[0]->indexCount(), row.indexCount);
        if (row.indexCount == 0)
            continue;
        const float* centre = models[0]->vertices() + 4 * 20;
        // The nearest node with a column offset above its row offset is
        // (1, 0), y 11; the nearest other one is (0, 1), y 12; both at 1.
        EXPECT_FLOAT_EQ(centre[1], 11.5f);
        EXPECT_FLOAT_EQ(centre[0], 1.0f);
        EXPECT_FLOAT_EQ(centre[2], 1.0f);
        // A filled node is present: lit by the faces of its four squares.
        EXPECT_NEAR(centre[3] * centre[3] + centre[4] * centre[4] + centre[5] * centre[5], 1.0f, 1e-5f);
        EXPECT_GT(centre[4], 0.3f);
    }
}

N_DECLARE_CLASSNAME(NormalRadiusSmoother);

// A smoother that leaves the points alone and only asks for normals
// smoothed over the given radius.
class NormalRadiusSmoother
    : public NInherits<NormalRadiusSmoother, GrafonDataSmoother, NormalRadiusSmoother_className> {
public:
    NSmartPtr<NMutableArray> extendedPointsForPoints(NMutableArray* points, bool, uint64_t) override { return points; }
    NSmartPtr<NMutableArray> extendedPointsForGrid(NMutableArray* points, uint64_t, bool) override { return points; }
    void updatePointsForGrid(NMutableArray*, uint64_t) override {}
    int64_t pointsHistoryMultiplier() override { return 1; }
    int normalSmoothingRadius() override { return radius; }
    int radius = 0;
};

N_DEFINE_CLASSNAME(NormalRadiusSmoother);

// Face normals summed node by node in the drawer's order (E F G, then
// E G H for the square whose far corner is G; the placement marker cleared
// first; the sum normalised after every face), then smoothed with numpy
// and scipy's zero-padded correlation with the unnormalised Gaussian of
// sigma R / 2, the own normal counted once more. Prints, per node in
// vertex order, the new normal unsmoothed, the new normal smoothed with
// R = 2 and the old normal (from the surface flattened to y = 0).
const char* const kSurfaceNormalsScript = R"(
import numpy as np
from scipy.ndimage import correlate
N = 10
c, r = np.meshgrid(np.arange(N), np.arange(N), indexing='ij')
def faces(height):
    p = np.stack([c, height, r], axis=-1).astype(float)
    n = np.tile([0.0, 2.0, 0.0], (N, N, 1))
    def unit(v):
        length = np.linalg.norm(v)
        return v / length if length > 0 else v
    def face(a, b, d):
        f = unit(np.cross(p[b] - p[a], p[d] - p[a]))
        for k in (a, b, d):
            if n[k][1] > 1.1:
                n[k] = 0
            n[k] = unit(n[k] + f)
    for i in range(1, N):
        for j in range(1, N):
            face((i - 1, j - 1), (i - 1, j), (i, j))
            face((i - 1, j - 1), (i, j), (i, j - 1))
    return n
n = faces(3 * np.sin(0.5 * c) * np.cos(0.5 * r))
R = 2
w = np.exp(-0.5 * (np.arange(-R, R + 1) / (R / 2.0)) ** 2)
kernel = np.outer(w, w)
s = n + np.stack([correlate(n[..., k], kernel, mode='constant', cval=0.0) for k in range(3)], axis=-1)
s /= np.linalg.norm(s, axis=-1, keepdims=True)
old = faces(np.zeros((N, N)))
for j in range(N):
    for i in range(N):
        print(' '.join('%.9f' % v for v in list(n[i, j]) + list(s[i, j]) + list(old[i, j])))
)";

TEST(SurfaceDrawer, FaceNormalsAndTheirGaussianSmoothingMatchNumpyOnAWavySurface)
{
    constexpr int64_t kSide = 10;
    std::istringstream expected(testsupport::runPython(kSurfaceNormalsScript, ""));
    std::vector<float> reference;
    for (float v; expected >> v;)
        reference.push_back(v);
    ASSERT_EQ(reference.size(), size_t(kSide * kSide * 9));

    struct Row {
        int radius;
        size_t offset; // of the expected new normal in a line
    };
    for (const Row row : {Row{0, 0}, Row{2, 3}}) {
        SCOPED_TRACE(testing::Message() << "smoothing radius " << row.radius);
        Grid g;
        g.setGrid(kSide, kSide);
        NSmartPtr<GrafonSurfaceSeries> series = g.addGrid(
            kSide, kSide,
            [](int64_t c, int64_t r) { return 3 * std::sin(0.5 * double(c)) * std::cos(0.5 * double(r)); },
            [](int64_t, int64_t) { return true; });
        NSmartPtr<NormalRadiusSmoother> smoother = NNew<NormalRadiusSmoother>();
        smoother->radius = row.radius;
        series->setDataSmoother(smoother);
        auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
        g.run();
        std::vector<GrafonModel*> models = g.models(drawer);
        ASSERT_EQ(models.size(), 1u);
        ASSERT_EQ(models[0]->vertexFloatCount(), uint64_t(kSide * kSide * 20));
        for (uint64_t v = 0; v < uint64_t(kSide * kSide); ++v) {
            const float* f = models[0]->vertices() + v * 20;
            const float* want = reference.data() + v * 9;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(f[3 + k], want[row.offset + k], 1e-5f) << "new normal of node " << v << ", axis " << k;
                EXPECT_NEAR(f[6 + k], want[6 + k], 1e-5f) << "old normal of node " << v << ", axis " << k;
            }
        }
    }
}

TEST(SurfaceDrawer, AnUpdateThatChangesOnlyColoursAnimatesOnlyColours)
{
    Grid g;
    g.setGrid(3, 3);
    NSmartPtr<GrafonSurfaceSeries> series = g.addGrid(
        3, 3, [](int64_t c, int64_t r) { return double(c * r); }, [](int64_t, int64_t) { return true; });
    auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
    g.run();
    series->setBrush(drawertest::solidBrush(0, 51, 255));
    g.run();
    std::vector<GrafonModel*> models = g.models(drawer);
    ASSERT_EQ(models.size(), 1u);
    for (uint32_t v = 0; v < 9; ++v) {
        const float* f = models[0]->vertices() + v * 20;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(f[9 + k], f[k]) << "old position of node " << v << " is its new one";
            EXPECT_EQ(f[6 + k], f[3 + k]) << "old normal of node " << v << " is its new one";
        }
        EXPECT_NEAR(f[12], 0, 1e-6) << v;
        EXPECT_NEAR(f[13], 0.2f, 1e-6) << v;
        EXPECT_NEAR(f[14], 1, 1e-6) << v;
        EXPECT_NEAR(f[16], 200.0f / 255, 1e-6) << "old colour of node " << v;
        EXPECT_NEAR(f[17], 100.0f / 255, 1e-6) << v;
        EXPECT_NEAR(f[18], 50.0f / 255, 1e-6) << v;
    }
}

TEST(SurfaceDrawer, PointsOutsideTheGridAreDroppedRatherThanWrittenIntoAnotherRow)
{
    Grid g;
    g.setGrid(2, 2);
    NSmartPtr<GrafonSurfaceSeries> series = g.addFlat(2, 2, 5);
    // Column 2 of row 0 would be node 0 of row 1 in a two-column band; the
    // others fall before the first node or past the last.
    for (const drawertest::PointValues& stray :
         {drawertest::PointValues{2, 99, 0}, drawertest::PointValues{-1, 99, 1}, drawertest::PointValues{1, 99, 2}})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(stray.x, stray.y, stray.z)));
    auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
    g.run();
    const float* f = g.models(drawer)[0]->vertices();
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(f[v * 20 + 1], 5) << v;

    g.h.chart->setStreamingMode(true);
    g.run();
    const float* lite = g.models(drawer)[0]->vertices();
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(lite[v * 10 + 1], 5) << v;
}

TEST(SurfaceDrawer, BandsOfTheVertexBudgetShareOneRowAndATooWideGridDrawsNothing)
{
    EXPECT_EQ(GrafonSurfaceDrawer::vertexBudget(), 21474836u);
    EXPECT_EQ(GrafonSurfaceDrawerLite::liteVertexBudget(), 429496729u);
    {
        // Six vertices a band: two rows of three columns.
        drawertest::ScopedFloatLimit limit(20 * 10 * 6);
        Grid g;
        g.setGrid(3, 4);
        NSmartPtr<GrafonSurfaceSeries> series = g.addGrid(
            3, 4, [](int64_t c, int64_t r) { return double(c + 10 * r); }, [](int64_t, int64_t) { return true; });
        auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
        g.run();
        std::vector<GrafonModel*> models = g.models(drawer);
        ASSERT_EQ(models.size(), 3u);
        for (uint64_t b = 0; b < models.size(); ++b) {
            ASSERT_EQ(models[b]->vertexFloatCount(), 3u * 2 * 20);
            EXPECT_EQ(models[b]->indexCount(), 12u);
            for (uint32_t c = 0; c < 3; ++c) {
                // Band b holds rows b and b + 1.
                EXPECT_EQ(models[b]->vertices()[c * 20 + 1], float(c + 10 * b));
                EXPECT_EQ(models[b]->vertices()[(c + 3) * 20 + 1], float(c + 10 * (b + 1)));
            }
        }
    }
    {
        // Bands of one row: three vertices a band for three columns.
        drawertest::ScopedFloatLimit limit(20 * 10 * 3);
        Grid g;
        g.setGrid(3, 4);
        NSmartPtr<GrafonSurfaceSeries> series = g.addFlat(3, 4);
        auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
        g.run();
        EXPECT_TRUE(g.models(drawer).empty());
    }
    {
        drawertest::ScopedFloatLimit limit(10 * 3);
        Grid g;
        g.setGrid(3, 4);
        g.h.chart->setStreamingMode(true);
        NSmartPtr<GrafonSurfaceSeries> series = g.addFlat(3, 4);
        auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
        g.run();
        EXPECT_TRUE(g.models(drawer).empty());
    }
}

TEST(SurfaceDrawer, ADegenerateGridClearsModelsBordersAndThicknesses)
{
    Grid g;
    g.setGrid(2, 2);
    NSmartPtr<GrafonSurfaceSeries> series = g.addFlat(2, 2);
    series->setBorderThickness(1);
    auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
    g.run();
    ASSERT_EQ(Grid::borderModelCount(drawer), 1u);
    g.setCells(0, 1);
    g.run();
    EXPECT_TRUE(g.models(drawer).empty());
    EXPECT_EQ(Grid::borderModelCount(drawer), 0u);
}

TEST(SurfaceDrawer, ABrushScaleColoursByHeightInTheScaleLayout)
{
    Grid g;
    g.setGrid(2, 2);
    NSmartPtr<GrafonSurfaceSeries> series = g.addGrid(
        2, 2, [](int64_t c, int64_t) { return c == 0 ? 25.0 : 75.0; }, [](int64_t, int64_t) { return true; });
    NSmartPtr<NMutableArray> brushes =
        drawertest::objectArray({drawertest::solidBrush(255, 0, 0), drawertest::solidBrush(0, 0, 255)});
    NSmartPtr<NMutableArray> values = drawertest::objectArray({NNumber::numberWithDouble(50)});
    series->setScale(NWBrushScale::brushScale(brushes, values));
    auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
    g.run();
    std::vector<GrafonModel*> models = g.models(drawer);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->preferredEffectKey(), 35);
    EXPECT_EQ(models[0]->vertexComponents(), 14u);
    // The Y axis runs 0..100.
    EXPECT_FLOAT_EQ(models[0]->vertices()[12], 0.25f);
    EXPECT_FLOAT_EQ(models[0]->vertices()[14 + 12], 0.75f);
    ASSERT_NE(models[0]->bitmap(), nullptr);
    // Two brushes of a gradient scale of sharpness 0.2.
    EXPECT_EQ(models[0]->bitmap()->size().width, 4);

    g.h.chart->setShadingModel(0);
    g.run();
    EXPECT_EQ(g.models(drawer)[0]->preferredEffectKey(), 32);
}

// The BGRA bytes of pixel x of a one-pixel-high bitmap, as RGBA.
NColorRGBA32 scalePixel(NBitmap* bitmap, int64_t x)
{
    bitmap->lock();
    const uint8_t* p = static_cast<const uint8_t*>(bitmap->row(0)) + x * 4;
    const NColorRGBA32 pixel{p[2], p[1], p[0], p[3]};
    bitmap->unlock();
    return pixel;
}

TEST(SurfaceColorScale, BitmapWidthFollowsBrushesAndSharpnessAndValuesPastTheLastBandAreTransparent)
{
    NSmartPtr<NWSolidColorBrush> red = drawertest::solidBrush(255, 0, 0);
    NSmartPtr<NWSolidColorBrush> green = drawertest::solidBrush(0, 255, 0);
    NSmartPtr<NWSolidColorBrush> blue = drawertest::solidBrush(0, 0, 255);
    struct Row {
        int brushes;
        bool gradient;
        float sharpness;
        int64_t width;
    };
    for (const Row row : {Row{3, true, 0.2f, 6}, Row{3, false, 0.2f, 96}, Row{1, true, 0.1f, 1}, Row{0, false, 0, 0},
                          Row{2, true, 0.05f, 2}}) {
        SCOPED_TRACE(testing::Message() << row.brushes << " brushes, gradient " << row.gradient);
        NSmartPtr<NMutableArray> brushes = NMutableArray::mutableArray();
        for (int i = 0; i < row.brushes; ++i)
            brushes->addObject(i == 0 ? static_cast<NWBrush*>(red) : i == 1 ? green.get() : blue.get());
        NSmartPtr<NWBrushScale> scale = NWBrushScale::brushScale(
            brushes, drawertest::objectArray({NNumber::numberWithDouble(10), NNumber::numberWithDouble(20)}));
        scale->setIsGradient(row.gradient);
        scale->setGradientSharpness(row.sharpness);
        NSmartPtr<NBitmap> bitmap = GrafonColorGetter::bitmapForScaleInternal(scale, 0, 30, nullptr);
        if (row.width == 0) {
            EXPECT_EQ(bitmap, nullptr);
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->size().width, row.width);
        EXPECT_EQ(bitmap->size().height, 1);
        // The first pixel is the first band's colour, the minimum's.
        EXPECT_EQ(scalePixel(bitmap, 0), (NColorRGBA32{255, 0, 0, 255}));
    }
    // Two brushes, bands up to 10 and up to 20: 30 has no brush.
    NSmartPtr<NWBrushScale> two = NWBrushScale::brushScale(
        drawertest::objectArray({red, blue}),
        drawertest::objectArray({NNumber::numberWithDouble(10), NNumber::numberWithDouble(20)}));
    two->setIsGradient(false);
    NSmartPtr<NBitmap> bitmap = GrafonColorGetter::bitmapForScaleInternal(two, 0, 30, nullptr);
    ASSERT_EQ(bitmap->size().width, 64);
    EXPECT_EQ(scalePixel(bitmap, 0), (NColorRGBA32{255, 0, 0, 255}));
    EXPECT_EQ(scalePixel(bitmap, 32), (NColorRGBA32{0, 0, 255, 255})) << "15 lies in the second band";
    EXPECT_EQ(scalePixel(bitmap, 63), (NColorRGBA32{0, 0, 0, 0}));
}

struct Streaming : Grid {
    Streaming() { h.chart->setStreamingMode(true); }
    NMutableArray* keptBands(GrafonDrawer* drawer, uint64_t series)
    {
        return NQueryClass<NMutableArray>(drawer->previousCache()->objectAtIndexNR(series));
    }
};

// A point's tooltip and label both stand at the point: the full drawer
// moves them from where the last update had it, the streaming drawer from
// the origin.
TEST(SurfaceDrawer, ATooltipAndALabelStandAtThePointInBothDrawers)
{
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "full");
        Streaming g;
        g.h.chart->setStreamingMode(streaming);
        g.setGrid(2, 2);
        NSmartPtr<GrafonSurfaceSeries> series = g.addFlat(2, 2);
        NSmartPtr<GrafonSurfaceDrawer> drawer = streaming
            ? NSmartPtr<GrafonSurfaceDrawer>(g.h.drawerFor<GrafonSurfaceDrawerLite>(series))
            : g.h.drawerFor<GrafonSurfaceDrawer>(series);
        // The node at column 1, row 1.
        GrafonPoint* point = drawertest::pointOf(series, 3);
        NSmartPtr<GrafonTooltip> tooltip = g.h.manager->createDefaultGLObject<GrafonTooltip>();
        NSmartPtr<GrafonTooltip> label = g.h.manager->createDefaultGLObject<GrafonTooltip>();
        point->setTooltip(tooltip);
        point->setLabel(label);
        g.run();
        point->state(0)->setY(9);
        g.run();
        for (GrafonTooltip* shown : {tooltip.get(), label.get()}) {
            SCOPED_TRACE(shown == tooltip.get() ? "tooltip" : "label");
            EXPECT_EQ(shown->parent().get(), g.h.chart->tooltipHolder());
            ASSERT_TRUE(shown->origin());
            EXPECT_EQ(shown->origin()->parent().get(), drawer.get());
            if (streaming)
                drawertest::expectVector(shown->origin()->oldPivot(), 0, 0, 0, "old pivot");
            else
                drawertest::expectVector(shown->origin()->oldPivot(), 1, 5, 1, "old pivot");
            drawertest::expectVector(shown->origin()->newPivot(), 1, 9, 1, "new pivot");
        }
    }
}

TEST(SurfaceDrawerLite, StreamingReusesItsBandsUntilTheGridChangesOrTheCacheIsInvalidated)
{
    Streaming g;
    g.setGrid(2, 2);
    NSmartPtr<GrafonSurfaceSeries> series = g.addFlat(2, 2);
    auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
    g.run();
    std::vector<GrafonModel*> models = g.models(drawer);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->preferredEffectKey(), 36);
    EXPECT_EQ(models[0]->vertexComponents(), 10u);
    EXPECT_EQ(Grid::indices(models[0]), (std::vector<uint32_t>{0, 2, 3, 0, 1, 3}));
    EXPECT_NEAR(models[0]->vertices()[4], 1, 1e-6);
    // Held, so that a new band cannot take the old one's address.
    NSmartPtr<NObject> first = g.keptBands(drawer, 0)->objectAtIndexNR(0);

    drawertest::pointOf(series, 0)->state(0)->setY(9);
    g.run();
    EXPECT_EQ(g.keptBands(drawer, 0)->objectAtIndexNR(0), first.get()) << "same grid, same band";
    EXPECT_EQ(g.models(drawer)[0]->vertices()[1], 9);

    g.setCells(0, 3);
    g.run();
    NSmartPtr<NObject> wider = g.keptBands(drawer, 0)->objectAtIndexNR(0);
    EXPECT_NE(wider.get(), first.get());
    // The third column has no point yet: its squares are drawn from zeros,
    // as they were built.
    EXPECT_EQ(g.models(drawer)[0]->vertexFloatCount(), 3u * 2 * 10);

    drawer->invalidateCache();
    g.run();
    EXPECT_NE(g.keptBands(drawer, 0)->objectAtIndexNR(0), wider.get());
    EXPECT_EQ(Grid::borderModelCount(drawer), 0u);
}

TEST(SurfaceDrawerLite, EachSeriesKeepsItsOwnBandsEvenWhenASeriesBeforeItHasNoPoints)
{
    Streaming g;
    g.setGrid(2, 2);
    NSmartPtr<GrafonSurfaceSeries> empty = g.h.addSeries<GrafonSurfaceSeries>({}, drawertest::solidBrush(0, 0, 0));
    auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(empty);
    NSmartPtr<GrafonSurfaceSeries> full = g.addFlat(2, 2);
    drawer->addSeries(full);
    g.run();
    ASSERT_EQ(g.models(drawer).size(), 1u);
    g.run();
    ASSERT_EQ(g.models(drawer).size(), 1u) << "the second update finds the series' bands";
    EXPECT_EQ(g.models(drawer)[0]->indexCount(), 6u);

    // The first series now draws with a brush scale: its own bands, of its
    // own layout, and the second series' bands stay as they are.
    empty->setScale(NWBrushScale::brushScale(drawertest::objectArray({drawertest::solidBrush(255, 0, 0)}),
                                             drawertest::objectArray({})));
    for (int64_t c = 0; c < 2; ++c)
        for (int64_t r = 0; r < 2; ++r)
            empty->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(c), 3, double(r))));
    g.run();
    std::vector<GrafonModel*> models = g.models(drawer);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0]->vertexComponents(), 7u);
    EXPECT_EQ(models[1]->vertexComponents(), 10u);
    EXPECT_EQ(models[0]->vertices()[1], 3);
    EXPECT_EQ(models[1]->vertices()[1], 5);
}

// Allocations of this thread while `counting` is set: the program's
// operator new (below) and the objects' NMalloc.
struct AllocationCount {
    uint64_t calls = 0;
    uint64_t bytes = 0;
    bool operator==(const AllocationCount&) const = default;
};
thread_local bool t_countingAllocations = false;
thread_local AllocationCount t_newCount;
thread_local AllocationCount t_objectCount;

void countObjectAllocation(size_t size)
{
    if (!t_countingAllocations)
        return;
    ++t_objectCount.calls;
    t_objectCount.bytes += size;
}

TEST(SurfaceDrawerLite, AStreamingUpdateAllocatesOnlyTheCopiesItHandsOverAndTheScaleBitmap)
{
    if (SURFACE_TESTS_UNDER_TSAN)
        GTEST_SKIP() << "ThreadSanitizer's runtime owns operator new: this build cannot count allocations";
    struct Count {
        AllocationCount heap, objects;
    };
    struct Row {
        bool scale;
        int64_t columns, rows;
    };
    std::vector<Count> counts;
    for (const Row row : {Row{false, 16, 8}, Row{false, 64, 32}, Row{true, 16, 8}, Row{true, 64, 32}}) {
        SCOPED_TRACE(testing::Message() << row.columns << " x " << row.rows << ", scale " << row.scale);
        Streaming g;
        g.setGrid(row.columns, row.rows);
        NSmartPtr<GrafonSurfaceSeries> series = g.addFlat(row.columns, row.rows);
        if (row.scale)
            series->setScale(NWBrushScale::brushScale(
                drawertest::objectArray({drawertest::solidBrush(255, 0, 0), drawertest::solidBrush(0, 0, 255)}),
                drawertest::objectArray({NNumber::numberWithDouble(50)})));
        auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
        g.run();
        NSmartPtr<NObject> band = g.keptBands(drawer, 0)->objectAtIndexNR(0);
        // The fewest allocations of several updates: a container of the
        // chart that grows now and then (doubling its room) shows in one
        // update only, while what each update allocates shows in all.
        Count count{{~0ull, ~0ull}, {~0ull, ~0ull}};
        auto fewer = [](AllocationCount& least, const AllocationCount& now) {
            if (now.calls < least.calls || (now.calls == least.calls && now.bytes < least.bytes))
                least = now;
        };
        for (int update = 1; update <= 5; ++update) {
            NMutableArray* points = series->points();
            for (uint64_t p = 0; p < points->count(); ++p)
                drawertest::pointOf(series, p)->state(0)->setY(double(update * 10 + int64_t(p % 7)));
            t_newCount = {};
            t_objectCount = {};
            NSetMallocHook(countObjectAllocation);
            t_countingAllocations = true;
            drawer->updateData();
            t_countingAllocations = false;
            NSetMallocHook(nullptr);
            g.h.frame();
            fewer(count.heap, t_newCount);
            fewer(count.objects, t_objectCount);
        }
        EXPECT_EQ(g.keptBands(drawer, 0)->objectAtIndexNR(0), band.get()) << "the band is kept";
        std::vector<GrafonModel*> models = g.models(drawer);
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ(models[0]->vertices()[1], float(50));
        // Beyond the copies of the vertices and indices, nothing depends on
        // the size of the grid: no per-point or per-node allocation.
        const uint64_t copies =
            uint64_t(models[0]->vertexFloatCount()) * sizeof(float) + uint64_t(models[0]->indexCount()) * 4;
        ASSERT_GE(count.heap.bytes, copies);
        count.heap.bytes -= copies;
        if (!row.scale) {
            EXPECT_EQ(count.heap, (AllocationCount{2, 0})) << "the vertex and index copies alone";
        }
        counts.push_back(count);
    }
    EXPECT_EQ(counts[0].heap, counts[1].heap);
    EXPECT_EQ(counts[0].objects, counts[1].objects);
    EXPECT_EQ(counts[2].heap, counts[3].heap);
    EXPECT_EQ(counts[2].objects, counts[3].objects);
}

TEST(SurfaceDrawerLite, LeavingStreamingBuildsTheFullSurfaceAgain)
{
    Streaming g;
    g.setGrid(2, 2);
    NSmartPtr<GrafonSurfaceSeries> series = g.addFlat(2, 2);
    series->setBorderThickness(1);
    auto drawer = g.h.drawerFor<GrafonSurfaceDrawerLite>(series);
    g.run();
    EXPECT_EQ(Grid::borderModelCount(drawer), 0u);
    g.h.chart->setStreamingMode(false);
    g.run();
    ASSERT_EQ(g.models(drawer).size(), 1u);
    EXPECT_EQ(g.models(drawer)[0]->vertexComponents(), 20u);
    EXPECT_EQ(Grid::borderModelCount(drawer), 1u);
    g.h.chart->setStreamingMode(true);
    g.run();
    EXPECT_EQ(g.models(drawer)[0]->vertexComponents(), 10u);
}

} // namespace surfacedrawertests

// Every allocation of the test program through operator new goes through
// here, so that a test can count its own thread's. ThreadSanitizer's runtime
// brings its own operator new, which a program cannot replace.
#if !SURFACE_TESTS_UNDER_TSAN
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    if (surfacedrawertests::t_countingAllocations) {
        ++surfacedrawertests::t_newCount.calls;
        surfacedrawertests::t_newCount.bytes += size;
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
// The no-throw forms too: libraries that allocate with them (the software
// renderer's compiler) free through the replaced operator delete.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (surfacedrawertests::t_countingAllocations) {
        ++surfacedrawertests::t_newCount.calls;
        surfacedrawertests::t_newCount.bytes += size;
    }
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop
#endif
