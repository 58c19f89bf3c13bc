// A value axis' grid drawn by the render manager's frames on the Metal back
// end (lavapipe), read back column by column: the lines stand at the tick
// coordinates that the axis' own resolveCoordinate gives, and, zoomed in,
// at the refined sub-steps the stepper chose.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GrafonUserInfo.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisDisplayer.h"
#include "Linux/NMainThreadDispatcher.h"
#include "MetalBackEndSupport.h"
#include "NColor.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderInfo.h"
#include "NGLRenderTree.h"

namespace axispixeltests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

N_DECLARE_CLASSNAME(ZoomedGroup);
N_DEFINE_CLASSNAME(ZoomedGroup);

// Hands its sub-objects a horizontal zoom, as the chart's zoomer does.
class ZoomedGroup : public NInherits<ZoomedGroup, NGLSceneObject, ZoomedGroup_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override
    {
        info->userInfo =
            GrafonZoomInfo::zoomInfo(false, 0, GrafonZoomDirectionHorizontal, NPoint{zoom, 1}, NPoint{0, 0});
        return NGLSceneObject::prepare(info);
    }
    double zoom = 1;
};

// An X axis 0 .. 100 by 10 over the whole target (-1 .. 1 in x), its
// major grid lines red on blue.
class AxisPixels : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        useRenderManager();
        manager()->setViewPort(0, 0, kWidth, kHeight, false);
        tree = renderManager()->createDefaultGLObject<NGLRenderTree>();
        tree->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        tree->setOrtho(-1, 1, -1, 1, -5, 5);
        tree->setBackgroundColor(NColor::colorWithRGBAFloat(0, 0, 1, 1));
        renderManager()->addRenderer(tree);

        axis = GrafonValueAxis::valueAxis(nullptr, 0);
        axis->setDirection(NVector(1, 0, 0, 1));
        axis->m_min = 0;
        axis->m_max = 100;
        axis->m_step = 10;
        axis->m_hasOffset = false;
        axis->m_length = 1;
        axis->m_minTickSpacing = 0; // every sub-step drawn
        axis->updateTickCount();
        axis->updateAtomicCache();
        axis->setRenderManager(renderManager());
        cross = GrafonValueAxis::valueAxis(nullptr, 2);
        cross->setDirection(NVector(0, 1, 0, 1));
        cross->m_length = 1;

        grid = GrafonAxisGrid::axisGrid(axis, cross, nullptr, NVector(0, 0, 0, 1));
        grid->majorGridLines()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
        stepper = axis->createInterlacedBackground(float(axis->resolveStep() / 2), grid, NVector(0, 0, 0, 1), true);
        lines = axis->createGridLines(grid, grid->majorGridLines(), 1, 0, NVector(0, -1, 0, 1));
        ASSERT_TRUE(stepper);
        ASSERT_TRUE(lines);
        lines->m_axis = axis;
        lines->m_stepper = stepper;
        group = renderManager()->createGLObject<ZoomedGroup>();
        group->addSubObject(stepper);
        group->addSubObject(lines);
        tree->addSubObject(group);
        setZoom(1);
    }
    void TearDown() override
    {
        group = nullptr;
        lines = nullptr;
        stepper = nullptr;
        tree = nullptr;
        axis = nullptr;
        cross = nullptr;
        grid = nullptr;
        MetalBackEndTest::TearDown();
    }
    // The axis start stays at the left edge; the axis is `zoom` times the
    // target wide.
    void setZoom(double zoom)
    {
        group->zoom = zoom;
        NTransform transform = NTransform::makeScaleTranslate(float(2 * zoom), 1, 1, -1, 0, 0);
        stepper->setTransform(transform);
        lines->setTransform(transform);
    }
    void frame()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        renderManager()->commitTransaction();
        renderManager()->setNeedsRender(true);
        ASSERT_TRUE(renderManager()->renderFrame());
        manager()->waitIdle();
    }
    // The columns of the middle row that the lines coloured.
    std::vector<int32_t> redColumns()
    {
        std::vector<Rgba> read(size_t(kWidth) * kHeight);
        EXPECT_EQ(manager()->readPixels(0, 0, kWidth, kHeight, read.data(), NGLTextureFormatRGBA8888), NResultOK);
        manager()->waitIdle();
        std::vector<int32_t> columns;
        for (int32_t x = 0; x < kWidth; ++x) {
            const Rgba& pixel = read[size_t(kWidth) * (kHeight / 2) + size_t(x)];
            if (pixel[0] > 128 && pixel[2] < 128)
                columns.push_back(x);
            else
                EXPECT_EQ(pixel, (Rgba{0, 0, 255, 255})) << "column " << x;
        }
        return columns;
    }
    // Every line at pixel position p (in 1 .. width - 1) has a red column
    // next to it, and every red column lies next to a line.
    void expectLinesAt(const std::vector<double>& positions)
    {
        std::vector<int32_t> columns = redColumns();
        for (double p : positions) {
            if (p < 1 || p > kWidth - 1)
                continue;
            bool found = false;
            for (int32_t c : columns)
                found = found || std::fabs(c + 0.5 - p) <= 1.0;
            EXPECT_TRUE(found) << "no line near pixel " << p;
        }
        for (int32_t c : columns) {
            bool near = false;
            for (double p : positions)
                near = near || std::fabs(c + 0.5 - p) <= 1.0;
            EXPECT_TRUE(near) << "stray column " << c;
        }
    }

    NSmartPtr<NGLRenderTree> tree;
    NSmartPtr<GrafonValueAxis> axis;
    NSmartPtr<GrafonValueAxis> cross;
    NSmartPtr<GrafonAxisGrid> grid;
    NSmartPtr<GrafonValueAxisInterlacedDisplayer> stepper;
    NSmartPtr<GrafonValueAxisGridDisplayer> lines;
    NSmartPtr<ZoomedGroup> group;
};

TEST_F(AxisPixels, GridLinesStandAtTheTickCoordinates)
{
    frame();
    std::vector<double> expected;
    for (int i = 0; i <= 10; ++i)
        expected.push_back(axis->resolveCoordinate(10.0 * i) / axis->m_length * kWidth);
    expectLinesAt(expected);
    EXPECT_EQ(stepper->m_subdivision, 1);
}

TEST_F(AxisPixels, ZoomedInGridLinesStandAtTheRefinedSubSteps)
{
    // Ten times wider: 0 .. 10 is visible, which the stepper divides by 2
    // (the good-looking step of a range of 10), so lines stand every 2.
    setZoom(10);
    frame();
    EXPECT_EQ(stepper->m_subdivision, 5);
    EXPECT_NEAR(stepper->getChartStep(), 2, 1e-6);
    std::vector<double> expected;
    for (int i = 0; i <= 5; ++i)
        expected.push_back(10 * axis->resolveCoordinate(stepper->getChartValue(i)) / axis->m_length * kWidth);
    expectLinesAt(expected);
}

} // namespace axispixeltests
