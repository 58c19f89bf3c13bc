// Scene geometry shared by the back-end benchmarks, so that each back end
// is timed on exactly the same vertices.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "NGLEffect.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLTypes.h"
#include "NGLVertexBuffer.h"
#include "NTransform.h"

namespace backendscenes {

// The benchmarks' frame size; the chart-like scene's grid of cells fills it.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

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

// The chart-like scene: ten kinds of draw (five effects, blending off and
// on), 2,000 draws in all, each moved to its own cell with its own colour.
struct ChartScene {
    struct Kind {
        NSmartPtr<NGLEffect> effect;
        NSmartPtr<NGLVertexBuffer> buffer;
        NGLPolygonType type;
        uint32_t count;
        NGLBlendingMode blend;
    };
    std::vector<Kind> kinds;
    NSmartPtr<NGLTexture> texture;
    NGLModelSettings positions = layout(3, 0, 0);
    NGLModelSettings coloured = layout(3, 0, 4);
    NGLModelSettings textured = layout(3, 2, 0);
    NGLModelSettings segments = layout(4, 0, 4, 2);
    NGLModelSettings strips = layout(4, 0, 4, 3);

    template <class Backend> explicit ChartScene(Backend& backend)
    {
        std::vector<uint8_t> pixels(16 * 16 * 4, 200);
        texture = NGLTexture::texture(backend.manager);
        texture->setBytes(pixels.data(), NIntSize{16, 16}, NGLTextureFormatRGBA8888, 64, false);
        NSmartPtr<NGLVertexBuffer> quad = backend.buffer(positions, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {});
        NSmartPtr<NGLVertexBuffer> colourQuad = backend.buffer(
            coloured, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1}, {});
        NSmartPtr<NGLVertexBuffer> texturedQuad =
            backend.buffer(textured, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1}, {});
        std::vector<float> segment;
        for (auto [x, side] :
             {std::pair{0.0f, 1.0f}, {0.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}})
            segment.insert(segment.end(), {x, 0.5f, 0, side, 0.2f, 0.3f, 0.8f, 1});
        NSmartPtr<NGLVertexBuffer> segmentBuffer = backend.buffer(segments, segment, {0, 1, 3, 0, 3, 2});
        std::vector<float> strip;
        for (int point = -1; point <= 20; ++point) {
            float x = float(std::clamp(point, 0, 19)) / 19.0f;
            float y = 0.5f + 0.4f * std::sin(x * 6.0f);
            for (float side : {1.0f, -1.0f})
                strip.insert(strip.end(), {x, y, 0, side, 0.8f, 0.2f, 0.1f, 1});
        }
        NSmartPtr<NGLVertexBuffer> stripBuffer = backend.buffer(strips, strip, {});
        for (NGLBlendingMode blend : {NGLBlendingModeOff, NGLBlendingModeAlpha}) {
            kinds.push_back({backend.effect(4), quad, NGLPolygonTypeTriangleStrip, 4, blend});
            kinds.push_back({backend.effect(5), colourQuad, NGLPolygonTypeTriangleStrip, 4, blend});
            kinds.push_back({backend.effect(2), texturedQuad, NGLPolygonTypeTriangleStrip, 4, blend});
            kinds.push_back({backend.effect(6), segmentBuffer, NGLPolygonTypeTriangles, 6, blend});
            kinds.push_back({backend.effect(7), stripBuffer, NGLPolygonTypeTriangleStrip, 40, blend});
        }
    }

    // Draws 2,000 cells; in the picking pass every cell is a filled quad in
    // its identifier colour, blending off. With `deactivate` each draw ends
    // by deactivating its effect.
    void encode(NGLStateManager* manager, bool picking, bool deactivate)
    {
        NTransform ortho = NTransform::makeOrtho(0, float(kWidth), 0, float(kHeight), -1, 1);
        const float pixelSize[2] = {float(kWidth), float(kHeight)};
        const float width[4] = {1, 1, 1, 1};
        const float offset[4] = {0, 0, 0, 0};
        for (int i = 0; i < 2000; ++i) {
            const Kind& kind = picking ? kinds[0] : kinds[size_t(i) % kinds.size()];
            float x = float(i % 50) * 20.0f + 4.0f;
            float y = float(i / 50) * 19.0f + 2.0f;
            NTransform mvp = ortho * NTransform::makeScaleTranslate(16, 16, 1, x, y, 0);
            const float colour[4] = {float(i & 0xFF) / 255.0f, float(i >> 8) / 255.0f, 0.5f, 1.0f};
            manager->setBlend(picking ? NGLBlendingModeOff : kind.blend);
            NGLEffect* effect = kind.effect;
            effect->activate();
            effect->setMVP(mvp.m);
            effect->setColor(colour);
            effect->setAlpha(0.8f);
            effect->setTexture(texture, 0);
            effect->setPixelSize(pixelSize);
            effect->setWidth(width);
            effect->setPolygonOffset(offset);
            kind.buffer->bind();
            kind.buffer->connectToEffect(effect, 0);
            kind.buffer->draw(kind.type, kind.count);
            if (deactivate)
                effect->deactivate();
        }
        manager->setBlend(NGLBlendingModeOff);
    }
};

// The share of the frame's middle row that the drawing covers (the clear
// colour is white).
inline double middleRowCovered(NGLStateManager* manager)
{
    std::vector<uint8_t> row(4 * kWidth);
    manager->readPixels(0, kHeight / 2, kWidth, 1, row.data(), NGLTextureFormatRGBA8888);
    int covered = 0;
    for (int x = 0; x < kWidth; ++x)
        covered += row[4 * x] != 255 || row[4 * x + 1] != 255 || row[4 * x + 2] != 255;
    return double(covered) / kWidth;
}

} // namespace backendscenes
