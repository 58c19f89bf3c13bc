// Callout lines drawn on the Metal path (the processor's Vulkan renderer)
// through the engine's wide-line effects, read back pixel by pixel, and
// the effect that follows the line type.
#include <algorithm>
#include <map>

#include "GrafonCallout.h"
#include "GrafonUserInfo.h"
#include "MetalBackEndSupport.h"
#include "NMainThreadDispatcher.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

namespace calloutpixeltests {

using metalgl::kHeight;
using metalgl::kWidth;

class CalloutPixels : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        useRenderManager();
        chart = NNew<nwtest::RecordingChartSettings>();
        chart->renderManager = renderManager();
        chart->frame = NRect{NPoint{0, 0}, NSize{kWidth, kHeight}};
    }

    void TearDown() override
    {
        chart = nullptr;
        NMainThreadDispatcher::shared().runUntilIdle();
        MetalBackEndTest::TearDown();
    }

    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        renderManager()->commitTransaction();
    }

    // A callout without the bubble's sprite model, so that only its line draws.
    NSmartPtr<GrafonCallout> lineOnlyCallout(float distance)
    {
        NSmartPtr<GrafonCallout> callout = renderManager()->createGLObject<GrafonCallout>();
        callout->setChartSettingsDelegate(chart.get());
        callout->setText(testsupport::str("ab").get());
        callout->setDistance(distance);
        callout->setAlwaysInsidePlotArea(false);
        callout->setLineColor(NColor::colorWithRGBAFloat(1, 1, 1, 1));
        commit();
        return callout;
    }

    NTransform pixels() const
    {
        std::array<float, 16> matrix = metalgl::pixelProjection(kWidth, kHeight);
        return NTransform::makeWithMatrix(matrix.data());
    }

    // Prepares and draws the callout on black; the lit pixels by row
    // (origin bottom left): row -> (leftmost, rightmost).
    std::map<int, std::pair<int, int>> drawLine(GrafonCallout* callout)
    {
        NRect viewport{NPoint{0, 0}, NSize{kWidth, kHeight}};
        NSmartPtr<NGLPrepareInfo> prepare =
            NGLPrepareInfo::prepareInfo(NTransform::makeIdentity(), pixels(), NTransform::makeIdentity(), viewport,
                                        viewport, 0, false, false, 1, NPoint{0, 0});
        prepare->userInfo = GrafonUserInfo::userInfo(true, 1);
        callout->prepare(prepare);
        beginFrame(0, 0, 0, 1);
        manager()->setBlend(NGLBlendingModeOff);
        manager()->setDepthTest(false);
        callout->render(NGLRenderInfo::renderInfo(false, viewport, viewport, 1, NTransform::makeIdentity()));
        EXPECT_EQ(manager()->endRendering(false), NResultOK);
        std::vector<uint8_t> read(4 * kWidth * kHeight);
        EXPECT_EQ(manager()->readPixels(0, 0, kWidth, kHeight, read.data(), NGLTextureFormatRGBA8888), NResultOK);
        manager()->waitIdle();
        std::map<int, std::pair<int, int>> rows;
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
                // The back end reads the top row first.
                if (read[4 * (row * kWidth + x)] != 0) {
                    int y = kHeight - 1 - row;
                    auto [at, added] = rows.try_emplace(y, x, x);
                    at->second.first = std::min(at->second.first, x);
                    at->second.second = std::max(at->second.second, x);
                }
        return rows;
    }

    nwtest::FixedTextMetrics metrics;
    NSmartPtr<nwtest::RecordingChartSettings> chart;
};

// Distance 30 along the diagonal from the anchor (10, 8): the line ends at
// (10 + 21.2, 8 + 21.2) and the bubble's lower left corner is (31, 29).
// Every pixel row from the anchor's up to the bubble's edge holds the
// line, and no line pixel lies in the bubble.
TEST_F(CalloutPixels, StraightLineIsContinuousFromAnchorToTheBubbleEdge)
{
    NSmartPtr<GrafonCallout> callout = lineOnlyCallout(30);
    callout->projectToPoint(callout->origin(), NVector(10, 8, 0, 1));
    ASSERT_EQ(callout->frameNonatomic().origin.x, 31);
    ASSERT_EQ(callout->frameNonatomic().origin.y, 29);
    ASSERT_TRUE(callout->lineModelNonatomic());
    std::map<int, std::pair<int, int>> rows = drawLine(callout);
    ASSERT_FALSE(rows.empty());
    // The bubble's edge is the pixel corner (31, 29): the rows 8 to 28
    // between it and the anchor's row all hold the line.
    for (int y = 8; y <= 28; ++y) {
        auto row = rows.find(y);
        ASSERT_NE(row, rows.end()) << "row " << y;
        // On the diagonal through (10.5, 8.5), within its width.
        EXPECT_LE(row->second.first, y + 2) << "row " << y;
        EXPECT_GE(row->second.second, y + 2) << "row " << y;
    }
    // Nothing before the anchor but its edge, nothing in the bubble.
    EXPECT_GE(rows.begin()->first, 7);
    EXPECT_LT(rows.rbegin()->first, 29);
    for (const auto& [y, span] : rows) {
        EXPECT_GE(span.first, 9) << "row " << y;
        EXPECT_LT(span.second, 31) << "row " << y;
    }
    callout = nullptr;
}

// Effect 6 draws a straight line, 7 a broken one: a change of the line
// type swaps them at the next rebuild.
TEST_F(CalloutPixels, LineTypeChangeSwapsTheLineEffect)
{
    NSmartPtr<GrafonCallout> callout = lineOnlyCallout(30);
    const struct {
        GrafonCalloutLineType type;
        int32_t key;
    } steps[] = {
        {GrafonCalloutLineTypeStraight, 6}, {GrafonCalloutLineTypeBroken, 7}, {GrafonCalloutLineTypeStraight, 6}};
    for (const auto& step : steps) {
        callout->setLineType(step.type);
        commit();
        callout->projectToPoint(callout->origin(), NVector(10, 8, 0, 1));
        ASSERT_TRUE(callout->lineEffectNonatomic());
        EXPECT_EQ(callout->lineEffectNonatomic()->effectKey(), step.key);
        EXPECT_EQ(callout->lineEffectKey(), step.key);
        // Drawn: the line reaches the bubble's corner row.
        std::map<int, std::pair<int, int>> rows = drawLine(callout);
        EXPECT_TRUE(rows.count(8) && rows.count(28)) << "type " << step.type;
    }
    callout = nullptr;
}

} // namespace calloutpixeltests
