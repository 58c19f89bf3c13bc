// A layer that shows its presents in an X window through the X server's
// shared-memory images, on a private virtual X server; what the window
// shows is read back from the server (GetImage).
#define VK_USE_PLATFORM_XCB_KHR
#include <vulkan/vulkan.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "MetalTestSupport.h"
#include "VirtualDisplay.h"
#include "VmtlDrawable.h"
#include "VmtlError.h"
#include "VmtlLayer.h"

using namespace vmtl;

namespace {

// A picture no two pixels of which (in a row or a column) are alike, in
// BGRA: blue from the column, green from the row, red from both.
std::vector<uint8_t> shmTestPicture(uint32_t width, uint32_t height, uint8_t seed)
{
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* pixel = &bgra[(size_t(y) * width + x) * 4];
            pixel[0] = uint8_t(x * 3 + seed);
            pixel[1] = uint8_t(y * 5 + seed);
            pixel[2] = uint8_t(x + y * 7);
            pixel[3] = 255;
        }
    return bgra;
}

class SharedImageWindowTest : public metaltest::MetalTest {
protected:
    void startDisplay(const std::vector<std::string>& serverArguments = {})
    {
        ASSERT_TRUE(m_display.start(320, 240, serverArguments)) << "Xvfb did not start";
        m_connection = xcb_connect(m_display.name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_connection));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        uint32_t black = screen->black_pixel;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 64, 48, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &black);
        xcb_map_window(m_connection, m_window);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    void TearDown() override
    {
        m_layer = nullptr;
        if (m_connection)
            xcb_disconnect(m_connection);
        metaltest::MetalTest::TearDown();
    }

    void makeLayer(PixelFormat format, uint32_t width, uint32_t height)
    {
        m_layer = Layer::layer();
        m_layer->setDevice(device());
        m_layer->setPixelFormat(format);
        m_layer->setDrawableSize(Size{width, height, 1});
    }

    void resizeWindow(uint32_t width, uint32_t height)
    {
        uint32_t values[] = {width, height};
        xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        free(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr));
    }

    // Draws the BGRA picture (swapped to RGBA for such a layer) into the
    // next drawable and presents it; waits for the frame when asked.
    void presentPicture(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height, bool wait = true)
    {
        Ref<Drawable> drawable = m_layer->nextDrawable();
        ASSERT_TRUE(drawable);
        ASSERT_EQ(drawable->texture()->width(), width);
        std::vector<uint8_t> bytes = bgra;
        if (m_layer->pixelFormat() == PixelFormat::RGBA8Unorm)
            for (size_t i = 0; i < bytes.size(); i += 4)
                std::swap(bytes[i], bytes[i + 2]);
        drawable->texture()->replaceRegion(Region{{0, 0, 0}, {width, height, 1}}, 0, bytes.data(), width * 4);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        commandBuffer->presentDrawable(drawable.get());
        if (wait)
            commitAndWait(commandBuffer.get());
        else
            commandBuffer->commit();
    }

    // The window's pixels as the X server holds them (32-bit, B G R and a
    // pad byte), width x height from its corner.
    std::vector<uint8_t> windowPixels(uint32_t width, uint32_t height)
    {
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, 0, 0, uint16_t(width),
                                              uint16_t(height), ~0u),
                                nullptr);
        std::vector<uint8_t> pixels;
        if (image) {
            uint8_t* data = xcb_get_image_data(image);
            pixels.assign(data, data + xcb_get_image_data_length(image));
            free(image);
        }
        return pixels;
    }

    // Whether the window shows the BGRA picture, pad bytes aside.
    static bool showsPicture(const std::vector<uint8_t>& window, const std::vector<uint8_t>& bgra)
    {
        if (window.size() != bgra.size())
            return false;
        for (size_t i = 0; i < bgra.size(); i += 4)
            if (window[i] != bgra[i] || window[i + 1] != bgra[i + 1] || window[i + 2] != bgra[i + 2])
                return false;
        return true;
    }

    // The frame is complete once its command buffer is; the put request
    // then travels on the layer's own X connection, which the server serves
    // apart from the test's: the window is read until it shows the picture,
    // for at most five seconds.
    ::testing::AssertionResult windowComesToShow(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::vector<uint8_t> shown;
        do {
            shown = windowPixels(width, height);
            if (showsPicture(shown, bgra))
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "the window does not show the picture";
        for (size_t i = 0; i + 3 < shown.size() && i + 3 < bgra.size(); i += 4)
            if (shown[i] != bgra[i] || shown[i + 1] != bgra[i + 1] || shown[i + 2] != bgra[i + 2]) {
                failure << "; first difference at pixel " << i / 4 << ": " << int(shown[i]) << "," << int(shown[i + 1])
                        << "," << int(shown[i + 2]) << " for " << int(bgra[i]) << "," << int(bgra[i + 1]) << ","
                        << int(bgra[i + 2]);
                break;
            }
        return failure;
    }

    testsupport::VirtualDisplay m_display;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    Ref<Layer> m_layer;
};

