/*
 * Sets up the Metal context and state manager a test draws with, and wraps the steps of a frame:
 * begin and clear, fill, read back. The manager comes straight from the context or, after
 * useRenderManager, from a render manager, and that choice decides how TearDown cleans up.
 * beginFrame has to come before fillRect, which keeps its program between calls but makes a new
 * quad each time. Whatever the manager made is released before the manager itself.
 */
#include "MetalBackEndSupport.h"

#include "Linux/NMainThreadDispatcher.h"
#include "NGLMetalEngineLibrary.h"
#include "NMutableDictionary.h"
#include "NTransform.h"

namespace metalgl {

std::array<float, 16> pixelProjection(int32_t width, int32_t height)
{
    // Zero is the bottom edge, matching the origin of pixelAt. With a width of 64, x = 0, 32 and
    // 64 land on -1, 0 and 1 in clip space.
    NTransform ortho = NTransform::makeOrtho(0, float(width), 0, float(height), -1, 1);
    std::array<float, 16> matrix;
    std::copy(ortho.m, ortho.m + 16, matrix.begin());
    return matrix;
}

void MetalBackEndTest::SetUp()
{
    MetalTest::SetUp();
    // vertexComponents counts all floats of a vertex and vertexSize those of its position; they
    // are equal here because the layout holds nothing else.
    m_positionLayout = NGLModelSettings();
    m_positionLayout.vertexComponents = 3;
    m_positionLayout.vertexSize = 3;
    makeManager(false);
}

void MetalBackEndTest::makeManager(bool offscreen)
{
    m_layer = vmtl::Layer::layer();
    m_layer->setDrawableSize(vmtl::Size{kWidth, kHeight, 1});
    NGLContextParams params;
    params.api = NGLAPIMetal;
    params.depthBuffer = true;
    params.offscreen = offscreen;
    m_context = NGLMetalLayerContext::layerContext(params, device(), m_layer.get());
    m_manager = NGLMetal(NGLStateManager::stateManager(m_context));
    ASSERT_TRUE(m_manager);
}

void MetalBackEndTest::useOffscreenContext()
{
    // Everything tied to the old context goes first. The base SetUp is then called directly, since
    // this class's own would make an on-screen manager again; m_positionLayout keeps its values.
    TearDown();
    MetalTest::SetUp();
    makeManager(true);
}

void MetalBackEndTest::useRenderManager()
{
    // The context is kept and only its manager is replaced. Call this before the first fillRect,
    // because a fill program already made belongs to the old manager.
    m_manager->cleanup();
    m_renderManager = NGLRenderManager::renderManager(m_context);
    m_manager = NGLMetal(m_renderManager->stateManager());
    ASSERT_TRUE(m_manager);
}

void MetalBackEndTest::TearDown()
{
    // The manager is null if set-up failed early. Otherwise a frame left open is ended and the GPU
    // finishes before its resources are released.
    if (m_manager) {
        m_manager->endRendering(false);
        m_manager->waitIdle();
    }
    m_fillProgram = nullptr;
    m_fillQuad = nullptr;
    // With a render manager, its cleanup takes the place of the state manager's, and tasks posted
    // to the main thread run while both objects are still held.
    if (m_renderManager) {
        m_renderManager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    } else if (m_manager) {
        m_manager->cleanup();
    }
    m_manager = nullptr;
    // Null also steers the next TearDown, after useOffscreenContext, back to the state manager's
    // own cleanup.
    m_renderManager = nullptr;
    m_context = nullptr;
    m_layer = nullptr;
    MetalTest::TearDown();
}

NSmartPtr<NGLMetalProgram> MetalBackEndTest::engineProgram(const char* vertex, const char* fragment,
                                                           const std::vector<UniformRow>& uniforms)
{
    NSmartPtr<NMutableDictionary> table = NMutableDictionary::mutableDictionary();
    // Rows may share a location if their stages differ, as the two of fillRect do at location 0.
    for (const UniformRow& row : uniforms)
        table->setObjectForKey(NGLUniformValue::uniformValue(NGLUniform{row.location, 0, row.stage}),
                               NString::stringWithUTF8String(row.name));
    NSmartPtr<NData> library = NData::dataWithBytesNoCopy(const_cast<void*>(NGLMetalEngineLibraryBytes()),
                                                          NGLMetalEngineLibraryLength(), false);
    NSmartPtr<NGLMetalProgram> program = NQueryClass<NGLMetalProgram>(m_manager->createProgram().get());
    program->setStateManager(m_manager);
    NResult result = program->initWithVertexAndFragmentNamesInLibrary(library, NString::stringWithUTF8String(vertex),
                                                                      NString::stringWithUTF8String(fragment), table);
    // This check is not fatal, so the program is returned even when it failed to initialise.
    EXPECT_EQ(result, NResultOK) << vertex << " " << fragment;
    return program;
}

NSmartPtr<NGLMetalVertexBuffer> MetalBackEndTest::vertexBuffer(NGLModelSettings& settings,
                                                               const std::vector<float>& vertices,
                                                               const std::vector<uint32_t>& indices)
{
    NSmartPtr<NGLMetalVertexBuffer> buffer = NQueryClass<NGLMetalVertexBuffer>(m_manager->createVertexBuffer().get());
    buffer->setStateManager(m_manager);
    // Without indices the count is that of the vertices: the 18 floats of fillRect's quad at 3 per
    // vertex give 6. vertexComponents must not be zero.
    uint32_t indexCount =
        indices.empty() ? uint32_t(vertices.size() / settings.vertexComponents) : uint32_t(indices.size());
    EXPECT_EQ(buffer->init(&settings, vertices.data(), uint32_t(vertices.size()),
                           indices.empty() ? nullptr : indices.data(), indexCount),
              NResultOK);
    return buffer;
}

void MetalBackEndTest::beginFrame(float red, float green, float blue, float alpha)
{
    // A failure returns from this function only; the calling test goes on.
    ASSERT_EQ(m_manager->beginRendering(!m_context->params().offscreen), NResultOK);
    m_manager->setViewPort(0, 0, kWidth, kHeight, false);
    m_manager->setClearColor(red, green, blue, alpha);
    m_manager->clearBuffer(NGLClearColor | NGLClearDepth);
}

void MetalBackEndTest::fillRect(int32_t x, int32_t y, int32_t width, int32_t height, const float color[4])
{
    if (!m_fillProgram)
        m_fillProgram = engineProgram("filling_vertex", "filling_pixel", {{"u_mvpMatrix", 0, 0}, {"u_color", 0, 1}});
    float left = float(x), right = float(x + width), bottom = float(y), top = float(y + height);
    // Two counter-clockwise triangles share the diagonal from bottom left to top right.
    std::vector<float> quad = {left, bottom, 0, right, bottom, 0, right, top, 0,
                               left, bottom, 0, right, top,    0, left,  top, 0};
    m_fillQuad = vertexBuffer(m_positionLayout, quad);
    m_fillProgram->activate();
    std::array<float, 16> projection = pixelProjection(kWidth, kHeight);
    m_fillProgram->setUniformMatrix4fv(m_fillProgram->uniformLocation("u_mvpMatrix"), projection.data());
    m_fillProgram->setUniform4fv(m_fillProgram->uniformLocation("u_color"), color);
    m_fillQuad->bind();
    m_fillQuad->connectToEffect(nullptr, 0);
    m_fillQuad->draw(NGLPolygonTypeTriangles);
    // The next call overwrites m_fillQuad, so the frame itself has to hold the buffer until the
    // GPU has drawn it.
    m_manager->retainTillFrameRenderingComplete(m_fillQuad);
}

Rgba MetalBackEndTest::pixelAt(int32_t x, int32_t y)
{
    // Zeroed, so a read that writes nothing yields transparent black.
    Rgba pixel{};
    EXPECT_EQ(m_manager->readPixels(x, y, 1, 1, pixel.data(), NGLTextureFormatRGBA8888), NResultOK);
    return pixel;
}

} // namespace metalgl
