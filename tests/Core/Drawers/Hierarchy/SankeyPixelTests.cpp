// A sankey chart of two nodes and one flow drawn through the real Metal
// back end (offscreen on the processor's Vulkan renderer) and read back:
// the nodes in their series' colours where the layout puts them, the band
// between them shading from one colour to the other at the edge alpha,
// and, in the picking pass, every object in its own picking colour.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSankeyDisplayers.h"
#include "GrafonSankeyDrawer.h"
#include "GrafonSeriesSettings.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NMutableArray.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace sankeypixeltests {

constexpr int32_t kW = 200;
constexpr int32_t kH = 100;

struct RGBA {
    uint8_t r, g, b, a;
};

class SankeyPixels : public offscreenchart::OffscreenChartTest {
protected:
    SankeyPixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
        chart->viewport()->setFrameNonatomic(NRect{{0, 0}, {double(kW), double(kH)}});
        a = series(255, 0, 0);
        b = series(0, 0, 255);
        a->subSeries()->addObject(b);
        a->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(1)));
        drawer = chart->getDrawerOfType<GrafonSankeyDrawer>(true, false, false, false);
        drawer->addSeries(a);
        drawer->addSeries(b);
        drawer->updateData();
    }
    void releaseChart() override
    {
        drawer = nullptr;
        a = b = nullptr;
        chart = nullptr;
    }
    NSmartPtr<GrafonSankeySeries> series(uint8_t r, uint8_t g, uint8_t bl)
    {
        NSmartPtr<GrafonSankeySeries> s = GrafonSankeySeries::sankeySeries();
        s->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(r, g, bl, 255)));
        chart->addSeries(s);
        return s;
    }
    // The drawer and its family drawn in chart space over the target, read
    // back with row 0 at the bottom (chart space has y up).
    std::vector<RGBA> render(bool picking)
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        std::vector<NGLSceneObject*> objects{drawer};
        NArray* children = drawer->subObjectsNonatomic();
        for (uint64_t i = 0; children && i < children->count(); ++i)
            objects.push_back(NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i)));
        drawAlone(objects, NTransform::makeOrtho(0, 1, 0, 1, -1, 1), {0, 0, 0, 0}, picking);
        return readBottomUp<RGBA>();
    }
    static RGBA at(const std::vector<RGBA>& pixels, int x, int y) { return pixels[size_t(y * kW + x)]; }
    static RGBA bytes(const float* rgba)
    {
        auto c = [](float f) { return uint8_t(std::lround(f * 255)); };
        return RGBA{c(rgba[0]), c(rgba[1]), c(rgba[2]), c(rgba[3])};
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonSankeySeries> a;
    NSmartPtr<GrafonSankeySeries> b;
    NSmartPtr<GrafonSankeyDrawer> drawer;
};

void expectNear(const RGBA& got, const RGBA& want, int tolerance, const char* what)
{
    EXPECT_LE(std::abs(int(got.r) - int(want.r)), tolerance) << what << " r " << int(got.r);
    EXPECT_LE(std::abs(int(got.g) - int(want.g)), tolerance) << what << " g " << int(got.g);
    EXPECT_LE(std::abs(int(got.b) - int(want.b)), tolerance) << what << " b " << int(got.b);
    EXPECT_LE(std::abs(int(got.a) - int(want.a)), tolerance) << what << " a " << int(got.a);
}

// Defaults on 200 x 100: margins and node margin 10, nodes 30 wide; the
// one column of weight 1 fills 60 px, so A covers x 20..50 and B x
// 150..180, both y 20..80, and the band of 60 px runs between them.
TEST_F(SankeyPixels, NodesAndTheBandShowWhereTheLayoutPutsThem)
{
    const std::vector<RGBA> pixels = render(false);
    expectNear(at(pixels, 35, 50), RGBA{255, 0, 0, 255}, 1, "node A");
    expectNear(at(pixels, 165, 50), RGBA{0, 0, 255, 255}, 1, "node B");
    // Outside the nodes' rows and the band: the clear colour.
    expectNear(at(pixels, 35, 10), RGBA{0, 0, 0, 0}, 0, "below A");
    expectNear(at(pixels, 100, 90), RGBA{0, 0, 0, 0}, 0, "above the band");
    // Halfway the band is half red, half blue, at the edge alpha 0.3
    // (premultiplied, written without blending).
    expectNear(at(pixels, 100, 50), RGBA{38, 0, 38, 77}, 3, "band middle");
    // Near its ends it takes the colour of the node it touches.
    expectNear(at(pixels, 55, 50), RGBA{75, 0, 2, 77}, 4, "band start");
    // The band is 60 px thick.
    expectNear(at(pixels, 100, 22), RGBA{38, 0, 38, 77}, 3, "band lower edge");
    expectNear(at(pixels, 100, 17), RGBA{0, 0, 0, 0}, 0, "below the band");
}

