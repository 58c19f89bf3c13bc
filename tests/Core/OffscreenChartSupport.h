// A fixture for tests that draw a chart (or a drawer of one) through the
// real Metal back end, offscreen on the processor's Vulkan renderer, and
// read the pixels back: a layer context with a depth buffer, a render
// manager on it, and the back end's viewport and the notifier's screen rect
// set to the test's size. Each test fixture derives from it with its own
// size, makes its chart in its own SetUp, and drops what it holds on the
// render manager in releaseChart(), which the tear-down calls before the
// manager's clean-up. A test draws either whole frames of the render
// manager (drawFrame) or its drawers alone on a frame of their own
// (drawAlone), and reads the target back with row 0 at the top or at the
// bottom.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Grafon.h"
#include "GrafonSolidDrawer.h"
#include "GrafonUserInfo.h"
#include "GrafonValueAxis.h"
#include "Linux/NMainThreadDispatcher.h"
#include "MetalTestSupport.h"
#include "NGLMetalContext.h"
#include "NGLMetalStateManager.h"
#include "NGLModel.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NGLSceneObject.h"

namespace offscreenchart {

class OffscreenChartTest : public metaltest::MetalTest {
protected:
    OffscreenChartTest(int32_t width, int32_t height) : m_width(width), m_height(height) {}

    void SetUp() override
    {
        MetalTest::SetUp();
        NGLContextParams params;
        params.api = NGLAPIMetal;
        params.depthBuffer = true;
        params.offscreen = true;
        context = NGLMetalLayerContext::layerContext(params, device(), nullptr);
        manager = NGLRenderManager::renderManager(context);
        backEnd = NGLMetal(manager->stateManager());
        backEnd->setViewPort(0, 0, m_width, m_height, false);
        manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {double(m_width), double(m_height)}});
    }
    void TearDown() override
    {
        backEnd->waitIdle();
        releaseChart();
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
        MetalTest::TearDown();
    }
    // Drops the chart, drawers and whatever else of the test draws through
    // the render manager; the back end is idle.
    virtual void releaseChart() = 0;

    // One frame of the render manager. What the chart set on the main
    // thread waits in the render manager's main table until the main
    // thread's tick moves it to the working table; a commit without that
    // tick draws the trees empty, the background alone.
    void drawFrame()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        manager->setNeedsRender(true);
        EXPECT_TRUE(manager->renderFrame());
        backEnd->waitIdle();
    }
    // The target read back as RGBA bytes, row 0 at the top.
    std::vector<uint8_t> readRGBA() { return readPixels<uint8_t>(4, false); }
    // The same bytes with row 0 at the bottom.
    std::vector<uint8_t> readRGBABottomUp() { return readPixels<uint8_t>(4, true); }
    // The target read back as pixels of four bytes (RGBA), row 0 at the
    // top, or at the bottom as a projection with y up places them.
    template <class Pixel> std::vector<Pixel> readTopDown()
    {
        static_assert(sizeof(Pixel) == 4, "one RGBA pixel");
        return readPixels<Pixel>(1, false);
    }
    template <class Pixel> std::vector<Pixel> readBottomUp()
    {
        static_assert(sizeof(Pixel) == 4, "one RGBA pixel");
        return readPixels<Pixel>(1, true);
    }
    // Prepares and draws these objects alone (no render tree) on a frame
    // of their own, cleared to the colour given, under the projection
    // onto the whole target, in the normal or the picking pass. The main
    // thread's changes reach the render side first.
    void drawAlone(const std::vector<NGLSceneObject*>& objects, const NTransform& projection,
                   const std::array<float, 4>& clear, bool picking = false)
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        const NRect viewport{{0, 0}, {double(m_width), double(m_height)}};
        NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform(), projection, NTransform(), viewport, viewport, 0, false, picking, 1, NPoint{0, 0});
        prepare->userInfo = record;
        for (NGLSceneObject* object : objects)
            object->prepare(prepare);
        EXPECT_EQ(backEnd->beginRendering(false), NResultOK);
        backEnd->setViewPort(0, 0, m_width, m_height, false);
        backEnd->setClearColor(clear[0], clear[1], clear[2], clear[3]);
        backEnd->clearBuffer(NGLClearColor | NGLClearDepth);
        backEnd->setBlend(NGLBlendingModeOff);
        backEnd->setDepthTest(false);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(picking, viewport, viewport, 1, NTransform());
        info->userInfo = record;
        for (NGLSceneObject* object : objects)
            object->render(info);
        EXPECT_EQ(backEnd->endRendering(false), NResultOK);
        backEnd->waitIdle();
    }

    // Places the axis as its layout would: from min to max over `length`
    // scene units, in cells of cellStep from cellMin, with no offset.
    static void placeAxis(GrafonValueAxis* axis, double min, double max, double length, double cellStep, double cellMin)
    {
        axis->m_min = min;
        axis->m_max = max;
        axis->m_length = length;
        axis->m_hasOffset = false;
        axis->m_cellMin = cellMin;
        axis->m_cellStep = cellStep;
        axis->m_controlCellCount = int64_t((max - min) / cellStep) + 1;
    }

    int32_t targetWidth() const { return m_width; }
    int32_t targetHeight() const { return m_height; }

    NSmartPtr<NGLMetalLayerContext> context;
    NSmartPtr<NGLRenderManager> manager;
    NGLMetalStateManager* backEnd = nullptr;

