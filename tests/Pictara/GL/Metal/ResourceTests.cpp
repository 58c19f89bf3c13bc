// The Metal resources: textures read back from the GPU, uniform bytes as
// they land in the parameter blocks, vertex buffer updates and the library
// cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "MetalBackEndSupport.h"
#include "NGLMetalEngineLibrary.h"
#include "NGLModel.h"
#include "TestSupport.h"

namespace resourcetests {

using metalgl::Rgba;

class MetalResources : public metalgl::MetalBackEndTest {
protected:
    NSmartPtr<NGLMetalTexture> texture() { return NQueryClass<NGLMetalTexture>(NGLTexture::texture(manager()).get()); }
    // The texture's pixels, top row first, as the GPU holds them.
    std::vector<uint8_t> pixelsOf(NGLMetalTexture* texture) { return readBack(texture->metalTexture()); }
    std::vector<float> vertexFloats(uint64_t offset, uint64_t count)
    {
        std::vector<float> floats(count);
        memcpy(floats.data(), manager()->vertexParameterBlock() + offset, count * 4);
        return floats;
    }
};

TEST_F(MetalResources, Rgb565PixelsExpandToFullBytes)
{
    struct Row {
        uint16_t pixel;
        Rgba expected;
    };
    const Row rows[] = {
        {0xF800, {255, 0, 0, 255}},     {0x07E0, {0, 255, 0, 255}},     {0x001F, {0, 0, 255, 255}},
        {0xFFFF, {255, 255, 255, 255}}, {0x8410, {132, 130, 132, 255}}, {0x0000, {0, 0, 0, 255}},
    };
    std::vector<uint16_t> pixels;
    for (const Row& row : rows)
        pixels.push_back(row.pixel);
    NSmartPtr<NGLMetalTexture> made = texture();
    // Rows of three pixels, two rows, each row padded to 8 bytes.
    std::vector<uint16_t> padded = {pixels[0], pixels[1], pixels[2], 0, pixels[3], pixels[4], pixels[5], 0};
    ASSERT_EQ(made->setBytes(padded.data(), NIntSize{3, 2}, NGLTextureFormatRGB565, 8, false), NResultOK);
    EXPECT_EQ(made->metalTexture()->pixelFormat(), vmtl::PixelFormat::RGBA8Unorm);
    EXPECT_EQ(made->internalFormat(), NGLTextureFormatRGB565);
    EXPECT_TRUE(made->isFilled());
    std::vector<uint8_t> read = pixelsOf(made);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Rgba({read[4 * i], read[4 * i + 1], read[4 * i + 2], read[4 * i + 3]}), rows[i].expected)
            << std::hex << rows[i].pixel;
}

// Bottom-up rows (the inverted flag, or a flipped bitmap) arrive turned
// over, through the staging copy, in any format.
TEST_F(MetalResources, BottomUpImagesAreTurnedOver)
{
    NSmartPtr<NGLMetalTexture> made = texture();
    const uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(made->setBytes(rgba, NIntSize{1, 2}, NGLTextureFormatRGBA8888, 4, true), NResultOK);
    std::vector<uint8_t> read = pixelsOf(made);
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 8), std::vector<uint8_t>({5, 6, 7, 8, 1, 2, 3, 4}));

    const uint16_t rgb565[2] = {0xF800, 0x001F};
    ASSERT_EQ(made->setBytes(rgb565, NIntSize{1, 2}, NGLTextureFormatRGB565, 2, true), NResultOK);
    read = pixelsOf(made);
    EXPECT_EQ(Rgba({read[0], read[1], read[2], read[3]}), Rgba({0, 0, 255, 255})) << "top row: the last given";

    uint8_t flippedPixels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    NSmartPtr<NBitmap> bitmap =
        NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{1, 2}, 4, true, flippedPixels, true);
    ASSERT_EQ(made->setBitmap(bitmap), NResultOK);
    read = pixelsOf(made);
    EXPECT_EQ(read[0], 50) << "the bitmap's row 0 is its bottom row";
}

