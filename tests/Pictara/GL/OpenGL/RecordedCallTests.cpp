// The OpenGL back end through a recording function table: which calls the
// state manager, buffers, textures and programs send, with no driver.
#include <gtest/gtest.h>

#include <cstring>

#include "NGLOpenGLFrameBuffer.h"
#include "NGLOpenGLProgram.h"
#include "NGLOpenGLStateManager.h"
#include "NGLOpenGLTexture.h"
#include "NGLOpenGLVertexBuffer.h"
#include "TestSupport.h"

namespace recordedcalltests {

// The recorder takes the place of a driver. It is declared before the manager, so it exists before
// SetUp makes the manager and is destroyed only after the manager's pointer is released.
class Recorded : public ::testing::Test {
protected:
    void SetUp() override
    {
        // EXPECT_DEATH matches what the dying process writes to stderr, so the debug output has to
        // go there for the message in ReadPixelsAcceptsRGBAOnly to be found.
        testsupport::routeDebugOutputToStderr();
        m_manager = NNew<NGLOpenGLStateManager>();
        // Puts the cached state at a known start. Calls recorded up to here are then dropped, so
        // each test counts from zero.
        m_manager->invalidateState();
        m_recorder.clear();
    }
    void TearDown() override { m_manager->cleanup(); }

    template <class T> NSmartPtr<T> attached(NSmartPtr<T> resource)
    {
        resource->setStateManager(m_manager);
        return resource;
    }
    NSmartPtr<NGLOpenGLTexture> texture() { return attached(NNew<NGLOpenGLTexture>()); }

    NGLOpenGLRecorder m_recorder;
    NSmartPtr<NGLOpenGLStateManager> m_manager;
};

TEST_F(Recorded, CachedSettersSendAValueOnlyWhenItChanges)
{
    m_manager->setDepthTest(true);
    m_manager->setDepthTest(true);
    EXPECT_EQ(m_recorder.count("glEnable"), 1u);
    EXPECT_EQ(m_recorder.calls()[0].arguments, std::vector<int64_t>{GL_DEPTH_TEST});

    // Forgotten state is sent again.
    m_manager->invalidateState();
    m_manager->setDepthTest(true);
    EXPECT_EQ(m_recorder.count("glEnable"), 2u);

    m_recorder.clear();
    m_manager->setViewPort(0, 0, 10, 20, false);
    m_manager->setViewPort(0, 0, 10, 20, false);
    m_manager->setFrontFaceCCW(true); // the value after invalidateState
    m_manager->setFrontFaceCCW(false);
    m_manager->setPolygonOffset(true);
    m_manager->setPolygonOffset(true);
    EXPECT_EQ(m_recorder.count("glViewport"), 1u);
    // Of the two calls only the change to clockwise is sent. ASSERT stops the test on a wrong
    // count, because the next line reads the first entry.
    ASSERT_EQ(m_recorder.count("glFrontFace"), 1u);
    EXPECT_EQ(m_recorder.callsTo("glFrontFace")[0].arguments[0], GL_CW);
    EXPECT_EQ(m_recorder.count("glPolygonOffset"), 1u);
}

TEST_F(Recorded, BlendFactorsAreSentOnlyInTheCustomMode)
{
    m_manager->setBlend(NGLBlendingModeAlpha);
    // In alpha mode the factors are dropped and not kept for later: blendFunc gives back 0 for the
    // first one, not the 1 passed here. The -1 start values show that it wrote something.
    m_manager->setBlendFunc(1, 0, 1, 0);
    EXPECT_EQ(m_recorder.count("glBlendFuncSeparate"), 0u);
    NGLBlendingScaleFactor sc = -1, dc = -1, sa = -1, da = -1;
    m_manager->blendFunc(sc, dc, sa, da);
    EXPECT_EQ(sc, 0);

    m_manager->setBlend(NGLBlendingModeCustom);
    m_manager->setBlendFunc(NGLBlendingScaleFactorOne, NGLBlendingScaleFactorZero, NGLBlendingScaleFactorSourceAlpha,
                            NGLBlendingScaleFactorOneMinusDestinationAlpha);
    ASSERT_EQ(m_recorder.count("glBlendFuncSeparate"), 1u);
    EXPECT_EQ(m_recorder.callsTo("glBlendFuncSeparate")[0].arguments,
              (std::vector<int64_t>{GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA}));
}

TEST_F(Recorded, OnlyTheDerivativesExtensionIsProbedAndCached)
{
    // Extension 1 is answered with false without asking the driver, and the cache then holds 0 for
    // it.
    EXPECT_FALSE(m_manager->isExtensionSupported(1));
    EXPECT_EQ(m_manager->cachedExtension(1), 0);
    EXPECT_EQ(m_recorder.count("glGetIntegerv"), 0u);

    // The driver's answer has to be in place before the first question, since the result is
    // cached: the second question sends no glGetIntegerv.
    m_recorder.setInteger(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_DONT_CARE);
    EXPECT_TRUE(m_manager->isExtensionSupported(NGLExtensionShaderDerivatives));
    EXPECT_TRUE(m_manager->isExtensionSupported(NGLExtensionShaderDerivatives));
    EXPECT_EQ(m_recorder.count("glGetIntegerv"), 1u);
    EXPECT_EQ(m_manager->cachedExtension(NGLExtensionShaderDerivatives), 1);
}

// A minimised window has a viewport of no pixels: the frame goes on
// without one instead of aborting.
TEST_F(Recorded, AViewportWithoutPixelsIsNotSent)
{
    m_manager->setViewPort(0, 0, 30, 20, false);
    const int32_t sizes[][2] = {{0, 0}, {0, 20}, {30, 0}, {-1, 5}};
    for (const auto& size : sizes)
        m_manager->setViewPort(0, 0, size[0], size[1], false);
    EXPECT_EQ(m_recorder.count("glViewport"), 1u);
    int32_t x, y, width, height;
    // The refused sizes have not replaced the stored viewport either, so the cache still matches
    // what the driver was last sent.
    m_manager->getViewPort(x, y, width, height);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 20);
}

