// The Metal state manager's frame: encoders, clears, read-back, the
// drawables' depth textures and the pipeline cache, checked on pixels the
// GPU drew and read back.
#include <gtest/gtest.h>

#include "MetalBackEndSupport.h"
#include "NGLMetalFrameBuffer.h"
#include "TestSupport.h"

namespace statemanagertests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

class MetalStateManager : public metalgl::MetalBackEndTest {};

TEST_F(MetalStateManager, ClearingNothingKeepsTheEncoderAndClearingSomethingOpensANewOne)
{
    ASSERT_EQ(manager()->beginRendering(true), NResultOK);
    // Held, so that a new encoder cannot take its address.
    vmtl::Ref<vmtl::RenderCommandEncoder> first(manager()->currentEncoder());
    ASSERT_TRUE(first);
    // A mask of 0 names no buffer, so the pass in progress goes on; a needless new encoder would
    // cost every piece of state already set on it.
    manager()->clearBuffer(0);
    EXPECT_EQ(manager()->currentEncoder(), first.get());
    // Metal clears through the load action of a render pass, so a clear in the middle of a frame
    // has to end this encoder and open another.
    manager()->clearBuffer(NGLClearColor);
    EXPECT_NE(manager()->currentEncoder(), first.get());
    // An encoder starts without the state set on the one before it, so each part must be marked
    // for sending again or the next draw would run on defaults.
    EXPECT_EQ(manager()->encoderDirtyMask(), uint32_t(NGLMetalEncoderDirtyAll));
    EXPECT_EQ(manager()->endRendering(false), NResultOK);
    // No encoder any more: nothing to end, nothing committed.
    EXPECT_EQ(manager()->endRendering(false), NResultNotReady);
}

TEST_F(MetalStateManager, BindingTheBoundFrameBufferOpensNoEncoder)
{
    NSmartPtr<NGLTexture> target = NGLTexture::renderTargetTextureWithSize(manager(), NIntSize{16, 8});
    ASSERT_TRUE(target);
    NSmartPtr<NGLFrameBuffer> frameBuffer = NGLFrameBuffer::frameBuffer(manager(), true, false);
    ASSERT_EQ(frameBuffer->setRenderTarget(target), NResultOK);
    ASSERT_EQ(manager()->beginRendering(true), NResultOK);
    ASSERT_EQ(manager()->setFrameBuffer(frameBuffer), NResultOK);
    vmtl::Ref<vmtl::RenderCommandEncoder> offscreen(manager()->currentEncoder());
    // Nothing has been drawn yet: binding the texture as a target is enough to make it count as
    // filled.
    EXPECT_TRUE(target->isFilled());
    // A Metal pipeline state must match the formats of the pass it draws in, so binding a target
    // has to put its depth and colour formats into the pipeline key.
    EXPECT_EQ(manager()->pipelineKey()->depthFormat, NGLTextureFormatDepthPresent);
    EXPECT_EQ(manager()->pipelineKey()->colorFormat, NGLTextureFormatBGRA8888);
    EXPECT_EQ(manager()->bindFrameBuffer(frameBuffer), NResultOK);
    EXPECT_EQ(manager()->currentEncoder(), offscreen.get());
    ASSERT_EQ(manager()->setMainFrameBuffer(), NResultOK);
    EXPECT_NE(manager()->currentEncoder(), offscreen.get());
    EXPECT_EQ(manager()->endRendering(false), NResultOK);
    manager()->waitIdle();
    frameBuffer = nullptr;
    target = nullptr;
}

