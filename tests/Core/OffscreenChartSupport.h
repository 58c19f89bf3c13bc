// A fixture for tests that draw a chart (or a drawer of one) through the
// real Metal back end, offscreen on the processor's Vulkan renderer, and
// read the pixels back: a layer context with a depth buffer, a render
// manager on it, and the back end's viewport and the notifier's screen rect
// set to the test's size. Each test fixture derives from it with its own
// size, makes its chart in its own SetUp, and drops what it holds on the
// render manager in releaseChart(), which the tear-down calls before the
// manager's clean-up.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Linux/NMainThreadDispatcher.h"
#include "MetalTestSupport.h"
#include "NGLMetalContext.h"
#include "NGLMetalStateManager.h"
#include "NGLNotifierRenderer.h"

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
    std::vector<uint8_t> readRGBA()
    {
        std::vector<uint8_t> rgba(size_t(m_width) * size_t(m_height) * 4);
        EXPECT_EQ(backEnd->readPixels(0, 0, m_width, m_height, rgba.data(), NGLTextureFormatRGBA8888), NResultOK);
        backEnd->waitIdle();
        return rgba;
    }

    NSmartPtr<NGLMetalLayerContext> context;
    NSmartPtr<NGLRenderManager> manager;
    NGLMetalStateManager* backEnd = nullptr;

private:
    int32_t m_width;
    int32_t m_height;
};

} // namespace offscreenchart
