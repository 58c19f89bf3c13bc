// Layers and drawables, offscreen.
#include <chrono>
#include <set>

#include "MetalTestSupport.h"
#include "VmtlDrawable.h"
#include "VmtlLayer.h"

using namespace vmtl;
using metaltest::bytesOf;

namespace {

// Fixture for layers that are never given a surface or window, so a test sees what was shown
// through presentedTexture() and presentedCount().
class LayerTest : public metaltest::MetalTest {
protected:
    Ref<Layer> makeLayer(size_t width, size_t height)
    {
        Ref<Layer> layer = Layer::layer();
        layer->setDevice(device());
        // The tests copy presented images back to memory, which a framebuffer-only texture does
        // not allow in Metal.
        layer->setFramebufferOnly(false);
        layer->setDrawableSize(Size{width, height, 1});
        return layer;
    }

    // Clears the drawable's image and presents it in one command buffer, then waits, so the caller
    // can check the layer's presented state as soon as this returns.
    static void clearAndPresent(Drawable* drawable, ClearColor color)
    {
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        encodeEmptyPass(commandBuffer.get(), clearPass(drawable->texture(), color));
        commandBuffer->presentDrawable(drawable);
        commitAndWait(commandBuffer.get());
    }
};

TEST_F(LayerTest, DrawablesRotateOverImagesOfTheLayerSize)
{
    Ref<Layer> layer = makeLayer(24, 16);
    EXPECT_TRUE(layer->isOffscreen());
    EXPECT_EQ(layer->pixelFormat(), PixelFormat::BGRA8Unorm);
    std::set<Texture*> textures;
    // Each drawable is released at the end of its turn, so its image is free to come round again;
    // the set keeps one entry per distinct texture.
    for (int frame = 0; frame < 9; ++frame) {
        Ref<Drawable> drawable = layer->nextDrawable();
        ASSERT_TRUE(drawable);
        EXPECT_EQ(drawable->texture()->width(), 24u);
        EXPECT_EQ(drawable->texture()->height(), 16u);
        EXPECT_EQ(drawable->texture()->pixelFormat(), PixelFormat::BGRA8Unorm);
        textures.insert(drawable->texture());
    }
    EXPECT_EQ(textures.size(), layer->maximumDrawableCount());

    // The images made so far have the old size, so the next drawable must not reuse one of them.
    layer->setDrawableSize(Size{8, 4, 1});
    Ref<Drawable> resized = layer->nextDrawable();
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->texture()->width(), 8u);
    EXPECT_EQ(resized->texture()->height(), 4u);
}

TEST_F(LayerTest, PresentingADrawableShowsItsImage)
{
    Ref<Layer> layer = makeLayer(4, 4);
    EXPECT_FALSE(layer->presentedTexture());
    // Both are held at once, so they cannot share an image.
    Ref<Drawable> first = layer->nextDrawable();
    Ref<Drawable> second = layer->nextDrawable();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->drawableID(), second->drawableID());
    clearAndPresent(first.get(), ClearColor{1, 0, 0, 1});
    EXPECT_EQ(layer->presentedTexture(), first->texture());
    clearAndPresent(second.get(), ClearColor{0, 1, 0, 1});
    EXPECT_EQ(layer->presentedTexture(), second->texture());
    EXPECT_EQ(layer->presentedCount(), 2u);
    std::vector<uint8_t> shown = readBack(layer->presentedTexture().get());
    // Green in BGRA order is 0, 255, 0, 255; the red of the first drawable would read 0, 0, 255,
    // 255.
    EXPECT_EQ(std::vector<uint8_t>(shown.begin(), shown.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(LayerTest, NextDrawableGivesUpWhenEveryImageIsHeld)
{
    Ref<Layer> layer = makeLayer(4, 4);
    // With two images, the two references below use up the layer.
    layer->setMaximumDrawableCount(2);
    Ref<Drawable> first = layer->nextDrawable();
    Ref<Drawable> second = layer->nextDrawable();
    ASSERT_TRUE(first && second);
    auto start = std::chrono::steady_clock::now();
    // The call blocks before it returns null; 900 ms is a lower bound only, with no check on how
    // long it may take.
    EXPECT_FALSE(layer->nextDrawable());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    // Dropping the reference is enough to free the image, though it was never presented.
    first = nullptr;
    EXPECT_TRUE(layer->nextDrawable());
}

TEST_F(LayerTest, ALayerWithoutDeviceOrSizeHasNoDrawable)
{
    Ref<Layer> layer = Layer::layer();
    layer->setDrawableSize(Size{4, 4, 1});
    EXPECT_FALSE(layer->nextDrawable());
    // This layer has a device, so only its size can be the reason for the refusal.
    Ref<Layer> empty = makeLayer(0, 0);
    EXPECT_FALSE(empty->nextDrawable());

    // Each refusal comes with an error that says why.
    Ref<Error> error;
    EXPECT_FALSE(layer->nextDrawable(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Error::NoDrawable);
    EXPECT_NE(error->localizedDescription().find("without a device"), std::string::npos);
    // Cleared so that the check below cannot pass on the error left by the first layer.
    error = nullptr;
    EXPECT_FALSE(empty->nextDrawable(&error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("empty size"), std::string::npos);
}

// Its aborts, each a process of its own: ./dev test runs them in the
// normal build, where their messages show.
using LayerDeathTest = LayerTest;

// A surface handle of 0 is no surface: the host view's mistake.
TEST_F(LayerDeathTest, SettingANullSurfaceAborts)
{
    Ref<Layer> layer = makeLayer(4, 4);
    EXPECT_DEATH(layer->setSurface(0), "setSurface: a null surface");
}

// Window 0 is the X server's "no window", never one to show images in.
TEST_F(LayerDeathTest, SettingNoX11WindowAborts)
{
    Ref<Layer> layer = makeLayer(4, 4);
    // The display is null as well, yet the abort must name the window.
    EXPECT_DEATH(layer->setX11Window(nullptr, 0), "setX11Window: no window");
}

} // namespace
