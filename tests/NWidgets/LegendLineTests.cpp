// The border line of a docked legend on the recording back end: made at
// the first docked drawing with a border, carrying the border's width,
// colour and edge; its unit line and where it lands on the legend's edge
// towards the chart, for each edge; drawn as one triangle draw with the
// line effect.
#include <gtest/gtest.h>

#include <string>

#include "NBitmapCanvas.h"
#include "NGLEffect.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderInfo.h"
#include "NGLShaderRepo.h"
#include "NMutableArray.h"
#include "NWPixels.h"
#include "NWScrollLegend.h"
#include "NWScrollLegendLine.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

using testsupport::str;

namespace legendlinetests {

// Where the transform puts a point of the plane (column-major matrix).
NPoint placedPoint(const NTransform& t, double x, double y)
{
    return NPoint{t.m[0] * x + t.m[4] * y + t.m[12], t.m[1] * x + t.m[5] * y + t.m[13]};
}

std::string pointText(NPoint p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

class LegendLine : public ::testing::Test {
protected:
    LegendLine()
    {
        settings->renderManager = engine.manager;
        engine.manager->shaderRepo()->registerEffect(
            NGLEffect::effectWithCode(
                NGLEffectTypedSourceCode::typedSourceCode(NSTR("void main() {}"), NSTR("void main() {}"))),
            6);
    }

    // A docked legend with a border, drawn once in its frame.
    NSmartPtr<NWScrollLegend> drawn(int32_t edge, const NRect& frame, float thickness)
    {
        NSmartPtr<NWScrollLegend> legend = engine.manager->createDefaultGLObject<NWScrollLegend>();
        legend->setChartSettingsDelegate(settings.get());
        legend->setBlockAlignment(NWLegendBlockAlignment(edge));
        legend->setContentScale(2);
        legend->setBorderThickness(thickness);
        legend->setBorderColor(NColor::colorWithRGBAFloat(1, 0, 0, 0.5f));
        NSmartPtr<NMutableArray> strings = NMutableArray::mutableArray();
        strings->addObject(str("entry").get());
        legend->setStrings(strings.get());
        engine.frame();
        legend->sizeOfLegendInRect(frame, 2, 1);
        legend->setFrame(frame);
        engine.frame();
        NSmartPtr<NBitmap> picture =
            nwtest::drawingBitmap(int64_t(frame.size.width * 2), int64_t(frame.size.height * 2));
        legend->drawRect(NRect{{0, 0}, {frame.size.width * 2, frame.size.height * 2}},
                         NBitmapCanvas::canvasWithBitmap(picture.get()).get());
        engine.frame();
        return legend;
    }

    nwtest::FixedTextMetrics metrics;
    nwtest::WidgetEngine engine{nwtest::WidgetEngine::WithRecordingContext{800, 600}};
    NSmartPtr<nwtest::RecordingChartSettings> settings = NNew<nwtest::RecordingChartSettings>();
};

} // namespace legendlinetests

using namespace legendlinetests;

TEST_F(LegendLine, TheLineLiesOnTheEdgeTowardsTheChart)
{
    struct Case {
        int32_t edge;
        NRect frame;
        NPoint from, to;
    };
    const Case cases[] = {
        {9, {{0, 100}, {200, 300}}, {200, 100}, {200, 400}},    // right side of a legend at the left
        {10, {{600, 100}, {200, 300}}, {600, 100}, {600, 400}}, // left side of one at the right
        {11, {{0, 0}, {800, 100}}, {0, 100}, {800, 100}},       // top of one at the bottom
        {12, {{0, 500}, {800, 100}}, {0, 500}, {800, 500}},     // bottom of one at the top
    };
    NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
        NTransform::makeIdentity(), NTransform::makeIdentity(), NTransform::makeIdentity(), NRect{{0, 0}, {800, 600}},
        NRect{{0, 0}, {800, 600}}, 0, false, false, 1, NPoint{0, 0});
    for (const Case& c : cases) {
        NSmartPtr<NWScrollLegend> legend = drawn(c.edge, c.frame, 2);
        NWScrollLegendLine* line = legend->legendLine();
        ASSERT_NE(line, nullptr) << c.edge;
        EXPECT_EQ(line->parentNonatomic(), legend.get()) << "a sub-object of the legend";
        EXPECT_FLOAT_EQ(line->lineWidth(), 2);
        EXPECT_EQ(line->blockAlignment(), c.edge);
        EXPECT_EQ(line->effectKey(), 6);
        line->prepare(prepare);
        NGLModel* model = line->modelNonatomic();
        ASSERT_NE(model, nullptr) << c.edge;
        ASSERT_EQ(model->vertexCount(), 5u) << "one segment, five whole vertices";
        const float* v = model->vertices();
        const bool upright = c.edge <= 10;
        EXPECT_TRUE(v[0] == 0 && v[1] == 0 && v[8] == (upright ? 0 : 1) && v[9] == (upright ? 1 : 0)) << c.edge;
        const float premultiplied[4] = {0.5f, 0, 0, 0.5f}; // red at half alpha, in 8-bit steps
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(v[4 + k], premultiplied[k], 1.0 / 255) << c.edge << " colour " << k;
        NTransform edge = line->edgeTransformNonatomic();
        EXPECT_EQ(pointText(placedPoint(edge, 0, 0)), pointText(c.from)) << c.edge;
        EXPECT_EQ(pointText(placedPoint(edge, v[8], v[9])), pointText(c.to)) << c.edge;

        NGLRecordingStateManager* recording = NGLRecording(engine.manager->stateManager());
        recording->clearCalls();
        line->render(NGLRenderInfo::renderInfo(false, NRect{{0, 0}, {800, 600}}, NRect{{0, 0}, {800, 600}}, 1,
                                               NTransform::makeIdentity()));
        EXPECT_EQ(recording->count("draw(4"), 0) << "drawn by its vertex buffer, not the state manager";
        int draws = 0;
        for (const std::string& call : recording->calls())
            draws += call.find(".draw(4,") != std::string::npos;
        EXPECT_EQ(draws, 1) << c.edge;
    }
}

TEST_F(LegendLine, NoBorderOrNoDockingDrawsNoLine)
{
    EXPECT_EQ(drawn(11, NRect{{0, 0}, {800, 100}}, 0)->legendLine(), nullptr) << "no thickness";
    EXPECT_EQ(drawn(7, NRect{{0, 0}, {300, 100}}, 2)->legendLine(), nullptr) << "not docked: the panel's border";

    // A line told of an alignment that is not docked has no model.
    NSmartPtr<NWScrollLegend> legend = drawn(11, NRect{{0, 0}, {800, 100}}, 2);
    NWScrollLegendLine* line = legend->legendLine();
    line->setBlockAlignment(NWLegendBlockAlignment(7));
    engine.frame();
    EXPECT_TRUE(line->modelDirtyNonatomic());
    line->createModel();
    EXPECT_EQ(line->modelNonatomic(), nullptr);
}