TEST_F(MetalResources, TexturesOfNoSizeAreRefusedAndUpdatesKeepTheTextureOfTheSameSize)
{
    NSmartPtr<NGLMetalTexture> made = texture();
    const uint8_t bytes[16] = {};
    EXPECT_EQ(made->setBytes(bytes, NIntSize{0, 10}, NGLTextureFormatRGBA8888, 0, false), NResultFail);
    EXPECT_EQ(made->metalTexture(), nullptr);

    ASSERT_EQ(made->setBytes(bytes, NIntSize{2, 2}, NGLTextureFormatRGBA8888, 8, false), NResultOK);
    vmtl::Ref<vmtl::Texture> first(made->metalTexture());
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    ASSERT_EQ(made->updateBytes(white, NIntSize{2, 2}, NGLTextureFormatRGBA8888, 8, false), NResultOK);
    EXPECT_EQ(made->metalTexture(), first.get());
    EXPECT_EQ(pixelsOf(made)[0], 255);
    ASSERT_EQ(made->updateBytes(white, NIntSize{1, 1}, NGLTextureFormatRGBA8888, 4, false), NResultOK);
    EXPECT_NE(made->metalTexture(), first.get());
    EXPECT_EQ(made->size().width, 1);
    EXPECT_EQ(made->updateRegion(white, NIntRect{}, NGLTextureFormatRGBA8888, 4, false), NResultNotImplemented);
}

// The engine hands cube faces as negative X, positive X, negative Y,
// positive Y, positive Z, negative Z; the GPU layer's slices run +X, -X,
// +Y, -Y, +Z, -Z, which its own tests sample by direction. Each face lands
// on its slice with its rows top first; a bottom-up bitmap is turned over.
TEST_F(MetalResources, CubeTexturesPutEachFaceOnItsSlice)
{
    constexpr size_t kSide = 2;
    std::vector<std::vector<uint8_t>> faces;
    std::vector<NSmartPtr<NBitmap>> bitmaps;
    for (uint8_t face = 0; face < 6; ++face) {
        // Top row (face, 10, 20, 255), bottom row (face, 30, 40, 255).
        faces.push_back({face, 10, 20, 255, face, 10, 20, 255, face, 30, 40, 255, face, 30, 40, 255});
        bitmaps.push_back(NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{int64_t(kSide), int64_t(kSide)},
                                                   4 * kSide, false, faces.back().data(), false));
    }
    NBitmap* given[6];
    for (size_t face = 0; face < 6; ++face)
        given[face] = bitmaps[face];
    NSmartPtr<NGLMetalTexture> cube =
        NQueryClass<NGLMetalTexture>(NGLTexture::cubicTextureWithBitmaps(manager(), given).get());
    ASSERT_TRUE(cube);
    ASSERT_TRUE(cube->metalTexture());
    EXPECT_EQ(cube->metalTexture()->textureType(), vmtl::TextureType::TypeCube);
    EXPECT_TRUE(cube->isFilled());
    EXPECT_EQ(cube->size().width, int64_t(kSide));
    auto slice = [&](size_t index) {
        vmtl::Ref<vmtl::Buffer> buffer = device()->newBufferWithLength(4 * kSide * kSide);
        vmtl::Ref<vmtl::CommandBuffer> commandBuffer = queue()->commandBuffer();
        vmtl::Ref<vmtl::BlitCommandEncoder> blit = commandBuffer->blitCommandEncoder();
        blit->copyFromTexture(cube->metalTexture(), index, 0, vmtl::Origin{0, 0, 0}, vmtl::Size{kSide, kSide, 1},
                              buffer.get(), 0, 4 * kSide, 0);
        blit->endEncoding();
        commitAndWait(commandBuffer.get());
        return metaltest::bytesOf(buffer.get());
    };
    const size_t faceOfSlice[6] = {1, 0, 3, 2, 4, 5};
    for (size_t index = 0; index < 6; ++index)
        EXPECT_EQ(slice(index), faces[faceOfSlice[index]]) << "slice " << index;

    // Bottom-up faces arrive turned over.
    const uint8_t* pixels[6];
    for (size_t face = 0; face < 6; ++face)
        pixels[face] = faces[face].data();
    const void* const* bytes = reinterpret_cast<const void* const*>(pixels);
    ASSERT_EQ(cube->setCubicBytes(bytes, NIntSize{2, 2}, NGLTextureFormatRGBA8888, 8, true), NResultOK);
    std::vector<uint8_t> turned = slice(0);
    EXPECT_EQ(std::vector<uint8_t>(turned.begin(), turned.begin() + 4), std::vector<uint8_t>({1, 30, 40, 255}));
}

