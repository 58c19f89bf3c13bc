// The chart's main render tree drawing frames on the Metal back end (the
// processor's Vulkan renderer), with the chart's filter effect: the pixels
// read back show where antialiasing softens an edge and where nothing does.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GrafonRotateRenderTree.h"
#include "Linux/NMainThreadDispatcher.h"
#include "MetalBackEndSupport.h"
#include "NBitmap.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NGLShaderRepo.h"
#include "NGLSprite.h"
#include "NGLVertexBuffer.h"
#include "TestSupport.h"

namespace rotatetreepixeltests {

using metalgl::kHeight;
using metalgl::kWidth;

// A frame's pixels, RGBA bytes, row 0 at the bottom.
struct Frame {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * kWidth + size_t(x)) * 4]; }
    bool grey(int x, int y) const
    {
        const uint8_t* p = at(x, y);
        return p[0] > 8 && p[0] < 247;
    }
};

class RotateTreePixels : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        useRenderManager();
        manager()->setViewPort(0, 0, kWidth, kHeight, false);
        renderManager()->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        tree = renderManager()->createDefaultGLObject<GrafonRotateRenderTree>();
        tree->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        tree->setDrawIn3D(false);
        tree->setOrtho(-1, 1, -1, 1, -10, 10);
        renderManager()->addRenderer(tree);
        commit();
    }
    void TearDown() override
    {
        tree = nullptr;
        MetalBackEndTest::TearDown();
    }
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        renderManager()->commitTransaction();
    }
    // A sprite over the whole unit square showing black below the diagonal
    // and white above it, one texel per point.
    void addDiagonalEdge()
    {
        std::vector<uint8_t> texels(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t value = x * kHeight > y * kWidth ? 0 : 255;
                uint8_t* t = &texels[(size_t(y) * kWidth + size_t(x)) * 4];
                t[0] = t[1] = t[2] = value;
                t[3] = 255;
            }
        NSmartPtr<NGLSprite> sprite = renderManager()->createDefaultGLObject<NGLSprite>();
        sprite->setFrame(NRect{{0, 0}, {1, 1}});
        sprite->setBitmap(NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{kWidth, kHeight}, kWidth * 4, false,
                                                   texels.data(), true));
        tree->addSubObject(sprite);
        commit();
    }
    Frame draw()
    {
        commit();
        renderManager()->setNeedsRender(true);
        EXPECT_TRUE(renderManager()->renderFrame());
        manager()->waitIdle();
        Frame frame;
        EXPECT_EQ(manager()->readPixels(0, 0, kWidth, kHeight, frame.rgba.data(), NGLTextureFormatRGBA8888), NResultOK);
        return frame;
    }

    NSmartPtr<GrafonRotateRenderTree> tree;
};

TEST_F(RotateTreePixels, TheFilterSoftensAHardDiagonalEdgeAndNothingElse)
{
    addDiagonalEdge();
    tree->setAntialiasingMode(0);
    Frame plain = draw();
    int plainGreys = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            plainGreys += plain.grey(x, y) ? 1 : 0;
    EXPECT_EQ(plainGreys, 0) << "without antialiasing the edge stays hard";
    EXPECT_FALSE(tree->isAntialiasingOn());

    tree->setAntialiasingMode(1);
    commit();
    EXPECT_TRUE(tree->isAntialiasingOn());
    EXPECT_EQ(tree->sampleScaleNonatomic(), 2.0f);
    Frame filtered = draw();
    // Near the edge of the plain frame: a pixel with a neighbour of the other colour.
    auto nearEdge = [&](int x, int y) {
        const uint8_t own = plain.at(x, y)[0];
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight && plain.at(nx, ny)[0] != own)
                    return true;
            }
        return false;
    };
    int edgeGreys = 0, strayGreys = 0, changedAway = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (nearEdge(x, y)) {
                edgeGreys += filtered.grey(x, y) ? 1 : 0;
            } else {
                strayGreys += filtered.grey(x, y) ? 1 : 0;
                changedAway += std::abs(int(filtered.at(x, y)[0]) - int(plain.at(x, y)[0])) > 8 ? 1 : 0;
            }
        }
    EXPECT_GT(edgeGreys, kWidth / 2) << "intermediate greys along the edge";
    EXPECT_EQ(strayGreys, 0);
    EXPECT_EQ(changedAway, 0) << "away from the edge the picture is the same";
}

