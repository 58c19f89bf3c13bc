// The heatmap drawer on the recording back end: its bands' vertices and
// indices read back and checked against the grid laid out here (every axis
// maps a value to itself, one cell per unit along X and Y), with the value
// range the chart's data processor finds.
#include <gtest/gtest.h>

#include <vector>

#include "DrawerHarness.h"
#include "GrafonDataProcessor.h"
#include "GrafonHeatmapDrawer.h"
#include "GrafonModel.h"
#include "GrafonSurfaceSeries.h"
#include "NBitmap.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrushScale.h"

namespace heatmapdrawertests {

struct Heatmap {
    drawertest::DrawerHarness h;

    void setGrid(int64_t columns, int64_t rows)
    {
        setCells(0, columns);
        setCells(2, rows);
    }
    void setCells(GrafonValueAxisKind kind, int64_t count)
    {
        GrafonValueAxis* axis = h.axis(kind);
        axis->m_cellMin = 0;
        axis->m_cellStep = 1;
        axis->m_cellMax = double(count - 1);
        axis->m_cellCount = count;
    }
    // A heatmap series with a point (c, r, value(c, r)) for every cell the
    // filter keeps, and a two-brush scale.
    template <class ValueOf, class Keep>
    NSmartPtr<GrafonHeatmapSeries> addGrid(int64_t columns, int64_t rows, ValueOf valueOf, Keep keep)
    {
        NSmartPtr<GrafonHeatmapSeries> series = h.addSeries<GrafonHeatmapSeries>({});
        series->setScale(NWBrushScale::brushScale(
            drawertest::objectArray({drawertest::solidBrush(255, 0, 0), drawertest::solidBrush(0, 0, 255)}),
            drawertest::objectArray({NNumber::numberWithDouble(0.5)})));
        for (int64_t c = 0; c < columns; ++c)
            for (int64_t r = 0; r < rows; ++r)
                if (keep(c, r))
                    series->addPoint(GrafonPoint::pointWithState(
                        GrafonPointState::pointStateWithXYValue(double(c), double(r), valueOf(c, r))));
        return series;
    }
    void run()
    {
        h.chart->dataProcessor()->prepareData();
        h.update();
        h.frame();
    }
    std::vector<GrafonModel*> models(GrafonSolidDrawer* drawer) { return drawertest::postedModels(drawer); }
    static std::vector<uint32_t> indices(NGLModel* model)
    {
        return std::vector<uint32_t>(model->indices(), model->indices() + model->indexCount());
    }
};

bool keepAll(int64_t, int64_t) { return true; }

TEST(HeatmapDrawer, ThreeByTwoGridIsOneBandOfScaleVerticesColumnByColumn)
{
    Heatmap g;
    g.setGrid(3, 2);
    NSmartPtr<GrafonHeatmapSeries> series = g.addGrid(
        3, 2, [](int64_t c, int64_t r) { return double(c * 2 + r); }, keepAll);
    auto drawer = g.h.drawerFor<GrafonHeatmapDrawer>(series);
    // A second series of the drawer is not drawn.
    NSmartPtr<GrafonHeatmapSeries> second = g.addGrid(
        3, 2, [](int64_t, int64_t) { return 1.0; }, keepAll);
    drawer->addSeries(second);
    g.run();

    std::vector<GrafonModel*> models = g.models(drawer);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->preferredEffectKey(), 32);
    EXPECT_EQ(models[0]->vertexComponents(), 8u);
    EXPECT_EQ(Heatmap::indices(models[0]), (std::vector<uint32_t>{0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3}));
    ASSERT_NE(models[0]->bitmap(), nullptr);
    // Two brushes of a gradient scale (the default) of sharpness 0.2.
    EXPECT_EQ(models[0]->bitmap()->size().width, 2 * 2);
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t r = 0; r < 2; ++r) {
            const float* v = models[0]->vertices() + (c * 2 + r) * 8;
            EXPECT_EQ(v[0], float(c));
            EXPECT_EQ(v[1], float(r));
            EXPECT_EQ(v[2], 0);
            // Values 0..5 over the processor's range of both series' values.
            EXPECT_FLOAT_EQ(v[6], float(c * 2 + r) / 5.0f) << c << ", " << r;
            EXPECT_EQ(v[7], v[6]) << "new cells show at once";
        }
    }
}

TEST(HeatmapDrawer, EqualValuesGiveHeightZero)
{
    Heatmap g;
    g.setGrid(2, 2);
    NSmartPtr<GrafonHeatmapSeries> series = g.addGrid(
        2, 2, [](int64_t, int64_t) { return 4.0; }, keepAll);
    auto drawer = g.h.drawerFor<GrafonHeatmapDrawer>(series);
    g.run();
    std::vector<GrafonModel*> models = g.models(drawer);
    ASSERT_EQ(models.size(), 1u);
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(models[0]->vertices()[v * 8 + 6], 0) << v;
}

TEST(HeatmapDrawer, CellsWithoutAPointAndPointsOutsideTheGridAreNotDrawn)
{
    Heatmap g;
    g.setGrid(3, 2);
    // Cell (2, 1) has no point; (3, 0) lies past the last column, where a
    // vertex would follow the band's last one.
    NSmartPtr<GrafonHeatmapSeries> series = g.addGrid(
        3, 2, [](int64_t c, int64_t) { return double(c); }, [](int64_t c, int64_t r) { return !(c == 2 && r == 1); });
    for (const drawertest::PointValues& stray :
         {drawertest::PointValues{3, 0, 0}, drawertest::PointValues{-1, 1, 0}, drawertest::PointValues{0, 2, 0}})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithXYValue(stray.x, stray.y, 1)));
    auto drawer = g.h.drawerFor<GrafonHeatmapDrawer>(series);
    g.run();
    std::vector<GrafonModel*> models = g.models(drawer);
    ASSERT_EQ(models.size(), 1u);
    // Vertex 5 is the missing cell: the triangles through it go.
    EXPECT_EQ(Heatmap::indices(models[0]), (std::vector<uint32_t>{0, 2, 3, 0, 3, 1}));
}

TEST(HeatmapDrawer, TallGridsAreCutIntoBandsThatShareARowAndTooWideOnesAreNotDrawn)
{
    {
        // Eight-float vertices, six a band: two rows of three columns.
        drawertest::ScopedFloatLimit limit(8 * 6);
        Heatmap g;
        g.setGrid(3, 3);
        NSmartPtr<GrafonHeatmapSeries> series = g.addGrid(
            3, 3, [](int64_t c, int64_t r) { return double(c + 3 * r); }, keepAll);
        auto drawer = g.h.drawerFor<GrafonHeatmapDrawer>(series);
        g.run();
        std::vector<GrafonModel*> models = g.models(drawer);
        ASSERT_EQ(models.size(), 2u);
        for (uint64_t b = 0; b < 2; ++b)
            for (uint32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(models[b]->vertices()[(c * 2) * 8 + 1], float(b)) << "band " << b << " starts at row " << b;
                EXPECT_EQ(models[b]->vertices()[(c * 2 + 1) * 8 + 1], float(b + 1));
            }
    }
    {
        drawertest::ScopedFloatLimit limit(8 * 5);
        Heatmap g;
        g.setGrid(3, 3);
        auto drawer = g.h.drawerFor<GrafonHeatmapDrawer>(g.addGrid(
            3, 3, [](int64_t, int64_t) { return 1.0; }, keepAll));
        g.run();
        EXPECT_TRUE(g.models(drawer).empty());
    }
}

} // namespace heatmapdrawertests