// Each pixel lands where it belongs, in either pixel format, and the
// window follows a larger drawable (the shared segment grows with it).
TEST_F(SharedImageWindowTest, TheWindowShowsEachPresentedPicturePixelForPixel)
{
    startDisplay();
    for (PixelFormat format : {PixelFormat::BGRA8Unorm, PixelFormat::RGBA8Unorm}) {
        SCOPED_TRACE(format == PixelFormat::BGRA8Unorm ? "BGRA8Unorm" : "RGBA8Unorm");
        resizeWindow(64, 48);
        makeLayer(format, 64, 48);
        Ref<Error> error;
        ASSERT_TRUE(m_layer->setX11Window(m_display.name().c_str(), m_window, &error)) << error->localizedDescription();
        EXPECT_TRUE(m_layer->presentsToX11Window());
        EXPECT_TRUE(m_layer->isOffscreen()) << "the drawables stay the layer's own images";

        std::vector<uint8_t> first = shmTestPicture(64, 48, 0);
        presentPicture(first, 64, 48);
        EXPECT_TRUE(windowComesToShow(first, 64, 48));
        ASSERT_TRUE(m_layer->presentedTexture());
        EXPECT_EQ(metaltest::MetalTest::readBack(m_layer->presentedTexture().get()).size(), first.size());

        resizeWindow(100, 70);
        m_layer->setDrawableSize(Size{100, 70, 1});
        std::vector<uint8_t> larger = shmTestPicture(100, 70, 9);
        presentPicture(larger, 100, 70);
        EXPECT_TRUE(windowComesToShow(larger, 100, 70));
        m_layer = nullptr;
    }
}

// Frames committed back to back, as many in flight as the layer's drawables
// allow: the segments are reused only once the server has read them, so
// the window ends with the last picture.
TEST_F(SharedImageWindowTest, FramesInFlightEndWithTheLastPicture)
{
    startDisplay();
    makeLayer(PixelFormat::BGRA8Unorm, 64, 48);
    ASSERT_TRUE(m_layer->setX11Window(m_display.name().c_str(), m_window));
    std::vector<uint8_t> picture;
    for (uint8_t frame = 0; frame < 24; ++frame) {
        picture = shmTestPicture(64, 48, uint8_t(frame * 10));
        presentPicture(picture, 64, 48, false);
    }
    device()->waitIdle();
    EXPECT_TRUE(windowComesToShow(picture, 64, 48));
    for (int wait = 0; wait < 500 && m_layer->presentedCount() < 24; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_layer->presentedCount(), 24u);
}

// A server without MIT-SHM: the layer refuses the window, naming why, and
// stays as it was, ready for a window surface instead.
TEST_F(SharedImageWindowTest, AServerWithoutSharedMemoryLeavesTheLayerToTheSwapchain)
{
    startDisplay({"-extension", "MIT-SHM"});
    makeLayer(PixelFormat::BGRA8Unorm, 64, 48);
    Ref<Error> error;
    EXPECT_FALSE(m_layer->setX11Window(m_display.name().c_str(), m_window, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Error::Unsupported);
    EXPECT_NE(error->localizedDescription().find("MIT-SHM"), std::string::npos) << error->localizedDescription();
    EXPECT_FALSE(m_layer->presentsToX11Window());

    VkXcbSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR};
    info.connection = m_connection;
    info.window = m_window;
    auto instance = static_cast<VkInstance>(device()->vulkanInstanceHandle());
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateXcbSurfaceKHR(instance, &info, nullptr, &surface), VK_SUCCESS);
    ASSERT_TRUE(m_layer->setSurface(reinterpret_cast<uint64_t>(surface)));
    Ref<Drawable> drawable = m_layer->nextDrawable();
    ASSERT_TRUE(drawable);
    Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
    encodeEmptyPass(commandBuffer.get(), clearPass(drawable->texture(), ClearColor{0, 1, 0, 1}));
    commandBuffer->presentDrawable(drawable.get());
    commitAndWait(commandBuffer.get());
    drawable = nullptr;
    m_layer = nullptr;
    vkDestroySurfaceKHR(instance, surface, nullptr);
}

// What a present costs in memory: a BGRA image goes from the graphics
// processor straight into the X server's shared segment of its drawable,
// so the layer holds nothing besides its drawables' images; an RGBA one
// has its bytes swapped by a copy on the processor, from a buffer of its
// own per drawable. The window shows each picture either way.
TEST_F(SharedImageWindowTest, BgraPresentsNeedNoCopyOfTheirImageOnTheProcessor)
{
    struct Case {
        PixelFormat format;
        uint64_t allocationsPerDrawable; // its image, and the copy if any
    };
    const Case cases[] = {{PixelFormat::BGRA8Unorm, 1}, {PixelFormat::RGBA8Unorm, 2}};
    startDisplay();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.format == PixelFormat::BGRA8Unorm ? "BGRA8Unorm" : "RGBA8Unorm");
        makeLayer(test.format, 64, 48);
        ASSERT_TRUE(m_layer->setX11Window(m_display.name().c_str(), m_window));
        device()->waitIdle();
        const uint64_t before = device()->allocationCount();
        std::vector<uint8_t> picture;
        const size_t drawables = m_layer->maximumDrawableCount();
        for (size_t frame = 0; frame < 2 * drawables; ++frame) {
            picture = shmTestPicture(64, 48, uint8_t(frame * 20));
            presentPicture(picture, 64, 48);
        }
        device()->waitIdle();
        EXPECT_TRUE(windowComesToShow(picture, 64, 48));
        EXPECT_EQ(device()->allocationCount() - before, drawables * test.allocationsPerDrawable);
        m_layer = nullptr;
    }
}

} // namespace
