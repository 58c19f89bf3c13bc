// Chart models (arrays adopted or copied, the effect by key, the texture of
// a bitmap), segments written in place as the engine lays them into lines
// models, and the chart's shared models in the vertex repository, whose
// float arithmetic is checked against Python's struct.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonCircleModel.h"
#include "GrafonModel.h"
#include "GrafonVertexRepo.h"
#include "NBitmap.h"
#include "NGLEffect.h"
#include "NGLModelKey.h"
#include "NGLVertexRepo.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace chartmodeltests {

// Settings for bare positions: three floats per vertex, all of them the position, so a vertex
// count is the float count divided by 3.
NGLModelSettings positions()
{
    NGLModelSettings settings;
    settings.vertexComponents = 3;
    settings.vertexSize = 3;
    return settings;
}

// The float32 bits of the circle outline's vertices as Python's struct
// computes them: the angle grows by float additions of 0.31415927, the
// sine and cosine are taken in double and stored as float.
std::string outlineBitsFromPython()
{
    // Prints one line per vertex, cosine then sine, each as the hex of its four little-endian
    // bytes. The helper f rounds to float32 by packing and unpacking, so the angle gathers the
    // same rounding error at each step as a float sum does; adding in double would give other
    // bits.
    return testsupport::runPython(R"(
import math, struct
f = lambda v: struct.unpack('<f', struct.pack('<f', v))[0]
a, step = 0.0, f(0.31415927)
for i in range(20):
    print(struct.pack('<f', f(math.cos(a))).hex(), struct.pack('<f', f(math.sin(a))).hex())
    a = f(a + step)
)",
                                  "");
}

TEST(ChartModels, CopyingFactoryCopiesTheCountsGivenAndLeavesAbsentWhatHasNone)
{
    const float vertices[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const uint32_t indices[3] = {0, 1, 2};
    // The index array is passed but its count is 0, so the count and not the pointer decides
    // whether the model has indices. Twelve floats at three per vertex make the 4 vertices
    // expected below.
    NSmartPtr<GrafonModel> model = GrafonModel::modelCopyingVI(positions(), vertices, 12, indices, 0, 42);
    ASSERT_NE(model->vertices(), nullptr);
    EXPECT_NE(model->vertices(), vertices);
    EXPECT_EQ(memcmp(model->vertices(), vertices, 48), 0);
    EXPECT_EQ(model->vertexFloatCount(), 12u);
    EXPECT_EQ(model->vertexCount(), 4u);
    EXPECT_EQ(model->indices(), nullptr) << "an index count of 0 makes no index array";
    EXPECT_EQ(model->indexCount(), 0u);
    EXPECT_EQ(model->preferredEffectKey(), 42);
    EXPECT_EQ(model->boundingBox().width, 0) << "no box computed";

    std::unique_ptr<float[]> adopted(new float[6]{1, 2, 3, 4, 5, 6});
    std::unique_ptr<uint32_t[]> adoptedIndices(new uint32_t[2]{1, 0});
    // The raw addresses are taken before the move, as the unique_ptrs are null afterwards; equal
    // addresses then show that nothing was copied.
    const float* given = adopted.get();
    const uint32_t* givenIndices = adoptedIndices.get();
    NSmartPtr<GrafonModel> owner =
        GrafonModel::modelSettingVI(positions(), std::move(adopted), 6, std::move(adoptedIndices), 2, -1);
    EXPECT_EQ(owner->vertices(), given) << "the arrays are the model's now";
    EXPECT_EQ(owner->indices(), givenIndices);
    // The class query follows inheritance one way: a plain NGLModel is no GrafonModel, but a
    // GrafonModel is also an NGLModel.
    EXPECT_EQ(NGLModel::model(NGLModelSettings())->queryClass(GrafonModel_className), nullptr);
    EXPECT_NE(owner->queryClass(NGLModel_className), nullptr);
}

TEST(ChartModels, LinkingTakesTheEffectOfTheKeyAndMakesATextureOfTheBitmapEachTime)
{
    drawertest::DrawerHarness h;
    const float vertices[3] = {0, 0, 0};
    // With key -1 linking does nothing, not even for the bitmap: the model ends up with neither
    // effect nor texture.
    NSmartPtr<GrafonModel> none = GrafonModel::modelCopyingVI(positions(), vertices, 3, nullptr, 0, -1);
    none->setBitmap(NBitmap::bitmapWithFormat(NBitmapFormatRGBA32));
    none->linkPreferredEffect(h.manager);
    EXPECT_EQ(none->preferredEffect(), nullptr);
    EXPECT_EQ(none->texture(), nullptr);

    NSmartPtr<GrafonModel> unknown = GrafonModel::modelCopyingVI(positions(), vertices, 3, nullptr, 0, 61);
    unknown->linkPreferredEffect(h.manager);
    EXPECT_EQ(unknown->preferredEffect(), nullptr) << "a key the repository does not know";

    NSmartPtr<GrafonModel> textured = GrafonModel::modelCopyingVI(positions(), vertices, 3, nullptr, 0, 32);
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{4, 1});
    textured->setBitmap(bitmap);
    textured->linkPreferredEffect(h.manager);
    ASSERT_NE(textured->preferredEffect(), nullptr);
    EXPECT_EQ(textured->preferredEffect()->effectKey(), 32);
    EXPECT_NE(textured->preferredEffect()->program(), nullptr) << "linked";
    NGLTexture* first = textured->texture();
    ASSERT_NE(first, nullptr);
    // Holds the first texture alive across the second linking. Were it freed, the new texture
    // could be given the same address and the comparison of pointers would prove nothing.
    NSmartPtr<NGLTexture> keep = first;
    textured->linkPreferredEffect(h.manager);
    EXPECT_NE(textured->texture(), first) << "a new texture replaces the old one";
}

