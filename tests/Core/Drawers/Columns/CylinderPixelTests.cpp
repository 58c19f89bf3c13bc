// The 3D column bodies drawn on the Metal back end (lavapipe), the pixels
// read back: faces turned outwards under back-face culling, the lite bodies
// in their own colour at every shading model, the full bodies in their
// own colour at shading model 0, and the picking pass mapping
// a body's pixel back to its point.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonBarCylinderDrawer.h"
#include "GrafonColumnCylinderDrawer.h"
#include "GrafonColumnCylinderDrawerLite.h"
#include "GrafonPoint.h"
#include "GrafonValueAxis.h"
#include "Linux/NMainThreadDispatcher.h"
#include "MetalBackEndSupport.h"
#include "NColor.h"
#include "NGLEffect.h"
#include "NGLRenderInfo.h"
#include "NGLShaderRepo.h"
#include "NMutableDictionary.h"
#include "NWBrush.h"

namespace cylinderpixeltests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

// Flat colours by the outward direction of a face.
struct FaceColor {
    glm::vec3 direction;
    Rgba rgba;
};
const FaceColor kFaces[] = {
    {{1, 0, 0}, {255, 0, 0, 255}},    {{-1, 0, 0}, {0, 255, 0, 255}},  {{0, 1, 0}, {0, 0, 255, 255}},
    {{0, -1, 0}, {255, 255, 0, 255}}, {{0, 0, 1}, {255, 0, 255, 255}}, {{0, 0, -1}, {0, 255, 255, 255}},
};

class CylinderPixels : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        useRenderManager();
    }

    void TearDown() override
    {
        chart = nullptr;
        MetalBackEndTest::TearDown();
    }

    // A 3D chart whose axes map values to themselves (0 to 100), one cell
    // per unit.
    void makeChart()
    {
        chart = Grafon::grafon(renderManager());
        for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind) {
            GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
            axis->m_min = 0;
            axis->m_max = 100;
            axis->m_length = 100;
            axis->m_hasOffset = false;
            axis->m_step = 10;
            axis->m_tickCount = 11;
            axis->m_controlCellCount = 101;
            axis->m_cellMin = 0;
            axis->m_cellStep = 1;
            axis->m_cellCount = 100;
        }
        chart->setDrawIn3D(true);
    }

    NSmartPtr<GrafonSolidSeries> addSeries(std::initializer_list<std::array<double, 3>> points, const NColor* color)
    {
        NSmartPtr<GrafonSolidSeries> series = NNew<GrafonSolidSeries>();
        series->setBrush(NWSolidColorBrush::solidColorBrush(const_cast<NColor*>(color)));
        chart->addSeries(series);
        for (const auto& p : points)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(p[0], p[1], p[2])));
        return series;
    }

    // The drawers' part of the chart's update, which leaves the axes as
    // makeChart set them (the whole update would fit them to the data):
    // the visible series counted per class, then the chart's updateSeries
    // (a reset value cache, every drawer's updateData); and the commit of
    // what it posted.
    void update()
    {
        drawertest::countVisibleSeries(chart);
        chart->updateSeries();
        NMainThreadDispatcher::shared().runUntilIdle();
        renderManager()->commitTransaction();
    }

    // The drawer seen from the front (+Z) over x 0 to 8 and y 0 to 6, with
    // depth test and back-face culling, in the picking pass when asked.
    void drawFront(GrafonDrawer* drawer, bool picking)
    {
        beginFrame(0, 0, 0, 1);
        manager()->setBlend(NGLBlendingModeOff);
        manager()->setDepthTest(true);
        manager()->setDepthMask(true);
        manager()->setCullFace(true);
        manager()->setFrontFaceCCW(true);
        const NRect viewport{{0, 0}, {double(kWidth), double(kHeight)}};
        // Depths 0 to 1 of the bodies land inside the target's depth range.
        NTransform projection = NTransform::makeOrtho(0, 8, 0, 6, -10, 1);
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform(), projection, NTransform(), viewport, viewport, 0, false, picking, 1, NPoint{0, 0});
        drawer->prepare(prepare);
        NSmartPtr<NGLRenderInfo> render = NGLRenderInfo::renderInfo(picking, viewport, viewport, 1, NTransform());
        drawer->render(render);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
        manager()->waitIdle();
    }

    // The pixel of chart coordinates (x, y) in the front view.
    Rgba pixelOf(double x, double y) { return pixelAt(int32_t(x / 8 * kWidth), int32_t(y / 6 * kHeight)); }

    NSmartPtr<Grafon> chart;

    NSmartPtr<NGLEffect> linkedEffect(int32_t key)
    {
        NSmartPtr<NGLEffect> effect = renderManager()->shaderRepo()->effectForKey(key);
        EXPECT_TRUE(effect) << key;
        if (effect) {
            EXPECT_TRUE(effect->link(manager())) << key;
        }
        return effect;
    }
};

