// A layer over a window surface: a swapchain on an X window of a private
// virtual X server that the test starts and stops itself.
#define VK_USE_PLATFORM_XCB_KHR
#include <vulkan/vulkan.h>
#include <xcb/xcb.h>

#include <chrono>
#include <string>
#include <thread>

#include "MetalTestSupport.h"
#include "VirtualDisplay.h"
#include "VmtlDrawable.h"
#include "VmtlLayer.h"

using namespace vmtl;
using metaltest::bytesOf;

namespace {

class WindowLayerTest : public metaltest::MetalTest {
protected:
    void SetUp() override
    {
        metaltest::MetalTest::SetUp();
        ASSERT_TRUE(m_display.start(320, 240)) << "Xvfb did not start";
        m_connection = xcb_connect(m_display.name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_connection));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 64, 48, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);

        VkXcbSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR};
        info.connection = m_connection;
        info.window = m_window;
        ASSERT_EQ(vkCreateXcbSurfaceKHR(instance(), &info, nullptr, &m_surface), VK_SUCCESS);
    }

    void TearDown() override
    {
        m_layer = nullptr;
        if (m_surface)
            vkDestroySurfaceKHR(instance(), m_surface, nullptr);
        if (m_connection)
            xcb_disconnect(m_connection);
        metaltest::MetalTest::TearDown();
    }

    // The layer's instance, which the host view adopts to make surfaces.
    VkInstance instance() { return static_cast<VkInstance>(device()->vulkanInstanceHandle()); }

    void resizeWindow(uint32_t width, uint32_t height)
    {
        uint32_t values[] = {width, height};
        xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        free(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr));
    }

    // Clears the drawable, copies it out and presents it.
    std::vector<uint8_t> clearCopyAndPresent(Drawable* drawable, ClearColor color)
    {
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        encodeEmptyPass(commandBuffer.get(), clearPass(drawable->texture(), color));
        Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), drawable->texture());
        commandBuffer->presentDrawable(drawable);
        commitAndWait(commandBuffer.get());
        return bytesOf(pixels.get());
    }

    testsupport::VirtualDisplay m_display;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    VkSurfaceKHR m_surface = VK_NULL_HANDLE;
    Ref<Layer> m_layer;
};

TEST_F(WindowLayerTest, SwapchainDrawablesFollowTheWindow)
{
    m_layer = Layer::layer();
    m_layer->setDevice(device());
    m_layer->setFramebufferOnly(false);
    m_layer->setDrawableSize(Size{64, 48, 1});
    Ref<Error> error;
    ASSERT_TRUE(m_layer->setSurface(reinterpret_cast<uint64_t>(m_surface), &error)) << error->localizedDescription();
    EXPECT_FALSE(m_layer->isOffscreen());

    for (int frame = 0; frame < 6; ++frame) {
        Ref<Drawable> drawable = m_layer->nextDrawable();
        ASSERT_TRUE(drawable);
        EXPECT_EQ(drawable->texture()->width(), 64u);
        EXPECT_EQ(drawable->texture()->height(), 48u);
        uint8_t red = uint8_t(40 * frame);
        std::vector<uint8_t> pixels = clearCopyAndPresent(drawable.get(), ClearColor{red / 255.0, 1, 0, 1});
        ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
        EXPECT_EQ(pixels[0], 0);
        EXPECT_EQ(pixels[1], 255);
        EXPECT_EQ(pixels[2], red);
    }
    EXPECT_EQ(m_layer->presentedCount(), 6u);

    // An image handed out but dropped unpresented comes back next time.
    Ref<Drawable> unused = m_layer->nextDrawable();
    ASSERT_TRUE(unused);
    Texture* unusedImage = unused->texture();
    unused = nullptr;
    Ref<Drawable> again = m_layer->nextDrawable();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->texture(), unusedImage);
    clearCopyAndPresent(again.get(), ClearColor{0, 0, 1, 1});
    again = nullptr;

    resizeWindow(80, 60);
    m_layer->setDrawableSize(Size{80, 60, 1});
    Ref<Drawable> resized = m_layer->nextDrawable();
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->texture()->width(), 80u);
    EXPECT_EQ(resized->texture()->height(), 60u);
    EXPECT_EQ(clearCopyAndPresent(resized.get(), ClearColor{0, 0, 1, 1}).size(), 80u * 60u * 4u);
}