TEST(ChartModels, TheChartFilesItsFourSharedModelsWhenItIsMade)
{
    drawertest::DrawerHarness h;
    NGLVertexRepo* repository = h.manager->vertexRepo();
    struct Expected {
        int32_t key;
        uint32_t vertices;
        uint32_t indices;
        uint32_t stride;
    };
    // Each row is key, vertices, indices and floats per vertex. Key 8 has a centre and 20 rim
    // vertices, 21 in all, with 20 triangles of 3 indices; key 7 has 8 corners and 12 triangles,
    // 36 indices; key 9 has one index for each of its 20 vertices.
    const Expected expected[] = {{6, 4, 6, 3}, {7, 8, 36, 3}, {8, 21, 60, 11}, {9, 20, 20, 3}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        NSmartPtr<NGLModel> model = repository->modelForKey(e.key);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->modelKey(), e.key);
        EXPECT_EQ(model->vertexCount(), e.vertices);
        EXPECT_EQ(model->indexCount(), e.indices);
        EXPECT_EQ(model->vertexComponents(), e.stride);
    }

    NSmartPtr<NGLModel> cube = repository->modelForKey(7);
    const uint32_t firstTriangles[6] = {0, 1, 3, 3, 1, 2};
    // Compares only the first two triangles, 6 of the 36 indices.
    EXPECT_EQ(memcmp(cube->indices(), firstTriangles, sizeof firstTriangles), 0);
    // Three floats per vertex put the z of vertex 6 at float 20.
    EXPECT_EQ(cube->vertices()[3 * 6 + 2], -1.0f) << "vertex 6 is (1, 1, -1)";

    // The outline against Python's float32 arithmetic, bit for bit.
    NSmartPtr<NGLModel> outline = repository->modelForKey(9);
    std::istringstream python(outlineBitsFromPython());
    for (uint32_t i = 0; i < 20; ++i) {
        std::string cosine, sine;
        // The extraction skips blanks and line ends, so each pass takes the two words of one
        // printed line, in the order cosine, sine.
        python >> cosine >> sine;
        const float* vertex = outline->vertices() + 3 * i;
        // Comparing the hex of the bytes is stricter than comparing floats: it tells -0 from 0 and
        // allows no rounding difference.
        EXPECT_EQ(testsupport::toHex(&vertex[0], 4), cosine) << "vertex " << i;
        EXPECT_EQ(testsupport::toHex(&vertex[1], 4), sine) << "vertex " << i;
        EXPECT_EQ(vertex[2], 0.0f);
        EXPECT_EQ(outline->indices()[i], i);
    }
    // Floats 15 and 16 are the cosine and sine of vertex 5, a quarter turn on. Five float steps of
    // 0.31415927 don't reach pi/2 exactly, so the cosine is a tiny negative number and not 0.
    EXPECT_EQ(outline->vertices()[15], -4.371139e-08f);
    EXPECT_EQ(outline->vertices()[16], 1.0f);

    // The keys the model files may not carry are exactly the shared
    // models': every key from 2 to the last is filled once the chart is
    // made, and nothing lies beyond it.
    for (int32_t key = 2; key <= NGLVertexRepo::kLastSharedModelKey; ++key)
        EXPECT_NE(repository->modelForKey(key), nullptr) << "key " << key;
    EXPECT_EQ(repository->modelForKey(NGLVertexRepo::kLastSharedModelKey + 1), nullptr);

    // A disc key with a parameter derives the disc of that many segments.
    NSmartPtr<NGLModel> seven = repository->modelForKey(NGLModelKey::modelKey(8, NNumber::numberWithInt(7)));
    ASSERT_NE(seven, nullptr);
    // Seven segments need 7 rim vertices plus the centre, 8, and 7 triangles of 3 indices, 21.
    EXPECT_EQ(seven->vertexCount(), 8u);
    EXPECT_EQ(seven->indexCount(), 21u);
    // The rim is numbered 1 to 7, so the last triangle has to wrap round to 1; vertex 8 doesn't
    // exist.
    EXPECT_EQ(seven->indices()[20], 1u) << "the last triangle closes on rim vertex 1";
}