// An orthographic view of the cube [-2, 2]^3 from far along `direction`.
std::array<float, 16> viewFrom(const glm::vec3& direction)
{
    glm::vec3 up = std::abs(direction.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 view = glm::lookAt(direction * 5.0f, glm::vec3(0), up);
    glm::mat4 projection = glm::ortho(-2.0f, 2.0f, -2.0f, 2.0f, -8.0f, 7.0f);
    glm::mat4 mvp = projection * view;
    std::array<float, 16> out;
    std::copy_n(glm::value_ptr(mvp), 16, out.begin());
    return out;
}

// A box of resolution 4 (the cube [-1, 1]^3), its picking colour replaced
// by the colour of the direction each vertex's face is turned to, drawn
// with culling and without a depth test: from each of the six directions
// the face turned towards the eye covers the centre, for columns and for
// bars (x and y exchanged with their winding).
TEST_F(CylinderPixels, EveryFaceOfABoxIsTheOneSeenFromItsSide)
{
    NTRawArray<float> cosines, sines;
    GrafonCylinderGeometry::buildTables(4, cosines, sines);
    NSmartPtr<NGLEffect> effect = linkedEffect(46);
    ASSERT_TRUE(effect);
    for (bool swap : {false, true}) {
        GrafonCylinderBodyWriter writer(cosines, sines, false, swap);
        GrafonVector current[5] = {{0, 1, 0, -1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}};
        const float noSelection[3] = {0, 0, 0};
        uint64_t vertexCount = 0, indexCount = 0;
        std::vector<float> vertices(26 * 30);
        std::vector<uint32_t> indices(48);
        writer.writeBody(current, current, 1, 1, noSelection, -1, 0, vertices.data(), indices.data(), vertexCount,
                         indexCount);
        for (uint64_t v = 0; v < vertexCount; ++v) {
            float* vertex = &vertices[v * 30];
            glm::vec3 normal = glm::normalize(glm::vec3(vertex[4], vertex[5], vertex[6]));
            for (const FaceColor& face : kFaces)
                if (glm::dot(normal, face.direction) > 0.99f)
                    for (int k = 0; k < 3; ++k)
                        vertex[21 + k] = face.rgba[k] / 255.0f;
        }
        NGLModelSettings settings = GrafonCylinderGeometry::modelSettings();
        NSmartPtr<NGLMetalVertexBuffer> box = vertexBuffer(settings, vertices, indices);
        for (const FaceColor& face : kFaces) {
            beginFrame(0, 0, 0, 1);
            manager()->setBlend(NGLBlendingModeOff);
            manager()->setDepthTest(false);
            manager()->setCullFace(true);
            manager()->setFrontFaceCCW(true);
            effect->activate();
            std::array<float, 16> mvp = viewFrom(face.direction);
            EXPECT_TRUE(effect->setMVP(mvp.data()));
            box->bind();
            box->connectToEffect(effect, 0);
            box->draw(NGLPolygonTypeTriangles, uint32_t(indexCount));
            effect->deactivate();
            manager()->retainTillFrameRenderingComplete(box);
            ASSERT_EQ(manager()->endRendering(false), NResultOK);
            Rgba centre = pixelAt(kWidth / 2, kHeight / 2);
            EXPECT_EQ(centre, face.rgba) << "swap " << swap << " seen from " << face.direction.x << ", "
                                         << face.direction.y << ", " << face.direction.z;
            // Outside the box's square (half the target) the background shows.
            EXPECT_EQ(pixelAt(2, 2), (Rgba{0, 0, 0, 255})) << swap;
        }
    }
}

// Streaming bodies of the lite drawer show their colour at every shading
// model: the lite layout's own effect lights them (no attribute or
// uniform it reads is missing), and the background shows between them.
TEST_F(CylinderPixels, LiteBodiesShowTheirColourAtEveryShadingModel)
{
    for (int32_t shading : {0, 1}) {
        makeChart();
        chart->setStreamingMode(true);
        chart->setShadingModel(shading);
        NSmartPtr<NColor> red = NColor::colorWithRGBA(255, 0, 0, 255);
        NSmartPtr<NColor> green = NColor::colorWithRGBA(0, 255, 0, 255);
        auto first = addSeries({{2, 4, 0.5}}, red);
        auto second = addSeries({{5, 3, 0.5}}, green);
        auto drawer = chart->getDrawerOfType<GrafonColumnCylinderDrawerLite>(false, false, false, 0);
        drawer->addSeries(first);
        drawer->addSeries(second);
        chart->cartesianSystem()->setValueAxesType(1);
        update();
        ASSERT_TRUE(drawer->liteRenderingNonatomic());
        drawFront(drawer, false);
        Rgba redBody = pixelOf(2, 2);
        Rgba greenBody = pixelOf(5, 1.5);
        EXPECT_GT(redBody[0], 40) << shading;
        EXPECT_LT(redBody[1] + redBody[2], 10) << shading;
        EXPECT_GT(greenBody[1], 40) << shading;
        EXPECT_LT(greenBody[0] + greenBody[2], 10) << shading;
        EXPECT_EQ(pixelOf(3.5, 2), (Rgba{0, 0, 0, 255})) << shading;
        EXPECT_EQ(pixelOf(2, 5), (Rgba{0, 0, 0, 255})) << shading;
        chart = nullptr;
    }
}

// The full bodies at shading model 0 show their own colour, with and
// without a border on a visible series, and the background shows between
// and above them.
TEST_F(CylinderPixels, FullBodiesShowTheirColourAtShadingModelZero)
{
    for (float border : {0.0f, 2.0f}) {
        makeChart();
        chart->setShadingModel(0);
        NSmartPtr<NColor> red = NColor::colorWithRGBA(255, 0, 0, 255);
        NSmartPtr<NColor> green = NColor::colorWithRGBA(0, 255, 0, 255);
        auto first = addSeries({{2, 4, 0.5}}, red);
        auto second = addSeries({{5, 3, 0.5}}, green);
        first->setBorderThickness(border);
        auto drawer = chart->getDrawerOfType<GrafonColumnCylinderDrawer>(false, false, false, 0);
        drawer->addSeries(first);
        drawer->addSeries(second);
        chart->cartesianSystem()->setValueAxesType(1);
        update();
        ASSERT_FALSE(drawer->liteRenderingNonatomic());
        drawFront(drawer, false);
        Rgba redBody = pixelOf(2, 2);
        Rgba greenBody = pixelOf(5, 1.5);
        EXPECT_GT(redBody[0], 40) << border;
        EXPECT_LT(redBody[1] + redBody[2], 10) << border;
        EXPECT_GT(greenBody[1], 40) << border;
        EXPECT_LT(greenBody[0] + greenBody[2], 10) << border;
        EXPECT_EQ(pixelOf(3.5, 2), (Rgba{0, 0, 0, 255})) << border;
        EXPECT_EQ(pixelOf(2, 5), (Rgba{0, 0, 0, 255})) << border;
        chart = nullptr;
    }
}

// Bars in 3D: the column bodies turned to lie along X, each from the zero
// of the X axis to its value at the height of its category, in its own hue
// (lit), with the background beyond their ends and between them.
TEST_F(CylinderPixels, BarBodiesLieAlongXFromZeroToTheirValues)
{
    for (int32_t shading : {0, 1}) {
        makeChart();
        chart->setShadingModel(shading);
        NSmartPtr<NColor> red = NColor::colorWithRGBA(255, 0, 0, 255);
        NSmartPtr<NColor> green = NColor::colorWithRGBA(0, 255, 0, 255);
        // Values (x) 6 and 3, categories (y) 2 and 4.
        auto first = addSeries({{6, 2, 0.5}}, red);
        auto second = addSeries({{3, 4, 0.5}}, green);
        auto drawer = chart->getDrawerOfType<GrafonBarCylinderDrawer>(false, false, false, 0);
        drawer->addSeries(first);
        drawer->addSeries(second);
        chart->cartesianSystem()->setValueAxesType(1);
        update();
        drawFront(drawer, false);
        for (double x : {0.5, 3.0, 5.5}) {
            Rgba body = pixelOf(x, 2);
            EXPECT_GT(body[0], 40) << shading << " at " << x;
            EXPECT_LT(body[1] + body[2], 10) << shading << " at " << x;
        }
        for (double x : {0.5, 1.5, 2.5}) {
            Rgba body = pixelOf(x, 4);
            EXPECT_GT(body[1], 40) << shading << " at " << x;
            EXPECT_LT(body[0] + body[2], 10) << shading << " at " << x;
        }
        EXPECT_EQ(pixelOf(6.5, 2), (Rgba{0, 0, 0, 255})) << shading;
        EXPECT_EQ(pixelOf(3.5, 4), (Rgba{0, 0, 0, 255})) << shading;
        EXPECT_EQ(pixelOf(3, 3), (Rgba{0, 0, 0, 255})) << shading;
        EXPECT_EQ(pixelOf(3, 5), (Rgba{0, 0, 0, 255})) << shading;
        chart = nullptr;
    }
}

// The picking pass draws each body in its point's picking colour: the
// pixel under a body names that body's point, the background none.
TEST_F(CylinderPixels, APixelOfABodyInThePickingPassNamesItsPoint)
{
    makeChart();
    chart->cartesianSystem()->setValueAxesType(1);
    NSmartPtr<NColor> red = NColor::colorWithRGBA(255, 0, 0, 255);
    auto series = addSeries({{2, 4, 0.5}, {4, 2, 0.5}, {6, 5, 0.5}}, red);
    auto drawer = chart->getDrawerOfType<GrafonColumnCylinderDrawer>(false, false, false, 0);
    drawer->addSeries(series);
    update();
    drawFront(drawer, true);
    for (uint64_t p = 0; p < 3; ++p) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(p));
        GrafonPointState* state = point->state(0);
        Rgba pixel = pixelOf(state->x(), state->y() / 2);
        // Red the low byte of the key, green the middle, blue the high.
        uint32_t key = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16;
        EXPECT_NE(key, 0u) << p;
        EXPECT_EQ(drawer->findPointForLookupColorKey(key), point) << p;
    }
    Rgba background = pixelOf(3, 5);
    uint32_t none = uint32_t(background[0]) | uint32_t(background[1]) << 8 | uint32_t(background[2]) << 16;
    EXPECT_EQ(drawer->findPointForLookupColorKey(none), nullptr);
}

} // namespace cylinderpixeltests