TEST_F(MetalResources, CubeTexturesNeedSixSquareFaces)
{
    NSmartPtr<NBitmap> oblong = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    oblong->setSize(NIntSize{4, 2});
    NBitmap* oblongFaces[6] = {oblong, oblong, oblong, oblong, oblong, oblong};
    EXPECT_EQ(NGLTexture::cubicTextureWithBitmaps(manager(), oblongFaces).get(), nullptr);
    NSmartPtr<NBitmap> square = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    square->setSize(NIntSize{2, 2});
    NBitmap* missingFace[6] = {square, square, square, nullptr, square, square};
    EXPECT_EQ(NGLTexture::cubicTextureWithBitmaps(manager(), missingFace).get(), nullptr);
    NBitmap* squareFaces[6] = {square, square, square, square, square, square};
    EXPECT_NE(NGLTexture::cubicTextureWithBitmaps(manager(), squareFaces).get(), nullptr);
}

TEST_F(MetalResources, ARenderTargetTakesItsFilteringModeAtItsFirstUse)
{
    NSmartPtr<NGLMetalTexture> target = texture();
    ASSERT_EQ(target->initRenderTarget(NIntSize{8, 8}), NResultOK);
    EXPECT_FALSE(target->isFilled());
    EXPECT_EQ(target->internalFormat(), NGLTextureFormatBGRA8888);
    ASSERT_EQ(target->setFilteringMode(NGLTextureFilteringModeNearest), NResultOK);
    EXPECT_EQ(target->samplerState(), nullptr);
    EXPECT_EQ(target->filteringMode(), NGLTextureFilteringModeNearest);
}