TEST_F(RotateTreePixels, ModeTwoAtRestAndInteractingDrawsTheSamePictureThroughItsOwnTarget)
{
    addDiagonalEdge();
    Frame plain = draw();
    int black = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            black += plain.at(x, y)[0] == 0 ? 1 : 0;
    EXPECT_NEAR(black, kWidth * kHeight / 2, kWidth) << "the edge halves the picture";
    tree->setAntialiasingMode(2);
    tree->switchAntialiasing(false);
    commit();
    EXPECT_TRUE(tree->isAntialiasingOn()) << "through its own target";
    EXPECT_EQ(tree->sampleScaleNonatomic(), 1.0f);
    ASSERT_NE(tree->textureNonatomic(), nullptr);
    EXPECT_EQ(tree->textureNonatomic()->size().width, kWidth);
    Frame inactive = draw();
    int differing = 0;
    for (size_t i = 0; i < plain.rgba.size(); ++i)
        differing += std::abs(int(plain.rgba[i]) - int(inactive.rgba[i])) > 2 ? 1 : 0;
    EXPECT_EQ(differing, 0) << "scale 1 through the plain effect: the picture itself";
}

// Fills a quad (a strip of four corners, x, y and z each) in the colour
// through the filling effect under `mvp`, making the quad's buffer the first
// time, as the test objects below draw themselves.
void fillQuad(NGLRenderManager* renderManager, NSmartPtr<NGLVertexBuffer>& quad, NGLModelSettings& settings,
              const float (&corners)[12], const float* mvp, const float* color)
{
    NGLStateManager* manager = renderManager->stateManager();
    NSmartPtr<NGLEffect> filling = renderManager->shaderRepo()->effectForKey(4);
    if (!filling || !filling->link(manager))
        return;
    if (!quad) {
        settings.vertexComponents = 3;
        settings.vertexSize = 3;
        quad = NGLVertexBuffer::createBuffer(manager, &settings, corners, 12, nullptr, 4);
    }
    filling->activate();
    filling->setMVP(mvp);
    filling->setColor(color);
    quad->bind();
    quad->connectToEffect(filling, 0);
    quad->draw(NGLPolygonTypeTriangleStrip);
    filling->deactivate();
}

N_DECLARE_CLASSNAME(PickableBlock);
N_DEFINE_CLASSNAME(PickableBlock);

// Draws its picking colour over the left half of the target, in the
// picking pass only, as a pickable chart object does.
class PickableBlock : public NInherits<PickableBlock, NGLShadedObject, PickableBlock_className> {
public:
    void render(NGLRenderInfo* info) override
    {
        if (!info->picking)
            return;
        const float corners[12] = {0, 0, 0, kWidth / 2, 0, 0, 0, kHeight, 0, kWidth / 2, kHeight, 0};
        const std::array<float, 16> projection = metalgl::pixelProjection(kWidth, kHeight);
        fillQuad(m_renderManager, quad, settings, corners, projection.data(), color);
    }
    float color[4] = {1, 0, 0, 1};
    NGLModelSettings settings;
    NSmartPtr<NGLVertexBuffer> quad;
};

TEST_F(RotateTreePixels, AnOffscreenPickingPassClearsToWhiteAndLeavesOutTheLabels)
{
    tree->setDrawIn3D(true);
    tree->setUseColorPicking(true);
    tree->setAntialiasingMode(2);
    addDiagonalEdge();
    auto block = [&]() {
        NSmartPtr<PickableBlock> made = renderManager()->createDefaultGLObject<PickableBlock>();
        made->setSelectionEffectNonatomic(renderManager()->shaderRepo()->effectForKey(4));
        made->setFrustumCullingEnabled(false);
        return made;
    };
    NSmartPtr<PickableBlock> label = block();
    tree->labelsLayer()->addSubObject(label);
    commit();
    draw();
    NSmartPtr<NGLColorPickingCache> image;
    tree->colorPickingCached.connect(
        this, [&image](NSmartPtr<NGLRenderTree>, NSmartPtr<NGLColorPickingCache> cache) { image = cache; });
    auto whiteAt = [&](int x, int y) {
        const uint8_t* p = image->bytes() + (size_t(y) * size_t(image->size().width) + size_t(x)) * 4;
        return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
    };
    tree->cacheColorPicking();
    commit();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size().width, kWidth);
    int white = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            white += whiteAt(x, y) ? 1 : 0;
    EXPECT_EQ(white, kWidth * kHeight) << "neither the tree's picture nor the labels";
    EXPECT_FALSE(tree->antialiasingActiveNonatomic()) << "a picking pass switches antialiasing off";

    // The same object among the chart's own objects is picked.
    tree->labelsLayer()->removeSubObject(label);
    tree->addSubObject(block());
    commit();
    image = nullptr;
    tree->cacheColorPicking();
    commit();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(whiteAt(4, kHeight / 2));
    EXPECT_TRUE(whiteAt(kWidth - 4, kHeight / 2));
    tree->colorPickingCached.disconnect(this);
}

