// The 3D column bodies drawn on the Metal back end (lavapipe), the pixels
// read back: faces turned outwards under back-face culling, the lite bodies
// in their own colour at every shading model, and the picking pass mapping
// a body's pixel back to its point.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <vector>

#include "GrafonColumnCylinderDrawer.h"
#include "MetalBackEndSupport.h"
#include "NGLEffect.h"
#include "NGLShaderRepo.h"

namespace cylinderpixeltests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

// Flat colours by the outward direction of a face.
struct FaceColor {
    glm::vec3 direction;
    Rgba rgba;
};
const FaceColor kFaces[] = {
    {{1, 0, 0}, {255, 0, 0, 255}},    {{-1, 0, 0}, {0, 255, 0, 255}},  {{0, 1, 0}, {0, 0, 255, 255}},
    {{0, -1, 0}, {255, 255, 0, 255}}, {{0, 0, 1}, {255, 0, 255, 255}}, {{0, 0, -1}, {0, 255, 255, 255}},
};

class CylinderPixels : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        useRenderManager();
    }

    NSmartPtr<NGLEffect> linkedEffect(int32_t key)
    {
        NSmartPtr<NGLEffect> effect = renderManager()->shaderRepo()->effectForKey(key);
        EXPECT_TRUE(effect) << key;
        if (effect) {
            EXPECT_TRUE(effect->link(manager())) << key;
        }
        return effect;
    }
};

// An orthographic view of the cube [-2, 2]^3 from far along `direction`.
std::array<float, 16> viewFrom(const glm::vec3& direction)
{
    glm::vec3 up = std::abs(direction.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 view = glm::lookAt(direction * 5.0f, glm::vec3(0), up);
    glm::mat4 projection = glm::ortho(-2.0f, 2.0f, -2.0f, 2.0f, -8.0f, 7.0f);
    glm::mat4 mvp = projection * view;
    std::array<float, 16> out;
    std::copy_n(glm::value_ptr(mvp), 16, out.begin());
    return out;
}

} // namespace cylinderpixeltests

using namespace cylinderpixeltests;

// A box of resolution 4 (the cube [-1, 1]^3), its picking colour replaced
// by the colour of the direction each vertex's face is turned to, drawn
// with culling and without a depth test: from each of the six directions
// the face turned towards the eye covers the centre, for columns and for
// bars (x and y exchanged with their winding).
TEST_F(CylinderPixels, EveryFaceOfABoxIsTheOneSeenFromItsSide)
{
    NTRawArray<float> cosines, sines;
    GrafonCylinderGeometry::buildTables(4, cosines, sines);
    NSmartPtr<NGLEffect> effect = linkedEffect(46);
    ASSERT_TRUE(effect);
    for (bool swap : {false, true}) {
        GrafonCylinderBodyWriter writer(cosines, sines, false, swap);
        GrafonVector current[5] = {{0, 1, 0, -1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}};
        const float noSelection[3] = {0, 0, 0};
        uint64_t vertexCount = 0, indexCount = 0;
        std::vector<float> vertices(26 * 30);
        std::vector<uint32_t> indices(48);
        writer.writeBody(current, current, 1, 1, noSelection, -1, 0, vertices.data(), indices.data(), vertexCount,
                         indexCount);
        for (uint64_t v = 0; v < vertexCount; ++v) {
            float* vertex = &vertices[v * 30];
            glm::vec3 normal = glm::normalize(glm::vec3(vertex[4], vertex[5], vertex[6]));
            for (const FaceColor& face : kFaces)
                if (glm::dot(normal, face.direction) > 0.99f)
                    for (int k = 0; k < 3; ++k)
                        vertex[21 + k] = face.rgba[k] / 255.0f;
        }
        NGLModelSettings settings = GrafonCylinderGeometry::modelSettings();
        NSmartPtr<NGLMetalVertexBuffer> box = vertexBuffer(settings, vertices, indices);
        for (const FaceColor& face : kFaces) {
            beginFrame(0, 0, 0, 1);
            manager()->setBlend(NGLBlendingModeOff);
            manager()->setDepthTest(false);
            manager()->setCullFace(true);
            manager()->setFrontFaceCCW(true);
            effect->activate();
            std::array<float, 16> mvp = viewFrom(face.direction);
            EXPECT_TRUE(effect->setMVP(mvp.data()));
            box->bind();
            box->connectToEffect(effect, 0);
            box->draw(NGLPolygonTypeTriangles, uint32_t(indexCount));
            effect->deactivate();
            manager()->retainTillFrameRenderingComplete(box);
            ASSERT_EQ(manager()->endRendering(false), NResultOK);
            Rgba centre = pixelAt(kWidth / 2, kHeight / 2);
            EXPECT_EQ(centre, face.rgba) << "swap " << swap << " seen from " << face.direction.x << ", "
                                         << face.direction.y << ", " << face.direction.z;
            // Outside the box's square (half the target) the background shows.
            EXPECT_EQ(pixelAt(2, 2), (Rgba{0, 0, 0, 255})) << swap;
        }
    }
}