TEST_F(MetalResources, UniformsLandAtTheirOffsetsAndAMat3TakesFortyFourBytes)
{
    NSmartPtr<NGLMetalProgram> program = engineProgram(
        "filling_vertex", "filling_pixel", {{"u_mvpMatrix", 0, 0}, {"u_nMatrix", 64, 0}, {"u_color", 0, 1}});
    std::vector<uint8_t> before(manager()->vertexParameterBlock(), manager()->vertexParameterBlock() + 1024);
    const float poison[4] = {9, 9, 9, 9};
    manager()->setGpuParamsBlockVertex(reinterpret_cast<const uint8_t*>(poison), 16, 108);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(program->setUniformMatrix3fv(program->uniformLocation("u_nMatrix"), identity), NResultOK);
    EXPECT_EQ(vertexFloats(64, 11), std::vector<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(vertexFloats(108, 1), std::vector<float>({9})) << "the last pad is not written";

    NGLUniform missing = program->uniformLocation("u_time");
    EXPECT_EQ(missing.location, -1);
    EXPECT_EQ(program->setUniform1f(missing, 5.0f), NResultOK);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_EQ(program->setUniform4fv(program->uniformLocation("u_color"), colour), NResultOK);
    float fragment[4];
    memcpy(fragment, manager()->fragmentParameterBlock(), 16);
    EXPECT_EQ(std::vector<float>(fragment, fragment + 4), std::vector<float>(colour, colour + 4));
}

// A write stays within its uniform: a uniform given one float of room
// before its neighbour writes one float, whatever its setter's length;
// writes that leave the block change nothing and say so.
TEST_F(MetalResources, ParameterBlockWritesStayInsideTheirUniformAndTheBlock)
{
    NSmartPtr<NGLMetalProgram> program = engineProgram("filling_vertex", "filling_pixel",
                                                       {{"u_mvpMatrix", 0, 0},
                                                        {"u_polygonOffset", 76, 0},
                                                        {"u_width", 80, 0},
                                                        {"u_shift", 1008, 0},
                                                        {"u_map_0", 1, 1},
                                                        {"u_alpha", 0, 1},
                                                        {"u_index", 1024, 0}});
    const float width[4] = {1, 2, 3, 4};
    const float offset[4] = {5, 6, 7, 8};
    ASSERT_EQ(program->setUniform4fv(program->uniformLocation("u_width"), width), NResultOK);
    ASSERT_EQ(program->setUniform4fv(program->uniformLocation("u_polygonOffset"), offset), NResultOK);
    EXPECT_EQ(vertexFloats(76, 5), std::vector<float>({5, 1, 2, 3, 4}));

    // The last uniform has the rest of the block: two vectors fit, three do not all.
    const float vectors[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    ASSERT_EQ(program->setUniform4fv(program->uniformLocation("u_shift"), vectors, 3), NResultOK);
    EXPECT_EQ(vertexFloats(1008, 4), std::vector<float>({1, 1, 1, 1}));
    EXPECT_EQ(program->setUniform1f(program->uniformLocation("u_index"), 1.0f), NResultInvalidArguments);

    // A texture slot in the table takes no room: u_alpha keeps its four bytes.
    ASSERT_EQ(program->setUniform1f(program->uniformLocation("u_alpha"), 0.5f), NResultOK);
    float alpha = 0;
    memcpy(&alpha, manager()->fragmentParameterBlock(), 4);
    EXPECT_EQ(alpha, 0.5f);

    const uint8_t bytes[16] = {1};
    std::vector<uint8_t> block(manager()->vertexParameterBlock(), manager()->vertexParameterBlock() + 1024);
    EXPECT_EQ(manager()->setGpuParamsBlockVertex(bytes, 16, 1020), NResultInvalidArguments);
    EXPECT_EQ(manager()->setGpuParamsBlockFragment(bytes, 16, 2048), NResultInvalidArguments);
    EXPECT_EQ(manager()->setGpuParamsBlockVertex(bytes, 4, 1020), NResultOK);
    std::copy(bytes, bytes + 4, block.begin() + 1020);
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(manager()->vertexParameterBlock()[i], block[i]) << i;
}

TEST_F(MetalResources, VertexBufferUpdatesNeedDataAndStayWithinIt)
{
    NSmartPtr<NGLMetalVertexBuffer> empty = NQueryClass<NGLMetalVertexBuffer>(manager()->createVertexBuffer().get());
    empty->setStateManager(manager());
    ASSERT_EQ(empty->init(&m_positionLayout, nullptr, 0, nullptr, 3), NResultOK);
    const float floats[3] = {1, 2, 3};
    const uint32_t indices[2] = {0, 1};
    EXPECT_EQ(empty->updateVertices(floats, 0, 3), NResultFail);
    EXPECT_EQ(empty->updateIndices(indices, 0, 2), NResultFail);

    NSmartPtr<NGLMetalVertexBuffer> buffer = vertexBuffer(m_positionLayout, {0, 0, 0, 1, 1, 1}, {0, 1, 1});
    EXPECT_EQ(buffer->updateVertices(floats, 3, 3), NResultOK);
    EXPECT_EQ(buffer->updateVertices(floats, 4, 3), NResultInvalidArguments);
    EXPECT_EQ(buffer->updateVertices(floats, 0xFFFFFFFFu, 2), NResultInvalidArguments);
    EXPECT_EQ(buffer->updateIndices(indices, 1, 2), NResultOK);
    EXPECT_EQ(buffer->updateIndices(indices, 2, 2), NResultInvalidArguments);
    const float* contents = static_cast<const float*>(buffer->vertexBuffer()->contents());
    EXPECT_EQ(std::vector<float>(contents, contents + 6), std::vector<float>({0, 0, 0, 1, 2, 3}));
}

// A model asked to let its arrays go holds them in its buffer alone once
// linked and reads them back for a lost context, so that the buffer made at
// the reset holds the same vertices and indices; a model not asked keeps
// its arrays throughout.
TEST_F(MetalResources, AModelLetsItsArraysGoOnceLinkedAndReadsThemBackForALostContext)
{
    const std::vector<float> floats = {0, 0, 0, 1, 2, 3, 4, 5, 6};
    const std::vector<uint32_t> indices = {2, 0, 1};
    for (bool releases : {false, true}) {
        SCOPED_TRACE(releases ? "released" : "kept");
        NSmartPtr<NGLModel> model = NGLModel::modelCopyingVerticesAndIndices(
            m_positionLayout, floats.data(), uint32_t(floats.size()), indices.data(), uint32_t(indices.size()), false);
        model->setReleasesArraysOnceLinked(releases);
        ASSERT_TRUE(model->link(manager()));
        EXPECT_EQ(model->arraysReleased(), releases);
        EXPECT_EQ(model->vertices() == nullptr, releases);
        EXPECT_EQ(model->indices() == nullptr, releases);
        EXPECT_EQ(model->vertexFloatCount(), 9u);
        EXPECT_EQ(model->indexCount(), 3u);

        EXPECT_EQ(model->onLostContext(), NResultOK);
        EXPECT_FALSE(model->arraysReleased());
        ASSERT_NE(model->vertices(), nullptr);
        ASSERT_NE(model->indices(), nullptr);
        EXPECT_EQ(std::vector<float>(model->vertices(), model->vertices() + 9), floats);
        EXPECT_EQ(std::vector<uint32_t>(model->indices(), model->indices() + 3), indices);

        EXPECT_EQ(model->onResetContext(), NResultOK);
        EXPECT_EQ(model->arraysReleased(), releases);
        NGLMetalVertexBuffer* buffer = NQueryClass<NGLMetalVertexBuffer>(model->vertexBuffer());
        ASSERT_NE(buffer, nullptr);
        const float* vertexContents = static_cast<const float*>(buffer->vertexBuffer()->contents());
        const uint32_t* indexContents = static_cast<const uint32_t*>(buffer->indexBuffer()->contents());
        EXPECT_EQ(std::vector<float>(vertexContents, vertexContents + 9), floats);
        EXPECT_EQ(std::vector<uint32_t>(indexContents, indexContents + 3), indices);
    }
}

// A large buffer of the line strip's layout (position 4, texture
// coordinate 2, global coordinate 3, diffuse 4, specular 4; three
// sequences a strip vertex apart) holds once a colour that every vertex has
// the same of, bit for bit, and otherwise leaves out a specular colour
// equal to each vertex's diffuse colour; it reads back in the model's
// layout, and an update of its vertices gives it that layout again before
// writing.
TEST_F(MetalResources, ALargeBufferPacksTheColoursItsVerticesRepeatAndReadsThemBack)
{
    NGLModelSettings strip;
    strip.vertexComponents = 17;
    strip.vertexSize = 4;
    strip.texCoordSize = 2;
    strip.globalCoordSize = 3;
    strip.diffuseSize = 4;
    strip.specularSize = 4;
    strip.sequenceCount = 3;
    strip.sequenceGap = 17;
    const uint32_t vertices = uint32_t(NGLMetalVertexBuffer::kPackFromBytes / (17 * 4)) + 1;
    enum Colors {
        Varying,
        Black,
        Red
    };
    struct Case {
        const char* name;
        Colors diffuse, specular; // Varying: each vertex its own
        int64_t vertex;           // whose red diffuse and specular are set; -1 none
        float diffuseRed, specularRed;
        uint32_t packing;
        uint64_t floats; // held a vertex
    };
    const uint32_t fromDiffuse = NGLMetalVertexPackingSpecularFromDiffuse;
    const uint32_t diffuseOnce = NGLMetalVertexPackingDiffuseOnce;
    const uint32_t specularOnce = NGLMetalVertexPackingSpecularOnce;
    const Case cases[] = {
        {"varying colours, the specular equal", Varying, Varying, -1, 0, 0, fromDiffuse, 13},
        {"the last vertex's specular differs", Varying, Varying, int64_t(vertices) - 1, 0.5f, 0.25f, 0, 17},
        {"a specular of -0 against a diffuse of 0", Varying, Varying, 0, 0.0f, -0.0f, 0, 17},
        {"one colour", Red, Red, -1, 0, 0, diffuseOnce | specularOnce, 9},
        {"one diffuse and one specular colour", Red, Black, -1, 0, 0, diffuseOnce | specularOnce, 9},
        {"one diffuse colour", Red, Varying, -1, 0, 0, diffuseOnce, 13},
        {"one specular colour", Varying, Black, -1, 0, 0, specularOnce, 13},
        {"one colour but the last diffuse", Red, Red, int64_t(vertices) - 1, 0.5f, 1.0f, specularOnce, 13},
        {"one colour but a diffuse of -0", Black, Black, 7, -0.0f, 0.0f, specularOnce, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> given(size_t(vertices) * 17);
        for (uint32_t v = 0; v < vertices; ++v) {
            float* at = &given[size_t(v) * 17];
            for (int k = 0; k < 13; ++k)
                at[k] = float(v) + 0.01f * float(k);
            std::copy(at + 9, at + 13, at + 13);
            const float black[4] = {0, 0, 0, 1}, red[4] = {1, 0, 0, 1};
            if (c.diffuse != Varying)
                std::copy(c.diffuse == Red ? red : black, (c.diffuse == Red ? red : black) + 4, at + 9);
            if (c.specular != Varying)
                std::copy(c.specular == Red ? red : black, (c.specular == Red ? red : black) + 4, at + 13);
        }
        if (c.vertex >= 0) {
            given[size_t(c.vertex) * 17 + 9] = c.diffuseRed;
            given[size_t(c.vertex) * 17 + 13] = c.specularRed;
        }
        NSmartPtr<NGLMetalVertexBuffer> buffer = vertexBuffer(strip, given);
        EXPECT_EQ(buffer->packing(), c.packing);
        EXPECT_EQ(buffer->floatsPerVertex(), c.floats);
        const uint64_t once = c.packing & diffuseOnce ? 4 : 0;
        EXPECT_EQ(buffer->vertexBuffer()->length(),
                  (once + (c.packing & specularOnce ? 4 : 0) + uint64_t(vertices) * c.floats) * 4);
        std::vector<float> back(given.size(), -1);
        ASSERT_TRUE(buffer->readBack(back.data(), uint32_t(back.size()), nullptr, 0));
        EXPECT_EQ(0, std::memcmp(back.data(), given.data(), given.size() * 4));
        // Part of the vertices reads back as well, up to a vertex's middle.
        std::vector<float> part(17 * 2 + 11, -1);
        ASSERT_TRUE(buffer->readBack(part.data(), uint32_t(part.size()), nullptr, 0));
        EXPECT_EQ(0, std::memcmp(part.data(), given.data(), part.size() * 4));

        const float red[1] = {0.25f};
        ASSERT_EQ(buffer->updateVertices(red, 17 + 13, 1), NResultOK);
        EXPECT_EQ(buffer->packing(), 0u);
        given[17 + 13] = 0.25f;
        const float* contents = static_cast<const float*>(buffer->vertexBuffer()->contents());
        ASSERT_EQ(buffer->vertexBuffer()->length(), given.size() * 4);
        EXPECT_EQ(0, std::memcmp(contents, given.data(), given.size() * 4));
    }
}

// A large buffer whose indices are 0, 1, 2... in order holds no index
// buffer: it reads them back, keeps none through an update that writes
// them again, and makes one for an update that changes them. A small
// buffer, or indices out of order, keep theirs.
TEST_F(MetalResources, ALargeBufferOfIndicesInOrderHoldsNoIndexBufferUntilTheyChange)
{
    const uint32_t large = uint32_t(NGLMetalVertexBuffer::kPackFromBytes / 12) + 1; // vertices of 3 floats
    std::vector<float> vertices(size_t(large) * 3, 0.5f);
    std::vector<uint32_t> inOrder(large);
    std::iota(inOrder.begin(), inOrder.end(), 0u);
    std::vector<uint32_t> swapped = inOrder;
    std::swap(swapped[0], swapped[1]);
    struct Case {
        const char* name;
        uint32_t vertices;
        const std::vector<uint32_t>* indices;
        bool sequential;
    };
    const Case cases[] = {
        {"large, in order", large, &inOrder, true},
        {"large, two swapped", large, &swapped, false},
        {"small, in order", 6, &inOrder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> given(vertices.begin(), vertices.begin() + size_t(c.vertices) * 3);
        const std::vector<uint32_t> indices(c.indices->begin(), c.indices->begin() + c.vertices);
        NSmartPtr<NGLMetalVertexBuffer> buffer = vertexBuffer(m_positionLayout, given, indices);
        EXPECT_EQ(buffer->sequentialIndices(), c.sequential);
        EXPECT_EQ(buffer->indexBuffer() == nullptr, c.sequential);
        std::vector<uint32_t> back(indices.size() + 1, 7);
        EXPECT_FALSE(buffer->readBack(nullptr, 0, back.data(), uint32_t(back.size())));
        ASSERT_TRUE(buffer->readBack(nullptr, 0, back.data(), uint32_t(indices.size())));
        back.pop_back();
        EXPECT_EQ(back, indices);

        const uint32_t same[2] = {indices[2], indices[3]};
        ASSERT_EQ(buffer->updateIndices(same, 2, 2), NResultOK);
        EXPECT_EQ(buffer->sequentialIndices(), c.sequential);
        EXPECT_EQ(buffer->updateIndices(same, c.vertices - 1, 2), NResultInvalidArguments);

        // Bound, the buffer's draws go through the index buffer it makes.
        buffer->bind();
        EXPECT_EQ(manager()->drawsSequentialIndices(), c.sequential);
        const uint32_t changed[2] = {3, 2};
        ASSERT_EQ(buffer->updateIndices(changed, 2, 2), NResultOK);
        EXPECT_FALSE(buffer->sequentialIndices());
        EXPECT_FALSE(manager()->drawsSequentialIndices());
        ASSERT_NE(buffer->indexBuffer(), nullptr);
        std::vector<uint32_t> expected = indices;
        expected[2] = 3, expected[3] = 2;
        const uint32_t* contents = static_cast<const uint32_t*>(buffer->indexBuffer()->contents());
        EXPECT_EQ(std::vector<uint32_t>(contents, contents + expected.size()), expected);
    }
}

// Drawn through indices in order that no buffer holds, a part of a large
// buffer (an offset in bytes into the indices) fills the same pixels as
// through an index buffer: only the quad the part names. Indices changed
// while the buffer is bound (a buffer made for them, or the index buffer's
// copy while the frame draws from it) name another quad for the next draw.
TEST_F(MetalResources, APartOfALargeBufferDrawsTheSameWithOrWithoutAnIndexBuffer)
{
    NSmartPtr<NGLMetalProgram> program =
        engineProgram("filling_vertex", "filling_pixel", {{"u_mvpMatrix", 0, 0}, {"u_color", 0, 1}});
    // Four quads side by side, two triangles each, then vertices enough to
    // make the buffer large, all at the origin.
    const uint32_t large = uint32_t(NGLMetalVertexBuffer::kPackFromBytes / 12) + 1;
    std::vector<float> vertices(size_t(large) * 3, 0.0f);
    for (int quad = 0; quad < 4; ++quad) {
        const float left = 4.0f + 10.0f * float(quad), right = left + 6, bottom = 4, top = 12;
        const float corners[18] = {left, bottom, 0, right, bottom, 0, right, top, 0,
                                   left, bottom, 0, right, top,    0, left,  top, 0};
        std::copy(corners, corners + 18, vertices.begin() + quad * 18);
    }
    std::vector<uint32_t> indices(large);
    std::iota(indices.begin(), indices.end(), 0u);
    const float green[4] = {0, 1, 0, 1};
    const std::array<float, 16> projection = metalgl::pixelProjection(metalgl::kWidth, metalgl::kHeight);
    std::vector<std::vector<Rgba>> pictures;
    for (uint64_t threshold : {NGLMetalVertexBuffer::kPackFromBytes, uint64_t(1) << 40}) {
        const bool sequential = threshold == NGLMetalVertexBuffer::kPackFromBytes;
        SCOPED_TRACE(sequential ? "without an index buffer" : "through one");
        NGLMetalVertexBuffer::setPackFromBytes(threshold);
        NSmartPtr<NGLMetalVertexBuffer> buffer = vertexBuffer(m_positionLayout, vertices, indices);
        NGLMetalVertexBuffer::setPackFromBytes(0);
        EXPECT_EQ(buffer->sequentialIndices(), sequential);
        beginFrame(0, 0, 0);
        program->activate();
        program->setUniformMatrix4fv(program->uniformLocation("u_mvpMatrix"), projection.data());
        program->setUniform4fv(program->uniformLocation("u_color"), green);
        buffer->bind();
        buffer->connectToEffect(nullptr, 0);
        buffer->draw(NGLPolygonTypeTriangles, 6, 2 * 6 * 4); // the third quad
        std::vector<uint32_t> fourth(6);
        std::iota(fourth.begin(), fourth.end(), 3u * 6u);
        ASSERT_EQ(buffer->updateIndices(fourth.data(), 0, 6), NResultOK);
        EXPECT_FALSE(buffer->sequentialIndices());
        buffer->draw(NGLPolygonTypeTriangles, 6, 0); // the fourth, through indices 0 to 5
        manager()->retainTillFrameRenderingComplete(buffer);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
        std::vector<Rgba> picture;
        for (int quad = 0; quad < 4; ++quad)
            picture.push_back(pixelAt(7 + 10 * quad, 8));
        EXPECT_EQ(picture[0], (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(picture[1], (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(picture[2], (Rgba{0, 255, 0, 255}));
        EXPECT_EQ(picture[3], (Rgba{0, 255, 0, 255}));
        pictures.push_back(picture);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(MetalResources, AMissingFunctionMakesNoProgramAndNamesTheFunction)
{
    NSmartPtr<NData> library = NData::dataWithBytesNoCopy(const_cast<void*>(NGLMetalEngineLibraryBytes()),
                                                          NGLMetalEngineLibraryLength(), false);
    NSmartPtr<NGLMetalProgram> program = NQueryClass<NGLMetalProgram>(manager()->createProgram().get());
    program->setStateManager(manager());
    NResult result = 0;
    std::string log = testsupport::captureDebugOutput([&] {
        result = program->initWithVertexAndFragmentNamesInLibrary(library, NSTR("filling_vertex"),
                                                                  NSTR("no_such_pixel"), nullptr);
    });
    EXPECT_EQ(result, NResultFail);
    EXPECT_NE(log.find("no_such_pixel"), std::string::npos) << log;
    EXPECT_EQ(NGLProgram::programWithVertexAndFragmentNamesInLibrary(library, NSTR("nothing_vertex"),
                                                                     NSTR("filling_pixel"), nullptr, manager())
                  .get(),
              nullptr);
    EXPECT_EQ(program->initWithVertexAndFragmentNames(nullptr, NSTR("filling_pixel"), nullptr), NResultFail);
}

// The cache knows a library by its bytes, not by where they were: other
// bytes at the same address (a buffer reused) make their own library.
TEST_F(MetalResources, TheLibraryCacheComparesLengthAndContentNotOnlyTheAddress)
{
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(NGLMetalEngineLibraryBytes()),
                               static_cast<const uint8_t*>(NGLMetalEngineLibraryBytes())
                                   + NGLMetalEngineLibraryLength());
    NSmartPtr<NData> whole = NData::dataWithBytesNoCopy(bytes.data(), bytes.size(), false);
    vmtl::Ref<vmtl::Library> first = manager()->libraryFromExternalData(whole);
    ASSERT_TRUE(first);
    EXPECT_EQ(manager()->libraryFromExternalData(whole).get(), first.get());
    EXPECT_TRUE(manager()->libraryFromExternalData(NData::dataWithBytes(bytes.data(), bytes.size())))
        << "the same bytes elsewhere";

    NSmartPtr<NData> shorter = NData::dataWithBytesNoCopy(bytes.data(), 16, false);
    std::string log =
        testsupport::captureDebugOutput([&] { EXPECT_EQ(manager()->libraryFromExternalData(shorter).get(), nullptr); });
    EXPECT_NE(log.find("Can not load metal library"), std::string::npos) << log;
    bytes[1] ^= 0xFF; // the magic no longer matches
    EXPECT_EQ(manager()->libraryFromExternalData(whole).get(), nullptr);
}

} // namespace resourcetests