TEST(ChartModels, DiscVerticesCarryTheRimCoordinateTheBorderEffectsRead)
{
    NSmartPtr<GrafonCircleModel> disc = GrafonCircleModel::circle(4);
    const float* centre = disc->vertices();
    // Floats 6 and 7 are the texture coordinate, at the middle (0.5, 0.5). Float 8 is 0 here and 1
    // on the rim, so it grows from the centre outwards across a triangle, while float 10 is 1 at
    // both.
    const float expectedCentre[11] = {0, 0, 0, 0, 0, 1, 0.5f, 0.5f, 0, 0, 1};
    EXPECT_EQ(memcmp(centre, expectedCentre, sizeof expectedCentre), 0);
    // Vertex 0 is the centre and vertex 1 lies at angle 0, so with four segments vertex 2 is a
    // quarter turn on; it starts at float 22.
    const float* second = disc->vertices() + 2 * 11; // angle pi/2
    // The cosine gets a tolerance because a float angle can't be exactly pi/2, whereas the sine
    // there rounds to exactly 1.
    EXPECT_NEAR(second[0], 0, 1e-7);
    EXPECT_EQ(second[1], 1.0f);
    EXPECT_EQ(second[6], second[0]) << "texture = (cos a, sin a)";
    EXPECT_EQ(second[8], 1.0f);
    EXPECT_EQ(second[10], 1.0f);
    // A null modifier leaves the number of segments as it was: 20 on the rim and the centre.
    EXPECT_EQ(GrafonCircleModel::circle(20)->copyWithModifier(nullptr)->vertexCount(), 21u);
}

// Segments written in place, in any order and fewer than the room, give
// the model the engine's linesModel makes of the same list: the same
// vertices (sides included), indices, settings and bounding box.
TEST(ChartModels, LinesWrittenInPlaceAreTheEnginesLinesModel)
{
    // Seven floats per vertex: four of position followed by three of colour.
    NGLModelSettings settings;
    settings.vertexComponents = 7;
    settings.vertexSize = 4;
    settings.diffuseSize = 3;
    // The counts cover a single segment, a partly filled buffer and one filled to its room of 10
    // vertices.
    for (const uint64_t written : {2u, 6u, 10u}) {
        SCOPED_TRACE(written);
        std::vector<float> list(written * 7);
        // A repeatable pattern with positive and negative values, all multiples of 0.5 and so
        // exact in float. It keeps neighbouring vertices different, so one put in the wrong place
        // shows up in the comparison.
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = float(i % 13) * 0.5f - float(i % 5);
        GrafonLinesBuffer buffer;
        // Room is given in vertices and floats per vertex, here 10 times 7, whatever number is
        // written later.
        buffer.allocate(10, 7);
        ASSERT_TRUE(buffer.allocated());
        // Writes from the last vertex to the first to show that order doesn't matter. The test
        // comes before the decrement, so the unsigned counter runs written - 1 down to 0 without
        // wrapping inside the loop.
        for (uint64_t v = written; v-- > 0;)
            buffer.put(v, list.data() + v * 7);
        // Taking the model needs the number of vertices really written, since the buffer has room
        // for more; it also empties the buffer, as the next check shows.
        NSmartPtr<NGLModel> made = buffer.takeModel(settings, written);
        EXPECT_FALSE(buffer.allocated());
        NSmartPtr<NGLModel> want = NGLModel::linesModel(settings, list.data(), uint32_t(list.size()), nullptr, 0);
        ASSERT_NE(made, nullptr);
        // The counts are asserted first because the byte comparisons below use the reference's
        // lengths and would read past a shorter model.
        ASSERT_EQ(made->vertexFloatCount(), want->vertexFloatCount());
        ASSERT_EQ(made->indexCount(), want->indexCount());
        EXPECT_EQ(std::memcmp(made->vertices(), want->vertices(), want->vertexFloatCount() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(made->indices(), want->indices(), want->indexCount() * sizeof(uint32_t)), 0);
        const NGLModelSettings& got = made->settings();
        EXPECT_EQ(got.sequenceCount, want->settings().sequenceCount);
        EXPECT_EQ(got.sequenceGap, want->settings().sequenceGap);
        EXPECT_EQ(got.vertexComponents, want->settings().vertexComponents);
        EXPECT_EQ(got.diffuseSize, want->settings().diffuseSize);
        EXPECT_EQ(std::memcmp(&made->boundingBox(), &want->boundingBox(), sizeof(NGLBoundingBox)), 0);
    }
    GrafonLinesBuffer empty;
    empty.allocate(4, 7);
    // With nothing written there is no model at all, so callers get null and not an empty model.
    EXPECT_EQ(empty.takeModel(settings, 0), nullptr);
}

} // namespace chartmodeltests
