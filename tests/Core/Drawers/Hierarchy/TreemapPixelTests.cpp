// Treemap and tree boxes drawn through the real Metal back end (offscreen
// on the processor's Vulkan renderer) and read back pixel by pixel: boxes
// fill their share of the target, and the margin in pixels separates them.
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTreemapDrawer.h"
#include "NColor.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace treemappixeltests {

constexpr int32_t kW = 200;
constexpr int32_t kH = 100;

struct RGBA {
    uint8_t r, g, b, a;
};

class TreemapPixels : public offscreenchart::OffscreenDrawerTest<GrafonTreeDrawer> {
protected:
    TreemapPixels() : OffscreenDrawerTest(kW, kH) {}
    // A series of one point of that weight in a solid colour.
    NSmartPtr<GrafonTreeSeries> add(NSmartPtr<GrafonTreeSeries> series, double weight, uint8_t r, uint8_t g, uint8_t b)
    {
        series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(r, g, b, 255)));
        chart->addSeries(series);
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(weight)));
        return series;
    }
    // The frame with row 0 at the bottom, as the y-up unit square lies.
    std::vector<RGBA> render() { return renderUnitSquare<RGBA>(); }
    static bool is(const RGBA& p, uint8_t r, uint8_t g, uint8_t b) { return p.r == r && p.g == g && p.b == b; }
};

TEST_F(TreemapPixels, TwoSeriesShareTheSquareByWeightWithAMarginBetween)
{
    chart->seriesSettings<GrafonTreeSeriesSettings>()->margin = 10;
    NSmartPtr<GrafonTreeSeries> red = add(GrafonTreeMapSeries::treeMapSeries(), 2, 255, 0, 0);
    NSmartPtr<GrafonTreeSeries> blue = add(GrafonTreeMapSeries::treeMapSeries(), 1, 0, 0, 255);
    drawer = chart->getDrawerOfType<GrafonTreeMapDrawer>(false, false, false, 0);
    drawer->addSeries(red);
    drawer->addSeries(blue);
    drawer->updateData();
    std::vector<RGBA> pixels = render();
    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * kW + size_t(x)]; };

    // The heavier series takes the top two thirds, the other the bottom
    // third (y up: below 1/3); each stops 5 pixels short of the line
    // between them and reaches the target's edges.
    for (int32_t x : {0, kW / 2, kW - 1}) {
        for (int32_t y : {kH - 1, 40, kH * 3 / 4})
            EXPECT_TRUE(is(at(x, y), 255, 0, 0))
                << x << "," << y << " " << int(at(x, y).r) << " " << int(at(x, y).g) << " " << int(at(x, y).b);
        for (int32_t y : {0, 27, 15})
            EXPECT_TRUE(is(at(x, y), 0, 0, 255)) << x << "," << y;
        for (int32_t y : {30, 33, 36})
            EXPECT_TRUE(is(at(x, y), 0, 0, 0)) << x << "," << y;
    }
}

// Beside the two of the test above, a series that weighs nothing and one
// of a weight below zero: neither takes area nor shows a pixel, and the two
// others share the square as they would alone.
TEST_F(TreemapPixels, SeriesOfZeroOrNegativeWeightTakeNoArea)
{
    chart->seriesSettings<GrafonTreeSeriesSettings>()->margin = 10;
    drawer = chart->getDrawerOfType<GrafonTreeMapDrawer>(false, false, false, 0);
    drawer->addSeries(add(GrafonTreeMapSeries::treeMapSeries(), 2, 255, 0, 0));
    drawer->addSeries(add(GrafonTreeMapSeries::treeMapSeries(), 0, 0, 255, 0));
    drawer->addSeries(add(GrafonTreeMapSeries::treeMapSeries(), -1, 255, 255, 0));
    drawer->addSeries(add(GrafonTreeMapSeries::treeMapSeries(), 1, 0, 0, 255));
    drawer->updateData();
    std::vector<RGBA> pixels = render();
    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * kW + size_t(x)]; };
    for (int32_t x : {0, kW / 2, kW - 1}) {
        for (int32_t y : {kH - 1, 40, kH * 3 / 4})
            EXPECT_TRUE(is(at(x, y), 255, 0, 0)) << x << "," << y;
        for (int32_t y : {0, 27, 15})
            EXPECT_TRUE(is(at(x, y), 0, 0, 255)) << x << "," << y;
        for (int32_t y : {30, 33, 36})
            EXPECT_TRUE(is(at(x, y), 0, 0, 0)) << x << "," << y;
    }
    int64_t stray = 0;
    for (const RGBA& p : pixels)
        stray += p.g != 0;
    EXPECT_EQ(stray, 0);
}

TEST_F(TreemapPixels, TreeConnectorsRunAsElbowsFromTheParentDownToEachChild)
{
    // A parent over two children: two cells of a half make the tree 1.5
    // units high, so it is scaled to rows of a third (boxes, gap, boxes)
    // and centred, from x = 1/6 to 5/6. The boxes have no label and so no
    // height; only the white connectors show: down from the parent's centre
    // (0.5, 5/6) to half height, across to the children's centres (1/3 and
    // 2/3) and down to their row at 1/6.
    NSmartPtr<GrafonTreeSeries> parent = GrafonTreeSeries::treeSeries();
    NSmartPtr<GrafonTreeSeries> left = GrafonTreeSeries::treeSeries();
    NSmartPtr<GrafonTreeSeries> right = GrafonTreeSeries::treeSeries();
    parent->subSeries()->addObject(left);
    parent->subSeries()->addObject(right);
    drawer = chart->getDrawerOfType<GrafonTreeDrawer>(false, false, false, 0);
    for (GrafonTreeSeries* one : {parent.get(), left.get(), right.get()}) {
        one->setConnectionLineColor(NColor::colorWithRGBA(255, 255, 255, 255));
        one->connectionLineThickness = 4;
        chart->addSeries(one);
        drawer->addSeries(one);
    }
    drawer->updateData();
    std::vector<RGBA> pixels = render();
    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * kW + size_t(x)]; };

    struct Probe {
        int32_t x, y;
        bool white;
    };
    const Probe probes[] = {
        {100, 70, true},  {100, 55, true},  {80, 50, true},  {120, 50, true},  {67, 30, true},
        {133, 30, true},  {67, 20, true},   {50, 30, false}, {150, 30, false}, {100, 25, false},
        {175, 70, false}, {100, 95, false}, {67, 10, false}, {40, 50, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(is(at(p.x, p.y), 255, 255, 255), p.white)
            << p.x << "," << p.y << " " << int(at(p.x, p.y).r) << " " << int(at(p.x, p.y).g);
}

} // namespace treemappixeltests