// The uniform limits are quartered only for a vendor whose name has the
// word ATI, not for every "Corporation".
TEST_F(Recorded, TheVendorCheckMatchesTheWordATIOnly)
{
    // The match ignores case and needs ATI to stand as a word: brackets may enclose it, but a
    // letter next to it, as in Xati or in the middle of Corporation, rules it out.
    const struct {
        const char* vendor;
        bool ati;
    } rows[] = {{"ATI Technologies Inc.", true},
                {"ati", true},
                {"NVIDIA Corporation", false},
                {"Intel Corporation", false},
                {"Mesa/X.org", false},
                {"Collabora Ltd", false},
                {"", false},
                {"Xati", false},
                {"(ATI)", true}};
    for (const auto& row : rows) {
        EXPECT_EQ(NGLOpenGLVendorIsATI(row.vendor), row.ati) << row.vendor;
        // Each row has its own recorder and manager, so no limit cached for one vendor reaches the
        // next. The vendor and the limit are set before the manager can ask for them; a match
        // turns 1024 into 1024 / 4 = 256.
        NGLOpenGLRecorder recorder;
        recorder.setString(GL_VENDOR, row.vendor);
        recorder.setInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS, 1024);
        NSmartPtr<NGLOpenGLStateManager> manager = NNew<NGLOpenGLStateManager>();
        manager->invalidateState();
        EXPECT_EQ(manager->getMaxVertexUniformComponents(), row.ati ? 256 : 1024) << row.vendor;
    }
}

