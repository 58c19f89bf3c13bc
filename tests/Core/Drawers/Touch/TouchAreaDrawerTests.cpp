// The touch-area drawer on the recording back end: the quads and anchors of
// the areas, the picture's fitting and content rectangle, the passes it
// draws, and what an update that has nothing to draw leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonHierarchySeries.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTouchAreaDrawer.h"
#include "NBitmap.h"
#include "NGLEffect.h"
#include "NGLMetalShaderCreator.h"
#include "NGLModel.h"
#include "NGLShaderRepo.h"
#include "NGLTexture.h"
#include "NWTextureBrush.h"

namespace touchareadrawertests {

NSmartPtr<NBitmap> picture(int32_t width, int32_t height)
{
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4, 200);
    return NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{width, height}, int64_t(width) * 4, false,
                                    bytes.data(), true);
}

NRect rect(double x, double y, double w, double h) { return NRect{NPoint{x, y}, NSize{w, h}}; }

struct Areas {
    // The picture and the areas are drawn with the engine's own effects.
    Areas()
    {
        if (!h.manager->shaderRepo()->effectForKey(GrafonTouchAreaDrawer::kTextureEffectKey))
            NGLMetalShaderCreator().createShaders(h.manager->shaderRepo());
    }

    drawertest::DrawerHarness h;
    NSmartPtr<GrafonTouchAreaDrawer> drawer;

    NSmartPtr<GrafonTouchAreaSeriesSettings> settings()
    {
        return h.chart->seriesSettings<GrafonTouchAreaSeriesSettings>();
    }
    void setPicture(int32_t width, int32_t height)
    {
        settings()->setBackground(NWTextureBrush::textureBrush(picture(width, height)));
    }
    NSmartPtr<GrafonTouchAreaSeries> add(std::initializer_list<NRect> areas)
    {
        NSmartPtr<GrafonTouchAreaSeries> series = GrafonTouchAreaSeries::touchAreaSeries();
        h.chart->addSeries(series);
        for (const NRect& area : areas)
            series->addPoint(GrafonTouchArea::touchArea(area));
        drawer = h.drawerFor<GrafonTouchAreaDrawer>(series);
        return series;
    }
    void run()
    {
        h.update();
        h.frame();
    }
    // Vertex k of the areas model: x, y, z, then the colour.
    const float* vertex(uint32_t k) const
    {
        return drawer->areasModelNonatomic()->vertices() + k * GrafonTouchAreaDrawer::kAreaStride;
    }
};

TEST(TouchAreaDrawer, AreasBecomeQuadsOfThePictureSquareAnchoredAtTheirCentres)
{
    struct Case {
        NRect area;
        float xs[4];
        float ys[4];
        float centreX, centreY;
    };
    const Case cases[] = {
        {rect(0, 0, 1, 1), {0, 1, 1, 0}, {0, 0, 1, 1}, 0.5f, 0.5f},
        {rect(0.25, 0.5, 0.5, 0.25), {0.25f, 0.75f, 0.75f, 0.25f}, {0.25f, 0.25f, 0.5f, 0.5f}, 0.5f, 0.375f},
    };
    Areas a;
    a.setPicture(4, 4);
    NSmartPtr<GrafonTouchAreaSeries> series = a.add({cases[0].area, cases[1].area});
    a.run();
    NGLModel* model = a.drawer->areasModelNonatomic();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->vertexCount(), 8u);
    ASSERT_EQ(model->indexCount(), 12u);
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(a.vertex(4 * i + k)[0], c.xs[k], 1e-6) << k;
            EXPECT_NEAR(a.vertex(4 * i + k)[1], c.ys[k], 1e-6) << k;
        }
        const uint32_t u = 4 * i;
        const uint32_t quad[6] = {u, u + 1, u + 2, u + 2, u + 3, u};
        for (uint32_t k = 0; k < 6; ++k)
            EXPECT_EQ(model->indices()[6 * i + k], quad[k]);
        GrafonPointHighlighter* highlighter = drawertest::pointOf(series, i)->highlighter();
        ASSERT_TRUE(highlighter);
        drawertest::expectVector(highlighter->newTooltipAnchor, c.centreX, c.centreY, 0, "tooltip");
        drawertest::expectVector(highlighter->oldLabelAnchor, c.centreX, c.centreY, 0, "label");
    }
    // With selection on, each area carries its own picking colour.
    EXPECT_GT(a.vertex(0)[6], 0.0f);
    EXPECT_NE(a.vertex(0)[3] + a.vertex(0)[4] + a.vertex(0)[5], a.vertex(4)[3] + a.vertex(4)[4] + a.vertex(4)[5]);
}