N_DECLARE_CLASSNAME(HalfBlock);
N_DEFINE_CLASSNAME(HalfBlock);

// Covers the left or the right half of the target in one colour (none
// while the colour is clear), in the picture only, as a flat object of
// the scene or a label does.
class HalfBlock : public NInherits<HalfBlock, NGLShadedObject, HalfBlock_className> {
public:
    void render(NGLRenderInfo* info) override
    {
        if (info->picking || color[3] == 0)
            return;
        const float x0 = right ? 0 : -1, x1 = right ? 1 : 0;
        const float corners[12] = {x0, -1, 0, x1, -1, 0, x0, 1, 0, x1, 1, 0};
        const NTransform identity = NTransform::makeIdentity();
        fillQuad(m_renderManager, quad, settings, corners, identity.m, color);
    }
    bool right = false;
    float color[4] = {0, 0, 0, 0};
    NGLModelSettings settings;
    NSmartPtr<NGLVertexBuffer> quad;
};

// In 3D the labels are laid over the filtered picture by a pass of their
// own, through the tree's target: with no label to show that pass is left
// out (the target keeps the scene's image), and the picture is the one the
// pass would have given.
TEST_F(RotateTreePixels, TheLabelsPassRunsOnlyWithALabelShownAndLeavesThePictureAsItIs)
{
    // The chart's blending: premultiplied colours laid over.
    manager()->setBlend(NGLBlendingModePremultiplied);
    tree->setDrawIn3D(true);
    tree->setAntialiasingMode(1);
    auto block = [&](bool right, float red, float green, float alpha) {
        NSmartPtr<HalfBlock> made = renderManager()->createDefaultGLObject<HalfBlock>();
        made->setFrustumCullingEnabled(false);
        made->right = right;
        made->color[0] = red;
        made->color[1] = green;
        made->color[3] = alpha;
        return made;
    };
    tree->addSubObject(block(true, 0, 1, 1));
    auto target = [&]() {
        NGLTexture* texture = tree->textureNonatomic();
        const NIntSize size = texture ? texture->size() : NIntSize{0, 0};
        std::vector<uint8_t> rgba(size_t(size.width * size.height) * 4);
        manager()->setFrameBuffer(tree->frameBufferNonatomic());
        EXPECT_EQ(manager()->readPixels(0, 0, int32_t(size.width), int32_t(size.height), rgba.data(),
                                        NGLTextureFormatRGBA8888),
                  NResultOK);
        manager()->setMainFrameBuffer();
        return rgba;
    };
    auto opaque = [](const std::vector<uint8_t>& rgba) {
        size_t count = 0;
        for (size_t i = 3; i < rgba.size(); i += 4)
            count += rgba[i] == 255 ? 1 : 0;
        return count;
    };
    const Frame alone = draw();
    ASSERT_TRUE(tree->isAntialiasingOn());
    const uint8_t* green = alone.at(kWidth * 3 / 4, kHeight / 2);
    EXPECT_TRUE(green[0] == 0 && green[1] == 255 && green[3] == 255) << "the scene on the right";
    const std::vector<uint8_t> scene = target();
    EXPECT_GT(opaque(scene), scene.size() / 4 / 3) << "the target keeps the scene's image";

    // A label that draws nothing: the pass runs and lays a clear image over.
    NSmartPtr<HalfBlock> label = block(false, 0, 0, 0);
    tree->labelsLayer()->addSubObject(label);
    const Frame passed = draw();
    EXPECT_EQ(opaque(target()), 0u) << "the pass drew into the target";
    EXPECT_EQ(passed.rgba, alone.rgba) << "a pass with nothing to lay over changes no pixel";

    // A label shown: over the picture on the left, the right as it was.
    label->color[0] = 1;
    label->color[3] = 1;
    const Frame shown = draw();
    const uint8_t* red = shown.at(kWidth / 4, kHeight / 2);
    EXPECT_TRUE(red[0] == 255 && red[1] == 0 && red[3] == 255) << "the label on the left";
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth / 2 + 2; x < kWidth; ++x)
            ASSERT_EQ(std::memcmp(shown.at(x, y), alone.at(x, y), 4), 0) << x << ", " << y;

    // Hidden again, the layer shows nothing and the pass is left out.
    label->setVisible(false);
    const Frame hidden = draw();
    EXPECT_EQ(hidden.rgba, alone.rgba);
    EXPECT_EQ(opaque(target()), opaque(scene));
}

} // namespace rotatetreepixeltests