private:
    // The target's rows, each of m_width pixels of perPixel elements, top
    // first or turned bottom first.
    template <class Element> std::vector<Element> readPixels(size_t perPixel, bool bottomFirst)
    {
        const size_t rowLength = size_t(m_width) * perPixel;
        std::vector<Element> read(rowLength * size_t(m_height));
        EXPECT_EQ(backEnd->readPixels(0, 0, m_width, m_height, read.data(), NGLTextureFormatRGBA8888), NResultOK);
        backEnd->waitIdle();
        if (!bottomFirst)
            return read;
        std::vector<Element> turned(read.size());
        for (int32_t row = 0; row < m_height; ++row)
            std::copy_n(&read[rowLength * size_t(row)], rowLength, &turned[rowLength * size_t(m_height - 1 - row)]);
        return turned;
    }

    int32_t m_width;
    int32_t m_height;
};

// Every model the drawer posted, fills and lines, gave its arrays up once
// its buffer held them, so that its vertices are not held twice.
inline void expectDrawnFromBuffersAlone(GrafonSolidDrawer* drawer)
{
    int64_t models = 0;
    for (NArray* list : {drawer->modelsNonatomic(), drawer->borderModelsNonatomic()})
        for (uint64_t i = 0, n = list ? list->count() : 0; i < n; ++i)
            if (NGLModel* model = NQueryClass<NGLModel>(list->objectAtIndexNR(i))) {
                ++models;
                EXPECT_TRUE(model->arraysReleased()) << "model " << i;
                EXPECT_EQ(model->vertices(), nullptr) << "model " << i;
            }
    EXPECT_GT(models, 0);
}

// The fixture of a test that draws one drawer of one chart alone: the
// chart is made in SetUp, and the drawer (which the test sets) and the
// chart are dropped before the manager's clean-up.
template <class Drawer> class OffscreenDrawerTest : public OffscreenChartTest {
protected:
    OffscreenDrawerTest(int32_t width, int32_t height) : OffscreenChartTest(width, height) {}

    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
    }
    void releaseChart() override
    {
        drawer = nullptr;
        chart = nullptr;
    }
    // Places the chart's axis of that kind over one scene unit, in cells of
    // `cell` with the first centred half a cell in.
    void placeUnitAxis(GrafonValueAxisKind kind, double min, double max, double cell)
    {
        placeAxis(chart->cartesianSystem()->valueAxisForKind(kind), min, max, 1, cell, min + cell / 2);
    }
    // The pixel column (row) of that X (Y) value on a unit-square frame.
    int32_t pixelX(double x) const
    {
        return int32_t(
            std::lround(chart->cartesianSystem()->valueAxisForKind(0)->resolveCoordinate(x) * targetWidth()));
    }
    int32_t pixelY(double y) const
    {
        return int32_t(
            std::lround(chart->cartesianSystem()->valueAxisForKind(2)->resolveCoordinate(y) * targetHeight()));
    }
    // Draws the drawer alone under the unit square's projection (y up) on
    // opaque black and reads the target back, row 0 at the bottom.
    template <class Pixel> std::vector<Pixel> renderUnitSquare()
    {
        drawAlone({drawer}, NTransform::makeOrtho(0, 1, 0, 1, -10, 1), {0, 0, 0, 1});
        return readBottomUp<Pixel>();
    }
    // The picture `first` was drawn from buffers alone, and an update of the
    // same data draws the same picture, from buffers alone again.
    template <class Pixel> void expectAnUpdateDrawsFromBuffersTheSame(const std::vector<Pixel>& first)
    {
        expectDrawnFromBuffersAlone(drawer);
        chart->updateData();
        const std::vector<Pixel> again = renderUnitSquare<Pixel>();
        expectDrawnFromBuffersAlone(drawer);
        ASSERT_EQ(again.size(), first.size());
        EXPECT_EQ(std::memcmp(again.data(), first.data(), first.size() * sizeof(Pixel)), 0);
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<Drawer> drawer;
};

} // namespace offscreenchart