TEST_F(SankeyPixels, PickingDrawsEveryObjectInItsOwnColour)
{
    const std::vector<RGBA> pixels = render(true);
    GrafonSankeyNode* na = GrafonSankeyDrawer::nodeForSeries(a, drawer->nodesNonatomic());
    GrafonSankeyNode* nb = GrafonSankeyDrawer::nodeForSeries(b, drawer->nodesNonatomic());
    ASSERT_TRUE(na && nb);
    GrafonSankeyEdge* edge = NQueryClass<GrafonSankeyEdge>(na->edgesForward()->objectAtIndexNR(0));
    ASSERT_TRUE(edge);
    expectNear(at(pixels, 35, 50), bytes(na->selectionColorNonatomic()), 0, "node A");
    expectNear(at(pixels, 165, 50), bytes(nb->selectionColorNonatomic()), 0, "node B");
    expectNear(at(pixels, 100, 50), bytes(edge->selectionColorNonatomic()), 0, "band");
}

// One node A flowing into two nodes B and C in the next column, on a frame
// much taller than the run between the columns; three nodes without flows
// under A lift it above B and C, so both bands fall, the one into B (below)
// more steeply than the one into C beside it.
class SankeySteepPixels : public offscreenchart::OffscreenChartTest {
protected:
    static constexpr int32_t kSteepW = 300;
    static constexpr int32_t kSteepH = 400;
    SankeySteepPixels() : OffscreenChartTest(kSteepW, kSteepH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
        chart->viewport()->setFrameNonatomic(NRect{{0, 0}, {double(kSteepW), double(kSteepH)}});
        chart->seriesSettings<GrafonSankeySeriesSettings>()->nodeMargin = 40;
        NSmartPtr<GrafonSankeySeries> a = series();
        drawer = chart->getDrawerOfType<GrafonSankeyDrawer>(true, false, false, false);
        drawer->addSeries(a);
        for (int k = 0; k < 2; ++k) {
            NSmartPtr<GrafonSankeySeries> target = series();
            a->subSeries()->addObject(target);
            a->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(1)));
            drawer->addSeries(target);
            targets.push_back(target);
        }
        all.push_back(a);
        all.insert(all.end(), targets.begin(), targets.end());
        for (int k = 0; k < 3; ++k) {
            NSmartPtr<GrafonSankeySeries> alone = series();
            drawer->addSeries(alone);
            all.push_back(alone);
        }
        drawer->updateData();
    }
    void releaseChart() override
    {
        drawer = nullptr;
        all.clear();
        targets.clear();
        chart = nullptr;
    }
    NSmartPtr<GrafonSankeySeries> series()
    {
        NSmartPtr<GrafonSankeySeries> s = GrafonSankeySeries::sankeySeries();
        s->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
        chart->addSeries(s);
        return s;
    }
    // Which pixels the band into the target covers, drawn alone.
    std::vector<bool> bandPixels(GrafonSankeySeries* target)
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        // A frame lays the graph out; then the band alone.
        drawAlone({drawer}, NTransform::makeOrtho(0, 1, 0, 1, -1, 1), {0, 0, 0, 0}, false);
        GrafonSankeyNode* source = GrafonSankeyDrawer::nodeForSeries(all[0], drawer->nodesNonatomic());
        GrafonSankeyNode* into = GrafonSankeyDrawer::nodeForSeries(target, drawer->nodesNonatomic());
        std::vector<bool> covered(size_t(kSteepW) * kSteepH, false);
        if (!source || !into)
            return covered;
        GrafonSankeyEdge* band = nullptr;
        NArray* edges = source->edgesForward();
        for (uint64_t i = 0; edges && i < edges->count(); ++i)
            if (GrafonSankeyEdge* edge = NQueryClass<GrafonSankeyEdge>(edges->objectAtIndexNR(i));
                edge && edge->target() == into)
                band = edge;
        if (!band)
            return covered;
        drawAlone({band}, NTransform::makeOrtho(0, 1, 0, 1, -1, 1), {0, 0, 0, 0}, false);
        const std::vector<RGBA> pixels = readBottomUp<RGBA>();
        for (size_t i = 0; i < pixels.size(); ++i)
            covered[i] = pixels[i].a > 0;
        return covered;
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonSankeyDrawer> drawer;
    std::vector<NSmartPtr<GrafonSankeySeries>> all;
    std::vector<NSmartPtr<GrafonSankeySeries>> targets;
};

// Bands that leave a node side by side and fall at different slopes keep
// apart all the way: hardly a pixel (a few along their shared edge at most)
// is covered by both. Bands of fixed width across the curve overlapped
// where the lower one fell more steeply.
TEST_F(SankeySteepPixels, BandsLeavingANodeSideBySideNeverOverlap)
{
    std::vector<std::vector<bool>> bands;
    for (const auto& target : targets)
        bands.push_back(bandPixels(target));
    for (size_t k = 0; k < bands.size(); ++k) {
        int covered = 0;
        for (bool c : bands[k])
            covered += c ? 1 : 0;
        EXPECT_GT(covered, 1000) << "band " << k << " not drawn";
    }
    for (size_t k = 0; k + 1 < bands.size(); ++k) {
        int both = 0;
        for (size_t i = 0; i < bands[k].size(); ++i)
            both += bands[k][i] && bands[k + 1][i] ? 1 : 0;
        EXPECT_LE(both, 20) << "bands " << k << " and " << k + 1 << " overlap";
    }
}

} // namespace sankeypixeltests
