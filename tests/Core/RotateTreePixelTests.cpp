// The chart's main render tree drawing frames on the Metal back end (the
// processor's Vulkan renderer), with the chart's filter effect: the pixels
// read back show where antialiasing softens an edge and where nothing does.
#include <cstdlib>
#include <vector>

#include "GrafonRotateRenderTree.h"
#include "Linux/NMainThreadDispatcher.h"
#include "MetalBackEndSupport.h"
#include "NBitmap.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NGLSprite.h"
#include "TestSupport.h"

namespace rotatetreepixeltests {

using metalgl::kHeight;
using metalgl::kWidth;

// A frame's pixels, RGBA bytes, row 0 at the bottom.
struct Frame {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * kWidth + size_t(x)) * 4]; }
    // The red byte alone decides, which is enough for a picture whose three colour bytes are
    // equal. Values within 8 of either end count as pure black or white: 8 is not grey, 9 and 246
    // are, 247 is not.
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
        // Drops the fixture's reference before the base class tears the back end down, so the tree
        // is not released after it.
        tree = nullptr;
        MetalBackEndTest::TearDown();
    }
    void commit()
    {
        // Queued main-thread work runs first, so whatever it changes is part of the transaction
        // committed next.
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
                // Compares x / kWidth with y / kHeight by cross-multiplying, so no rounding blurs
                // the edge. Texels exactly on the diagonal compare equal and turn white, as (0, 0)
                // does.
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
        // Asks for a frame even when the commit changed nothing, since renderFrame is expected to
        // report that it drew.
        renderManager()->setNeedsRender(true);
        EXPECT_TRUE(renderManager()->renderFrame());
        // The back end must have finished the frame before its pixels are read, or the copy could
        // hold an unfinished picture.
        manager()->waitIdle();
        Frame frame;
        EXPECT_EQ(manager()->readPixels(0, 0, kWidth, kHeight, frame.rgba.data(), NGLTextureFormatRGBA8888), NResultOK);
        return frame;
    }

    NSmartPtr<GrafonRotateRenderTree> tree;
};

} // namespace rotatetreepixeltests

using namespace rotatetreepixeltests;

// Draws one scene twice. The unfiltered frame serves as the map of where the edge runs, and the
// filtered frame is then judged separately near that edge and away from it.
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
        // Searches the 5 by 5 block around the pixel, clipped at the frame's borders, in the plain
        // frame. The filtered frame cannot serve here, as its greys would count as edges of their
        // own.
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
    // The diagonal crosses every column, so this asks for more than one grey pixel per two
    // columns.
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
    // White owns the diagonal, so black falls a little short of half. In a 4 by 4 picture 6 of 16
    // texels are black against a half of 8, within the tolerance of 4.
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
    // All four bytes of each pixel are compared, alpha included, with differences of up to 2
    // levels let through as rounding.
    EXPECT_EQ(differing, 0) << "scale 1 through the plain effect: the picture itself";
}