TEST_F(Recorded, DrawingWithoutIndicesDrawsArraysFromTheOffsetVertex)
{
    NSmartPtr<NGLOpenGLVertexBuffer> buffer = attached(NNew<NGLOpenGLVertexBuffer>());
    NGLModelSettings settings;
    settings.vertexComponents = 3;
    settings.vertexSize = 3;
    const float vertices[18] = {};
    // Without indices the last argument is the vertex count, 18 floats / 3 per vertex = 6, which
    // is what draw uses when no count is given.
    ASSERT_EQ(buffer->init(&settings, vertices, 18, nullptr, 6), NResultOK);
    m_recorder.clear();
    buffer->draw(NGLPolygonTypeTriangles, 3, 0);
    // draw takes the count before the offset, but glDrawArrays takes the first vertex before the
    // count, so 4, 2 arrives as 2, 4.
    buffer->draw(NGLPolygonTypeTriangleStrip, 4, 2);
    buffer->draw(NGLPolygonTypeLines);
    EXPECT_EQ(m_recorder.count("glDrawElements"), 0u);
    ASSERT_EQ(m_recorder.count("glDrawArrays"), 3u);
    EXPECT_EQ(m_recorder.callsTo("glDrawArrays")[0].arguments, (std::vector<int64_t>{GL_TRIANGLES, 0, 3}));
    EXPECT_EQ(m_recorder.callsTo("glDrawArrays")[1].arguments, (std::vector<int64_t>{GL_TRIANGLE_STRIP, 2, 4}));
    EXPECT_EQ(m_recorder.callsTo("glDrawArrays")[2].arguments, (std::vector<int64_t>{GL_LINES, 0, 6}));

    // With indices, the offset is a byte offset into the index buffer.
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    NSmartPtr<NGLOpenGLVertexBuffer> indexed = attached(NNew<NGLOpenGLVertexBuffer>());
    ASSERT_EQ(indexed->init(&settings, vertices, 18, indices, 6), NResultOK);
    m_recorder.clear();
    // 12 bytes are three 4-byte indices, so the draw starts at the second triangle, 2, 1, 3.
    indexed->draw(NGLPolygonTypeTriangles, 3, 12);
    ASSERT_EQ(m_recorder.count("glDrawElements"), 1u);
    EXPECT_EQ(m_recorder.callsTo("glDrawElements")[0].arguments,
              (std::vector<int64_t>{GL_TRIANGLES, 3, GL_UNSIGNED_INT, 12}));
    buffer->cleanup();
    indexed->cleanup();
}

TEST_F(Recorded, AFrameBufferAllocatesRenderBufferStorageOncePerSize)
{
    const struct {
        bool depth;
        bool stencil;
        GLenum format;
        std::vector<GLenum> attachments;
    } rows[] = {
        {true, false, GL_DEPTH_COMPONENT24, {GL_DEPTH_ATTACHMENT}},
        {false, true, GL_STENCIL_INDEX8, {GL_STENCIL_ATTACHMENT}},
        {true, true, GL_DEPTH24_STENCIL8, {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}},
    };
    for (const auto& row : rows) {
        // The first two have the same size and must share one allocation; the third differs in
        // width alone, which is enough to need a new one.
        NSmartPtr<NGLOpenGLTexture> first = texture();
        NSmartPtr<NGLOpenGLTexture> second = texture();
        NSmartPtr<NGLOpenGLTexture> larger = texture();
        first->initEmpty({32, 16});
        second->initEmpty({32, 16});
        larger->initEmpty({64, 16});
        NSmartPtr<NGLOpenGLFrameBuffer> frameBuffer = attached(NNew<NGLOpenGLFrameBuffer>());
        ASSERT_EQ(frameBuffer->init(row.depth, row.stencil), NResultOK);
        m_recorder.clear();
        frameBuffer->bindTextureWithRenderBuffer(first);
        frameBuffer->bindTextureWithRenderBuffer(second);
        ASSERT_EQ(m_recorder.count("glRenderbufferStorage"), 1u) << row.format;
        EXPECT_EQ(m_recorder.callsTo("glRenderbufferStorage")[0].arguments,
                  (std::vector<int64_t>{GL_RENDERBUFFER, row.format, 32, 16}));
        // From here to the end of the loop body this vector hides the fixture's attached(), so
        // resources must be made above it.
        std::vector<GLenum> attached;
        // Argument 1 of glFramebufferRenderbuffer is the attachment point. The list must match
        // exactly, so the second bind of the same size attaches nothing again, and the combined
        // format is attached at depth and at stencil separately.
        for (const NGLOpenGLCall& call : m_recorder.callsTo("glFramebufferRenderbuffer"))
            attached.push_back(GLenum(call.arguments[1]));
        EXPECT_EQ(attached, row.attachments) << row.format;
        frameBuffer->bindTextureWithRenderBuffer(larger);
        EXPECT_EQ(m_recorder.count("glRenderbufferStorage"), 2u);
        frameBuffer->cleanup();
        first->cleanup();
        second->cleanup();
        larger->cleanup();
    }
}

