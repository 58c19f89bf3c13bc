// The OpenGL back end on a real driver (Mesa's llvmpipe through an EGL
// surfaceless context): what it uploads and draws is read back with
// glReadPixels.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "NGLOpenGLEGLContext.h"
#include "NGLOpenGLFrameBuffer.h"
#include "NGLOpenGLStateManager.h"
#include "NGLOpenGLTexture.h"
#include "TestSupport.h"

namespace egldrawingtests {

constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 24;
using Rgba = std::array<uint8_t, 4>;

class EglDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIOpenGL;
        m_context = NGLOpenGLEGLContext::surfacelessContext(params, kWidth, kHeight);
        ASSERT_TRUE(m_context) << "no EGL surfaceless OpenGL context";
        m_context->lock();
        m_manager = NGLOpenGL(NGLStateManager::stateManager(m_context));
        ASSERT_TRUE(m_manager);
        m_manager->setViewPort(0, 0, kWidth, kHeight, false);
    }
    void TearDown() override
    {
        if (m_manager)
            m_manager->cleanup();
        m_manager = nullptr;
        if (m_context)
            m_context->unlock();
        m_context = nullptr;
    }
    Rgba pixelAt(int32_t x, int32_t y)
    {
        Rgba pixel{};
        m_manager->readPixels(x, y, 1, 1, pixel.data(), NGLTextureFormatRGBA8888);
        return pixel;
    }
    NSmartPtr<NGLOpenGLTexture> texture()
    {
        NSmartPtr<NGLOpenGLTexture> made = NNew<NGLOpenGLTexture>();
        made->setStateManager(m_manager);
        return made;
    }
    // Binds a frame buffer over the texture, so that readPixels reads it.
    NSmartPtr<NGLOpenGLFrameBuffer> readThrough(NGLOpenGLTexture* target, bool depth = false, bool stencil = false)
    {
        NSmartPtr<NGLOpenGLFrameBuffer> frameBuffer = NNew<NGLOpenGLFrameBuffer>();
        frameBuffer->setStateManager(m_manager);
        frameBuffer->init(depth, stencil);
        frameBuffer->bindTextureWithRenderBuffer(target);
        m_manager->setFrameBuffer(frameBuffer);
        return frameBuffer;
    }

    NSmartPtr<NGLOpenGLEGLContext> m_context;
    NSmartPtr<NGLOpenGLStateManager> m_manager;
};

// readPixels counts y from the bottom and gives the bottom row first.
TEST_F(EglDrawing, ReadPixelsGivesTheBottomRowFirst)
{
    m_manager->setClearColor(0, 0, 1, 1);
    m_manager->clearBuffer(NGLClearColor);
    m_manager->setScissorTest(true);
    m_manager->setScissor(NRect{{0, 0}, {double(kWidth), 2}});
    m_manager->setClearColor(1, 0, 0, 1);
    m_manager->clearBuffer(NGLClearColor);
    m_manager->setScissorTest(false);
    std::vector<uint8_t> rows(4 * kWidth * kHeight);
    ASSERT_EQ(m_manager->readPixels(0, 0, kWidth, kHeight, rows.data(), NGLTextureFormatRGBA8888), NResultOK);
    EXPECT_EQ(rows[0], 255);
    EXPECT_EQ(rows[4 * kWidth * (kHeight - 1) + 2], 255);
    EXPECT_EQ(pixelAt(0, 1), Rgba({255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(0, 2), Rgba({0, 0, 255, 255}));
}

// Every depth and stencil combination gives a complete frame buffer, its
// clears reach the texture, and the main frame buffer comes back after.
TEST_F(EglDrawing, FrameBuffersAreCompleteWithEveryDepthAndStencilCombination)
{
    const bool combinations[][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& combination : combinations) {
        NSmartPtr<NGLOpenGLTexture> target = texture();
        target->initEmpty({8, 4});
        NSmartPtr<NGLOpenGLFrameBuffer> frameBuffer = readThrough(target, combination[0], combination[1]);
        EXPECT_EQ(NGLGL().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE))
            << combination[0] << combination[1];
        m_manager->setClearColor(0, 1, 0, 1);
        m_manager->clearBuffer(NGLClearColor | NGLClearDepth | NGLClearStencil);
        EXPECT_EQ(pixelAt(7, 3), Rgba({0, 255, 0, 255}));
        m_manager->setMainFrameBuffer();
        GLint bound = -1;
        NGLGL().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), m_context->frameBufferObject());
        frameBuffer->cleanup();
        target->cleanup();
    }
}

// A flipped 3 x 2 RGB565 upload right after an upload with long rows: the
// texture's bottom row is the source's last row, every texel in place.
TEST_F(EglDrawing, AFlippedUploadAfterLongRowsKeepsEveryTexel)
{
    NSmartPtr<NGLOpenGLTexture> uploaded = texture();
    std::vector<uint8_t> wide(4 * 16 * 2, 0x80);
    ASSERT_EQ(uploaded->setBytes(wide.data(), {3, 2}, NGLTextureFormatRGBA8888, 64, false), NResultOK);
    // Row 0 red, green, blue; row 1 white, black, red (RGB565).
    const uint16_t source[2][3] = {{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0x0000, 0xF800}};
    ASSERT_EQ(uploaded->setBytes(source, {3, 2}, NGLTextureFormatRGB565, 6, true), NResultOK);
    NSmartPtr<NGLOpenGLFrameBuffer> frameBuffer = readThrough(uploaded);
    std::vector<uint8_t> texels(4 * 3 * 2);
    m_manager->readPixels(0, 0, 3, 2, texels.data(), NGLTextureFormatRGBA8888);
    const Rgba expected[6] = {{255, 255, 255, 255}, {0, 0, 0, 255},   {255, 0, 0, 255},
                              {255, 0, 0, 255},     {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Rgba({texels[4 * i], texels[4 * i + 1], texels[4 * i + 2], texels[4 * i + 3]}), expected[i])
            << "texel " << i;
    m_manager->setMainFrameBuffer();
    frameBuffer->cleanup();
    uploaded->cleanup();
}

} // namespace egldrawingtests