// Clear to one colour, fill the bottom-left quarter with another: the read
// converts the origin from the bottom left and orders the bytes as asked.
TEST_F(MetalStateManager, ReadPixelsCountsFromTheBottomAndOrdersBytesAsAsked)
{
    beginFrame(0.0f, 0.0f, 1.0f);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // The red quarter covers columns 0 to kWidth / 2 - 1 and the lowest kHeight / 2 rows; the rest
    // stays blue.
    fillRect(0, 0, kWidth / 2, kHeight / 2, red);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);

    uint8_t rgba[4] = {}, bgra[4] = {};
    ASSERT_EQ(manager()->readPixels(1, 1, 1, 1, rgba, NGLTextureFormatRGBA8888), NResultOK);
    ASSERT_EQ(manager()->readPixels(1, 1, 1, 1, bgra, NGLTextureFormatBGRA8888), NResultOK);
    // One red pixel read in both orders: its 255 stands at byte 0 as RGBA and at byte 2 as BGRA.
    EXPECT_EQ(Rgba({rgba[0], rgba[1], rgba[2], rgba[3]}), Rgba({255, 0, 0, 255}));
    EXPECT_EQ(Rgba({bgra[0], bgra[1], bgra[2], bgra[3]}), Rgba({0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(1, kHeight - 2), Rgba({0, 0, 255, 255})) << "top left";
    // The last column and row inside the quarter, then the column just right of it, so that an
    // error of one pixel shows.
    EXPECT_EQ(pixelAt(kWidth / 2 - 1, kHeight / 2 - 1), Rgba({255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(kWidth / 2, kHeight / 2 - 1), Rgba({0, 0, 255, 255}));

    // A region of two rows arrives top row first.
    uint8_t column[8] = {};
    // The rows read are kHeight / 2 - 1, red, and kHeight / 2, blue. The upper one fills bytes 0
    // to 3, with blue at 2; the lower fills 4 to 7, with red at 4.
    ASSERT_EQ(manager()->readPixels(0, kHeight / 2 - 1, 1, 2, column, NGLTextureFormatRGBA8888), NResultOK);
    EXPECT_EQ(column[2], 255) << "upper row: blue";
    EXPECT_EQ(column[4], 255) << "lower row: red";
}

TEST_F(MetalStateManager, ReadPixelsOfAnotherFormatIsABrokenInvariant)
{
    beginFrame(0, 0, 0);
    manager()->endRendering(false);
    uint8_t pixel[4];
    // EXPECT_DEATH matches its pattern against the standard error of the dying process, so the
    // engine's message has to go there.
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(manager()->readPixels(0, 0, 1, 1, pixel, NGLTextureFormatRGB565), "Invalid readPixels format\\.");
}

// A region reaching outside the target is cut to it; the part of the
// destination inside is filled as if the whole region had been read.
TEST_F(MetalStateManager, ReadPixelsClampsTheRegionToTheTarget)
{
    beginFrame(0.0f, 1.0f, 0.0f);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    std::vector<uint8_t> region(4 * 4 * 4, 7);
    // The region takes columns kWidth - 2 to kWidth + 1 and the same span of rows. Two columns and
    // two rows lie inside, and since rows arrive top first, those are columns 0 and 1 of rows 2
    // and 3.
    ASSERT_EQ(manager()->readPixels(kWidth - 2, kHeight - 2, 4, 4, region.data(), NGLTextureFormatRGBA8888), NResultOK);
    auto at = [&](int column, int rowFromTop) {
        const uint8_t* p = &region[(rowFromTop * 4 + column) * 4];
        return Rgba({p[0], p[1], p[2], p[3]});
    };
    EXPECT_EQ(at(0, 2), Rgba({0, 255, 0, 255})) << "inside";
    EXPECT_EQ(at(1, 3), Rgba({0, 255, 0, 255})) << "inside";
    EXPECT_EQ(at(2, 2), Rgba({7, 7, 7, 7})) << "right of the target: untouched";
    EXPECT_EQ(at(0, 0), Rgba({7, 7, 7, 7})) << "above the target: untouched";

    uint8_t pixel[4];
    // Three regions with nothing left after the cut: one starting at the first column past the
    // edge, one ending at -5 + 3 = -2, and one of width 0. Each is refused instead of counting as
    // an empty success.
    EXPECT_EQ(manager()->readPixels(kWidth, 0, 1, 1, pixel, NGLTextureFormatRGBA8888), NResultInvalidArguments);
    EXPECT_EQ(manager()->readPixels(-5, -5, 3, 3, pixel, NGLTextureFormatRGBA8888), NResultInvalidArguments);
    EXPECT_EQ(manager()->readPixels(0, 0, 0, 1, pixel, NGLTextureFormatRGBA8888), NResultInvalidArguments);
    std::vector<uint8_t> corner(4 * 4 * 4, 0);
    // Here the region runs from -2 to 1 both ways, so its right two columns and upper two rows are
    // inside. The green byte of row 0, column 2 is written, that of row 3, column 1 is not.
    EXPECT_EQ(manager()->readPixels(-2, -2, 4, 4, corner.data(), NGLTextureFormatRGBA8888), NResultOK);
    EXPECT_EQ(corner[(0 * 4 + 2) * 4 + 1], 255) << "top row, third column: inside";
    EXPECT_EQ(corner[(3 * 4 + 1) * 4 + 1], 0) << "bottom row: below the target";
}

TEST_F(MetalStateManager, ADrawableOfANewSizeGetsItsOwnDepthTextureAndTheOldOneDiesFourFramesLater)
{
    auto frame = [&] {
        ASSERT_EQ(manager()->beginRendering(true), NResultOK);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
    };
    frame();
    vmtl::Texture* firstDepth = manager()->mainDepthTexture();
    ASSERT_NE(firstDepth, nullptr);
    EXPECT_EQ(firstDepth->width(), size_t(kWidth));

    layer()->setDrawableSize(vmtl::Size{32, 16, 1});
    frame();
    EXPECT_EQ(manager()->imageSize().width, 32);
    EXPECT_EQ(manager()->imageSize().height, 16);
    EXPECT_EQ(manager()->mainDepthTexture()->width(), 32u);
    auto holds = [&](vmtl::Texture* depth) {
        for (const auto& entry : manager()->depthTexturePool())
            if (entry.depthTexture.get() == depth)
                return true;
        return false;
    };
    // Frames 2, 3 and 4 after the size change still keep the old entry.
    vmtl::Ref<vmtl::Texture> old(firstDepth);
    // The frame above was the first at the new size. The entry is looked up before each further
    // one, after 1, 2 and 3 frames, and must be gone once the fourth has ended.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(holds(old.get())) << "frame " << i;
        frame();
    }
    EXPECT_FALSE(holds(old.get()));
    // Each drawable of the rotation has one entry of the new size.
    for (const auto& entry : manager()->depthTexturePool())
        EXPECT_EQ(entry.depthTexture->width(), 32u);
    EXPECT_LE(manager()->depthTexturePool().size(), layer()->maximumDrawableCount());
}

TEST_F(MetalStateManager, AnOffscreenContextDrawsIntoAnImageOfTheViewportSize)
{
    useOffscreenContext();
    uint8_t pixel[4];
    // Off screen the image takes its size from the viewport, so a frame cannot begin before one is
    // set.
    EXPECT_EQ(manager()->beginRendering(false), NResultFail) << "no viewport yet";
    manager()->setViewPort(0, 0, 20, 10, false);
    beginFrame(1.0f, 1.0f, 0.0f);
    EXPECT_EQ(manager()->mainColorTexture()->width(), 20u);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    // Pixel (19, 9) is the last of a 20 by 10 image; column 20, below, is already outside and
    // refused.
    ASSERT_EQ(manager()->readPixels(19, 9, 1, 1, pixel, NGLTextureFormatRGBA8888), NResultOK);
    EXPECT_EQ(Rgba({pixel[0], pixel[1], pixel[2], pixel[3]}), Rgba({255, 255, 0, 255}));
    EXPECT_EQ(manager()->readPixels(20, 0, 1, 1, pixel, NGLTextureFormatRGBA8888), NResultInvalidArguments);
}

// A frame that does not present, after one that did, draws into an image
// of its own: the drawable went to the layer with its frame.
TEST_F(MetalStateManager, AFrameThatDoesNotPresentLeavesTheLastPresentedDrawableAlone)
{
    beginFrame(1.0f, 0.0f, 0.0f);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    manager()->waitIdle();
    vmtl::Ref<vmtl::Texture> presented = layer()->presentedTexture();
    ASSERT_TRUE(presented);

    // Passing false makes this a frame that does not present. Its blue against the red of the
    // frame before tells the two images apart.
    ASSERT_EQ(manager()->beginRendering(false), NResultOK);
    manager()->setClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    manager()->clearBuffer(NGLClearColor);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    EXPECT_NE(manager()->mainColorTexture(), presented.get());
    EXPECT_EQ(pixelAt(0, 0), Rgba({0, 0, 255, 255}));
    manager()->waitIdle();
    std::vector<uint8_t> shown = readBack(presented.get()); // BGRA
    // Bytes 2, 1 and 0 are put back in RGBA order; red here means that the blue clear did not
    // reach the presented texture.
    EXPECT_EQ(Rgba({shown[2], shown[1], shown[0], shown[3]}), Rgba({255, 0, 0, 255}));
}

// A state found by a lookup every frame stays cached; one left unused for
// five frames is made again at its next use.
TEST_F(MetalStateManager, PipelineStatesInUseStayAndUnusedOnesAgeOut)
{
    const float white[4] = {1, 1, 1, 1};
    // Eight frames are more than the five after which an unused state goes, so one creation in all
    // shows that each lookup renews its state's age.
    for (int frame = 0; frame < 8; ++frame) {
        beginFrame(0, 0, 0);
        fillRect(0, 0, 4, 4, white);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
    }
    EXPECT_EQ(manager()->pipelineCreationCount(), 1u) << "the same key every frame";

    beginFrame(0, 0, 0);
    manager()->setBlend(NGLBlendingModeAlpha);
    fillRect(0, 0, 4, 4, white);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    EXPECT_EQ(manager()->pipelineCreationCount(), 2u);

    manager()->setBlend(NGLBlendingModeOff);
    // The opaque state was unused for just the one blended frame and is still cached, so these
    // five frames create nothing, while the blending state goes unused through all five and is
    // dropped.
    for (int frame = 0; frame < 5; ++frame) {
        beginFrame(0, 0, 0);
        fillRect(0, 0, 4, 4, white);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
    }
    EXPECT_EQ(manager()->pipelineCreationCount(), 2u);
    EXPECT_EQ(manager()->pipelineStateCount(), 1u) << "the blending state aged out";
    beginFrame(0, 0, 0);
    manager()->setBlend(NGLBlendingModeAlpha);
    fillRect(0, 0, 4, 4, white);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    EXPECT_EQ(manager()->pipelineCreationCount(), 3u) << "made again";
}

TEST_F(MetalStateManager, DrawsWithCountZeroSendStateButDrawNothing)
{
    beginFrame(0, 0, 0);
    const float white[4] = {1, 1, 1, 1};
    fillRect(0, 0, 4, 4, white);
    // The first draw has sent everything; the depth test then marks state dirty again, and a draw
    // of no vertices must still send it, or the masks checked below would not be 0.
    manager()->setDepthTest(true);
    manager()->draw(NGLPolygonTypeTriangles, 0, 0);
    EXPECT_EQ(manager()->pipelineDirtyMask(), 0u);
    EXPECT_EQ(manager()->encoderDirtyMask(), 0u);
    EXPECT_EQ(manager()->currentPipelineState()->depthTest, 1u);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
}

TEST_F(MetalStateManager, LineLoopsAndTriangleFansDoNotExist)
{
    testsupport::routeDebugOutputToStderr();
    // Metal has no primitive for either type. Each EXPECT_DEATH runs its call in a child process,
    // so the first death does not keep the second from being checked.
    EXPECT_DEATH(manager()->draw(NGLPolygonTypeLineLoop, 3, 0),
                 "NGLMetalVertexBuffer: NGLPolygonTypeLineLoop is not supported");
    EXPECT_DEATH(manager()->draw(NGLPolygonTypeTriangleFan, 3, 0),
                 "NGLMetalVertexBuffer: NGLPolygonTypeTriangleFan is not supported");
}

} // namespace statemanagertests
