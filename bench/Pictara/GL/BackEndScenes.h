// Scene geometry shared by the back-end benchmarks, so that each back end
// is timed on exactly the same vertices.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "NGLTypes.h"
#include "NTransform.h"

namespace backendscenes {

// A model layout of `vertex` position, `texCoord` texture and `diffuse`
// colour components, interleaved, in `sequences` runs.
inline NGLModelSettings layout(uint32_t vertex, uint32_t texCoord, uint32_t diffuse, uint8_t sequences = 1)
{
    NGLModelSettings settings;
    settings.vertexSize = vertex;
    settings.texCoordSize = texCoord;
    settings.diffuseSize = diffuse;
    settings.vertexComponents = vertex + texCoord + diffuse;
    settings.sequenceCount = sequences;
    settings.sequenceGap = sequences > 1 ? settings.vertexComponents : 0;
    return settings;
}

// A perspective projection whose depth runs 0 (near) to 1 (far), the
// convention of the back ends' clip space.
inline NTransform perspective(float fovy, float aspect, float zNear, float zFar)
{
    float f = 1.0f / std::tan(fovy / 2);
    return NTransform::makeWithFloats(f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, zFar / (zNear - zFar), -1, 0, 0,
                                      zNear * zFar / (zNear - zFar), 0);
}

// A 100 x 100 field of boxes of varying height, six faces of four
// vertices each (position xyz, colour rgba: seven floats), the light
// (0.4, 0.8, 0.45) baked per face into the colour; two triangles a face.
inline void buildBoxField(std::vector<float>& vertices, std::vector<uint32_t>& indices)
{
    vertices.reserve(10000 * 24 * 7);
    indices.reserve(10000 * 36);
    const float light[3] = {0.4f, 0.8f, 0.45f};
    // The six faces: normal, then two axes spanning the face.
    const int faces[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (int row = 0; row < 100; ++row) {
        for (int column = 0; column < 100; ++column) {
            float height = 0.2f + 2.0f * float((row * 37 + column * 11) % 100) / 100.0f;
            float centre[3] = {float(column) - 50.0f, height / 2, float(row) - 50.0f};
            float half[3] = {0.35f, height / 2, 0.35f};
            float base[3] = {0.2f + 0.6f * float(column) / 100.0f, 0.4f, 0.9f - 0.6f * float(row) / 100.0f};
            for (const auto& face : faces) {
                float lambert = std::max(0.0f, face[0][0] * light[0] + face[0][1] * light[1] + face[0][2] * light[2]);
                float shade = 0.3f + 0.7f * lambert;
                uint32_t first = uint32_t(vertices.size() / 7);
                for (int corner = 0; corner < 4; ++corner) {
                    float u = corner & 1 ? 1.0f : -1.0f;
                    float v = corner & 2 ? 1.0f : -1.0f;
                    for (int axis = 0; axis < 3; ++axis)
                        vertices.push_back(
                            centre[axis]
                            + half[axis]
                                * (float(face[0][axis]) + u * float(face[1][axis]) + v * float(face[2][axis])));
                    vertices.insert(vertices.end(), {base[0] * shade, base[1] * shade, base[2] * shade, 1.0f});
                }
                indices.insert(indices.end(), {first, first + 1, first + 3, first, first + 3, first + 2});
            }
        }
    }
}

} // namespace backendscenes