TEST_F(Recorded, TextureUploadsRefuseFormatOneAndRegionsOutsideTheTexture)
{
    NSmartPtr<NGLOpenGLTexture> refused = texture();
    const uint8_t pixels[4 * 4 * 4] = {};
    // The format is checked before an OpenGL texture is made, so a refused upload leaves no object
    // behind, and updateRegion then has nothing to write into.
    EXPECT_EQ(refused->setBytes(pixels, {2, 2}, NGLTextureFormatUnsupported, 8, false), NResultFail);
    EXPECT_EQ(refused->textureObject(), 0u);
    EXPECT_EQ(m_recorder.count("glGenTextures"), 0u);
    EXPECT_EQ(refused->updateRegion(pixels, {{0, 0}, {1, 1}}, NGLTextureFormatRGBA8888, 4, false), NResultNotReady);

    NSmartPtr<NGLOpenGLTexture> texture4 = texture();
    ASSERT_EQ(texture4->setBytes(pixels, {4, 4}, NGLTextureFormatRGBA8888, 16, false), NResultOK);
    // A region must lie wholly inside the 4 x 4 texture and must not be empty: x 1 + width 4 = 5
    // is too wide, while the single texel at 3, 3 just fits.
    const struct {
        NIntRect rect;
        NResult result;
    } rows[] = {
        {{{0, 0}, {4, 4}}, NResultOK},
        {{{1, 0}, {4, 1}}, NResultInvalidArguments}, // one past the right edge
        {{{0, 1}, {1, 4}}, NResultInvalidArguments},
        {{{-1, 0}, {1, 1}}, NResultInvalidArguments},
        {{{0, 0}, {0, 1}}, NResultInvalidArguments},
        {{{3, 3}, {1, 1}}, NResultOK},
    };
    for (const auto& row : rows) {
        m_recorder.clear();
        EXPECT_EQ(texture4->updateRegion(pixels, row.rect, NGLTextureFormatRGBA8888, 16, false), row.result);
        EXPECT_EQ(m_recorder.count("glTexSubImage2D"), row.result == NResultOK ? 1u : 0u);
    }
    // The region fits, but its format is not the one the texture was made with, which alone makes
    // the update fail.
    EXPECT_EQ(texture4->updateRegion(pixels, {{0, 0}, {1, 1}}, NGLTextureFormatL8, 1, false), NResultFail);
    texture4->cleanup();
}

// Rows of a flipped upload are staged bottom first, each padded to an even
// pixel count for 2-byte pixels, and the unpack row length matches the
// staged rows rather than the previous upload's.
TEST_F(Recorded, AFlippedUploadStagesRowsUpsideDownWithTheirOwnRowLength)
{
    NSmartPtr<NGLOpenGLTexture> texture3x2 = texture();
    const uint16_t source[2][5] = {{0x1111, 0x1112, 0x1113, 0, 0}, {0x2221, 0x2222, 0x2223, 0, 0}};
    texture3x2->packBytes(source, {3, 2}, 2, 10, true);
    const std::vector<uint8_t>& staged = texture3x2->stagingBytes();
    // Three pixels are padded to four: 4 x 2 bytes x 2 rows = 16. That keeps each row a multiple
    // of 4 bytes, OpenGL's default unpack alignment.
    ASSERT_EQ(staged.size(), 16u);
    uint16_t rows[2][4];
    std::memcpy(rows, staged.data(), 16);
    EXPECT_EQ(rows[0][0], 0x2221);
    EXPECT_EQ(rows[0][2], 0x2223);
    EXPECT_EQ(rows[1][0], 0x1111);
    EXPECT_EQ(rows[1][2], 0x1113);

    // An unflipped upload with long rows, then a flipped one.
    const uint8_t wide[64 * 4] = {};
    // 128 bytes / 4 per pixel give a row length of 32 pixels. If the next upload kept it, OpenGL
    // would look for the second row 32 pixels on instead of the staged 4.
    texture3x2->setBytes(wide, {3, 2}, NGLTextureFormatRGBA8888, 128, false);
    m_recorder.clear();
    texture3x2->setBytes(source, {3, 2}, NGLTextureFormatRGB565, 10, true);
    std::vector<int64_t> rowLengths;
    for (const NGLOpenGLCall& call : m_recorder.callsTo("glPixelStorei"))
        if (call.arguments[0] == GL_UNPACK_ROW_LENGTH)
            rowLengths.push_back(call.arguments[1]);
    EXPECT_EQ(rowLengths, std::vector<int64_t>{4});
    EXPECT_TRUE(texture3x2->stagingBytes().empty());
    texture3x2->cleanup();
}