TEST(TouchAreaDrawer, ContentRectangleKeepsThePictureProportions)
{
    Areas a;
    a.add({rect(0, 0, 1, 1)});
    NRect content = rect(0, 0, 1, 1);
    a.drawer->correctContentRect(content, rect(0, 0, 400, 400));
    EXPECT_EQ(content.size.width, 1.0); // no picture: unchanged

    a.setPicture(200, 100);
    a.drawer->correctContentRect(content, rect(0, 0, 400, 400));
    EXPECT_DOUBLE_EQ(content.origin.x, -0.5);
    EXPECT_DOUBLE_EQ(content.origin.y, 0);
    EXPECT_DOUBLE_EQ(content.size.width, 2);
    EXPECT_DOUBLE_EQ(content.size.height, 1);
    EXPECT_FLOAT_EQ(a.h.chart->minZoom(), 0.5f);
}

TEST(TouchAreaDrawer, PassesDrawAreasOnlyWhenPickingAndThePictureOtherwise)
{
    Areas a;
    a.setPicture(200, 100);
    a.add({rect(0, 0, 0.5, 0.5), rect(0.5, 0.5, 0.5, 0.5)});
    a.run();
    std::vector<drawertest::Draw> picking = a.h.draw(a.drawer, nullptr, rect(0, 0, 200, 100), true);
    ASSERT_EQ(picking.size(), 1u);
    EXPECT_EQ(picking[0].effectKey, GrafonTouchAreaDrawer::kVertexColorEffectKey);
    EXPECT_EQ(picking[0].count, 12u);

    std::vector<drawertest::Draw> normal = a.h.draw(a.drawer);
    ASSERT_EQ(normal.size(), 1u);
    EXPECT_EQ(normal[0].effectKey, GrafonTouchAreaDrawer::kTextureEffectKey);

    // The debug mode adds the areas with the filling effect; switching it
    // off takes them away again.
    a.settings()->areasDebugMode = true;
    a.run();
    normal = a.h.draw(a.drawer);
    ASSERT_EQ(normal.size(), 2u);
    EXPECT_EQ(normal[1].effectKey, GrafonTouchAreaDrawer::kFillEffectKey);
    EXPECT_EQ(normal[1].count, 12u);
    a.settings()->areasDebugMode = false;
    a.run();
    EXPECT_EQ(a.drawer->debugEffectNonatomic(), nullptr);
    EXPECT_EQ(a.h.draw(a.drawer).size(), 1u);
}

TEST(TouchAreaDrawer, PictureIsFittedToCoverTheViewport)
{
    Areas a;
    a.setPicture(200, 100);
    a.add({rect(0, 0, 1, 1)});
    a.run();
    // A 100 x 100 viewport: e = max(0.5, 1) = 1, so sx = 2 and sy = 1; the
    // square overflows by half on each side.
    a.h.draw(a.drawer, nullptr, rect(0, 0, 100, 100));
    NVector corner(0, 0, 0, 1), far(1, 1, 0, 1);
    a.drawer->fitTransformNonatomic().transform(corner);
    a.drawer->fitTransformNonatomic().transform(far);
    EXPECT_NEAR(corner.x, -0.5f, 1e-6);
    EXPECT_NEAR(corner.y, 0.0f, 1e-6);
    EXPECT_NEAR(far.x, 1.5f, 1e-6);
    EXPECT_NEAR(far.y, 1.0f, 1e-6);
}