// The drawable of a swapchain image may go (its frame completed on the
// GPU layer's waiter thread) after the same image was handed out again:
// the new drawable still has the image made ready before it is drawn to.
TEST_F(WindowLayerTest, ADrawableReleasedAfterItsImageCameBackLeavesTheNewDrawableReady)
{
    m_layer = Layer::layer();
    m_layer->setDevice(device());
    m_layer->setFramebufferOnly(false);
    m_layer->setDrawableSize(Size{64, 48, 1});
    ASSERT_TRUE(m_layer->setSurface(reinterpret_cast<uint64_t>(m_surface)));

    Ref<Drawable> first = m_layer->nextDrawable();
    ASSERT_TRUE(first);
    Texture* image = first->texture();
    clearCopyAndPresent(first.get(), ClearColor{1, 0, 0, 1});
    Ref<Drawable> again;
    for (int attempt = 0; attempt < 8 && !again; ++attempt) {
        Ref<Drawable> next = m_layer->nextDrawable();
        ASSERT_TRUE(next);
        if (next->texture() == image)
            again = next;
        else
            clearCopyAndPresent(next.get(), ClearColor{0, 1, 0, 1});
    }
    ASSERT_TRUE(again) << "the first image never came back";
    first = nullptr;
    std::vector<uint8_t> pixels = clearCopyAndPresent(again.get(), ClearColor{0, 0, 1, 1});
    ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
    EXPECT_EQ(pixels[0], 255); // BGRA
    EXPECT_EQ(pixels[2], 0);
}

// After each present the layer acquires the next image on a thread of its
// own. The image acquired ahead is the next one handed out; one acquired
// from a swapchain that a resize made stale goes with that swapchain; and a
// layer that goes with one acquired ahead leaves nothing behind (the
// validation layer checks every step).
TEST_F(WindowLayerTest, TheImageAcquiredAheadAfterAPresentIsHandedOutNextOrRetiredWithItsSwapchain)
{
    m_layer = Layer::layer();
    m_layer->setDevice(device());
    m_layer->setFramebufferOnly(false);
    m_layer->setDrawableSize(Size{64, 48, 1});
    ASSERT_TRUE(m_layer->setSurface(reinterpret_cast<uint64_t>(m_surface)));
    EXPECT_TRUE(m_layer->isNextDrawableReady()) << "nothing acquired yet: nothing to wait for";
    auto waitUntilReady = [&] {
        for (int wait = 0; wait < 500 && !m_layer->isNextDrawableReady(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_layer->isNextDrawableReady();
    };

    for (int frame = 0; frame < 4; ++frame) {
        Ref<Drawable> drawable = m_layer->nextDrawable();
        ASSERT_TRUE(drawable);
        clearCopyAndPresent(drawable.get(), ClearColor{0, 1, 0, 1});
        ASSERT_TRUE(waitUntilReady());
        drawable = nullptr;
        Ref<Drawable> next = m_layer->nextDrawable();
        ASSERT_TRUE(next);
        std::vector<uint8_t> pixels = clearCopyAndPresent(next.get(), ClearColor{0, 0, 1, 1});
        ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
        EXPECT_EQ(pixels[0], 255); // BGRA
        EXPECT_EQ(pixels[1], 0);
    }
    EXPECT_EQ(m_layer->presentedCount(), 8u);

    // Acquired ahead, then the window changes size: the next drawable is
    // of the new size.
    ASSERT_TRUE(waitUntilReady());
    resizeWindow(80, 60);
    m_layer->setDrawableSize(Size{80, 60, 1});
    Ref<Drawable> resized = m_layer->nextDrawable();
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->texture()->width(), 80u);
    EXPECT_EQ(clearCopyAndPresent(resized.get(), ClearColor{1, 0, 0, 1}).size(), 80u * 60u * 4u);
    resized = nullptr;

    // Acquired ahead, and the layer goes.
    ASSERT_TRUE(waitUntilReady());
    device()->waitIdle();
    m_layer = nullptr;
}

} // namespace
