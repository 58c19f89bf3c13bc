// Frames of the render manager on the Metal back end: a render tree with a
// sprite drawn by renderFrame into the drawable, and colour picking that
// reads the pixel under the click.
#include <gtest/gtest.h>

#include "Linux/NMainThreadDispatcher.h"
#include "MetalBackEndSupport.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLRenderInfo.h"
#include "NGLRenderTree.h"
#include "NGLShadedObject.h"
#include "NGLShaderRepo.h"
#include "NGLSprite.h"
#include "TestSupport.h"

namespace renderframetests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

N_DECLARE_CLASSNAME(FilledPickable);
N_DEFINE_CLASSNAME(FilledPickable);

// An object that draws its identifier's colour over a rectangle of pixels
// (origin bottom left) in the picking pass, with the filling effect, and
// records the colour keys of the events it gets.
class FilledPickable : public NInherits<FilledPickable, NGLShadedObject, FilledPickable_className> {
public:
    void render(NGLRenderInfo* info) override
    {
        if (!info->picking)
            return;
        NGLStateManager* manager = m_renderManager->stateManager();
        NSmartPtr<NGLEffect> filling = m_renderManager->shaderRepo()->effectForKey(4);
        if (!filling->link(manager))
            return;
        if (!quad) {
            float l = float(x), r = float(x + width), b = float(y), t = float(y + height);
            const float corners[12] = {l, b, 0, r, b, 0, l, t, 0, r, t, 0};
            settings.vertexComponents = 3;
            settings.vertexSize = 3;
            quad = NGLVertexBuffer::createBuffer(manager, &settings, corners, 12, nullptr, 4);
        }
        float rgba[4];
        NGLRenderManager::decodeLookupColor(id, rgba);
        std::array<float, 16> projection = metalgl::pixelProjection(kWidth, kHeight);
        filling->activate();
        filling->setMVP(projection.data());
        filling->setColor(rgba);
        quad->bind();
        quad->connectToEffect(filling, 0);
        quad->draw(NGLPolygonTypeTriangleStrip);
        filling->deactivate();
    }
    void handleHiLevelEvent(NGLHiLevelEvent* event) override { keys.push_back(event->colorKey()); }

    unsigned int id = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    NGLModelSettings settings;
    NSmartPtr<NGLVertexBuffer> quad;
    std::vector<uint32_t> keys;
};

class MetalFrames : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        useRenderManager();
        manager()->setViewPort(0, 0, kWidth, kHeight, false);
    }
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        renderManager()->commitTransaction();
    }
    NSmartPtr<NGLRenderTree> tree()
    {
        NSmartPtr<NGLRenderTree> made = renderManager()->createDefaultGLObject<NGLRenderTree>();
        made->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        made->setBackgroundColor(NColor::colorWithRGBAFloat(0, 0, 1, 1));
        renderManager()->addRenderer(made);
        commit();
        return made;
    }
};

TEST_F(MetalFrames, RenderFrameDrawsASpriteOfTheTreeWhereItsFrameSays)
{
    NSmartPtr<NGLRenderTree> root = tree();
    NSmartPtr<NGLSprite> sprite = renderManager()->createDefaultGLObject<NGLSprite>();
    sprite->setFrame(NRect{{8, 4}, {16, 8}});
    const uint8_t red[4] = {255, 0, 0, 255};
    sprite->setBitmap(NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{1, 1}, 4, false, red, true));
    root->addSubObject(sprite);
    commit();
    renderManager()->setNeedsRender(true);
    ASSERT_TRUE(renderManager()->renderFrame());
    manager()->waitIdle();
    EXPECT_EQ(pixelAt(10, 6), Rgba({255, 0, 0, 255})) << "inside the sprite, near the bottom";
    EXPECT_EQ(pixelAt(10, kHeight - 6), Rgba({0, 0, 255, 255})) << "mirrored: the background";
    EXPECT_EQ(pixelAt(30, 6), Rgba({0, 0, 255, 255}));
    EXPECT_EQ(layer()->presentedCount(), 1u);
}

// Two objects, one at the bottom and one at the top of the target: a click
// reaches the one drawn under it, not its mirror image.
TEST_F(MetalFrames, AColourPickingClickReachesTheObjectDrawnUnderIt)
{
    NSmartPtr<NGLRenderTree> root = tree();
    root->setUseColorPicking(true);
    auto pickable = [&](int32_t x, int32_t y) {
        NSmartPtr<FilledPickable> object = renderManager()->createDefaultGLObject<FilledPickable>();
        object->x = x, object->y = y, object->width = 20, object->height = 10;
        // Shaded objects take part in the picking pass through a selection effect.
        object->setSelectionEffectNonatomic(renderManager()->shaderRepo()->effectForKey(4));
        NTRawArray<unsigned int> ids;
        renderManager()->addObjectToLookupColorTable(object, 1, ids);
        object->id = ids.items()[0];
        root->addSubObject(object);
        return object;
    };
    NSmartPtr<FilledPickable> bottom = pickable(0, 0);
    NSmartPtr<FilledPickable> top = pickable(0, kHeight - 10);
    commit();
    // The picking image takes the size of the last drawable.
    renderManager()->setNeedsRender(true);
    ASSERT_TRUE(renderManager()->renderFrame());
    auto click = [&](double x, double y) {
        NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(NPoint{x, y}, 1, 1);
        tap->setUseColorPicking(true);
        renderManager()->dispatchHiLevelEvent(tap);
        commit();
    };
    std::vector<uint32_t> missed;
    renderManager()->unhandledColorPickingCallback.connect(
        this, [&missed](NSmartPtr<NGLHiLevelEvent> event) { missed.push_back(event->colorKey()); });
    click(5, 5);
    EXPECT_EQ(bottom->keys, std::vector<uint32_t>{bottom->id});
    EXPECT_TRUE(top->keys.empty());
    click(5, kHeight - 3);
    EXPECT_EQ(top->keys, std::vector<uint32_t>{top->id});
    EXPECT_EQ(bottom->keys.size(), 1u);
    click(30, 5);
    EXPECT_EQ(missed, std::vector<uint32_t>{0xFFFFFF}) << "the white picking clear matches no object";
    renderManager()->unhandledColorPickingCallback.disconnect(this);
    manager()->waitIdle();
}

} // namespace renderframetests