TEST_F(Recorded, ProgramsFindAttributesAndRefuseAbsentTextureUniforms)
{
    m_recorder.setLocation("a_vertex_0", 3);
    m_recorder.setLocation("a_vertex_1", 5);
    m_recorder.setLocation("a_texCoord", 1);
    NSmartPtr<NGLOpenGLProgram> program = attached(NNew<NGLOpenGLProgram>());
    ASSERT_EQ(
        program->initWithVertexAndFragmentCode(NString::stringWithUTF8String("v"), NString::stringWithUTF8String("f")),
        NResultOK);
    // The first argument picks the attribute and the second its place in a sequence. -1 stands for
    // no location, as for the third vertex and for attribute 1.
    EXPECT_EQ(program->attributeLocation(0, 0), 3);
    EXPECT_EQ(program->attributeLocation(0, 1), 5);
    EXPECT_EQ(program->attributeLocation(0, 2), -1);
    EXPECT_EQ(program->attributeLocation(2, 0), 1);
    EXPECT_EQ(program->attributeLocation(1, 0), -1);

    NSmartPtr<NGLOpenGLTexture> texture1 = texture();
    const uint8_t pixel[4] = {};
    texture1->setBytes(pixel, {1, 1}, NGLTextureFormatRGBA8888, 4, false);
    m_recorder.clear();
    // The texture is already uploaded, so the refusal comes from the absent uniform alone, before
    // anything is bound.
    EXPECT_EQ(program->setTexture(NGLUniform::absent(), texture1, 0), NResultInvalidArguments);
    EXPECT_TRUE(m_recorder.calls().empty());

    // Attributes: a missing one is not enabled; deactivate disables up to
    // the highest location enabled.
    EXPECT_FALSE(program->setNormal(0, 3, 8, 12));
    // Sequence index 1 leads to location 5, and the stride of 8 floats becomes 32 bytes.
    EXPECT_TRUE(program->setVertex(1, 3, 8, 0));
    EXPECT_EQ(m_recorder.callsTo("glVertexAttribPointer")[0].arguments,
              (std::vector<int64_t>{5, 3, GL_FLOAT, GL_FALSE, 32, 0}));
    m_recorder.clear();
    // Only location 5 was enabled, but locations 0 to 5 are all disabled, which makes six calls.
    program->deactivate();
    EXPECT_EQ(m_recorder.count("glDisableVertexAttribArray"), 6u);
    texture1->cleanup();
    program->cleanup();
}

// Nothing waits for an OpenGL frame to complete, so what a frame kept
// goes when it ends, frame after frame.
TEST_F(Recorded, EndingAFrameReleasesWhatTheFrameKept)
{
    NSmartPtr<NGLOpenGLTexture> kept = NNew<NGLOpenGLTexture>();
    const int32_t alone = kept->retainCount();
    for (int frame = 0; frame < 3; ++frame) {
        m_manager->beginRendering(true);
        m_manager->retainTillFrameRenderingComplete(kept);
        // Keeping the same object twice takes two references, and the end of the frame gives both
        // back.
        m_manager->retainTillFrameRenderingComplete(kept);
        EXPECT_EQ(kept->retainCount(), alone + 2);
        EXPECT_EQ(m_manager->endRendering(false), NResultOK);
        EXPECT_EQ(kept->retainCount(), alone) << "frame " << frame;
        EXPECT_EQ(m_manager->framesInFlight(), 0u);
    }
}

TEST_F(Recorded, ReadPixelsAcceptsRGBAOnly)
{
    uint8_t pixel[4];
    EXPECT_EQ(m_manager->readPixels(1, 2, 1, 1, pixel, NGLTextureFormatRGBA8888), NResultOK);
    EXPECT_EQ(m_recorder.callsTo("glReadPixels")[0].arguments[4], GL_RGBA);
    // The refused format aborts the process, so it is tried in the child process that EXPECT_DEATH
    // runs.
    EXPECT_DEATH(m_manager->readPixels(0, 0, 1, 1, pixel, NGLTextureFormatBGRA8888), "Invalid readPixels format");
}

} // namespace recordedcalltests