// An update with nothing to draw leaves no area of an earlier one to pick.
TEST(TouchAreaDrawer, UpdatesWithoutAreasOrPictureDropTheAreas)
{
    enum Change {
        NoPoints,
        Hidden,
        NoPicture
    };
    for (Change change : {NoPoints, Hidden, NoPicture}) {
        SCOPED_TRACE(int(change));
        Areas a;
        a.setPicture(10, 10);
        a.settings()->areasDebugMode = true;
        NSmartPtr<GrafonTouchAreaSeries> series = a.add({rect(0, 0, 1, 1)});
        a.run();
        ASSERT_TRUE(a.drawer->areasModelNonatomic());
        if (change == NoPoints)
            series->setPoints(nullptr);
        else if (change == Hidden)
            series->setVisible(false);
        else
            a.settings()->setBackground(nullptr);
        a.run();
        EXPECT_EQ(a.drawer->areasModelNonatomic(), nullptr);
        EXPECT_EQ(a.h.draw(a.drawer, nullptr, rect(0, 0, 200, 100), true).size(), 0u);
        if (change == NoPicture) {
            EXPECT_EQ(a.drawer->debugEffectNonatomic(), nullptr);
        }
    }
}

// With the chart's point selection on, an area whose series takes no part
// in it names no point: colour 0, whatever came before it.
TEST(TouchAreaDrawer, AreasOfSeriesWithoutSelectionHaveColourZero)
{
    Areas a;
    a.setPicture(10, 10);
    a.add({rect(0, 0, 0.5, 0.5)});
    NSmartPtr<GrafonTouchAreaSeries> off = a.add({rect(0.5, 0.5, 0.5, 0.5)});
    off->pointSelectionEnabled = false;
    a.run();
    ASSERT_TRUE(a.drawer->areasModelNonatomic());
    EXPECT_GT(a.vertex(0)[6], 0.0f);
    for (uint32_t k = 4; k < 8; ++k)
        for (int c = 3; c < 7; ++c)
            EXPECT_EQ(a.vertex(k)[c], 0.0f) << k << " " << c;
}

N_DECLARE_CLASSNAME(CountedTouchAreaDrawer);

// Tells when it goes.
class CountedTouchAreaDrawer
    : public NInherits<CountedTouchAreaDrawer, GrafonTouchAreaDrawer, CountedTouchAreaDrawer_className> {
public:
    ~CountedTouchAreaDrawer() override { *destroyed = true; }
    bool* destroyed = nullptr;
};

N_DEFINE_CLASSNAME(CountedTouchAreaDrawer);

// The picture's texture and the areas model outlive the drawer until the
// commit after it goes, as the render-side objects of every drawer do: a
// frame being drawn may still use them.
TEST(TouchAreaDrawer, TextureAndModelGoAtTheCommitAfterTheDrawer)
{
    drawertest::DrawerHarness h;
    NSmartPtr<NGLTexture> texture;
    NSmartPtr<NGLModel> model = NGLModel::model(NGLModelSettings{});
    int32_t textureHeld = 0, modelHeld = 0;
    bool destroyed = false;
    {
        NSmartPtr<CountedTouchAreaDrawer> drawer = NNew<CountedTouchAreaDrawer>();
        drawer->destroyed = &destroyed;
        drawer->setDefaultsFromRenderManager(h.manager);
        h.manager->addToTransaction(drawer, picture(4, 4), GrafonTouchAreaDrawerBackgroundPropKey);
        h.manager->addToTransaction(drawer, model, GrafonTouchAreaDrawerAreasPropKey);
        h.frame();
        texture = drawer->backgroundTextureNonatomic();
        ASSERT_TRUE(texture);
        ASSERT_EQ(drawer->areasModelNonatomic(), model.get());
        textureHeld = texture->retainCount();
        modelHeld = model->retainCount();
    }
    ASSERT_TRUE(destroyed);
    EXPECT_EQ(texture->retainCount(), textureHeld);
    EXPECT_EQ(model->retainCount(), modelHeld);
    h.frame();
    EXPECT_EQ(texture->retainCount(), textureHeld - 1);
    EXPECT_EQ(model->retainCount(), modelHeld - 1);
}

} // namespace touchareadrawertests
