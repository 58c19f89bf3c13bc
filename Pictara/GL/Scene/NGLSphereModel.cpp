/*
 * Generates the sphere's vertices and indices in memory and hands both arrays to a new model. The
 * counting functions size the arrays and also decide which tessellations are accepted, so they
 * must match what the loops in sphere write. The vertices go out in a fixed order, rings first,
 * then north pole copies, then south pole copies, and the index formulas rely on it.
 */
#include "NGLSphereModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "NDebug.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLSphereModel);

namespace {

constexpr uint32_t kFloatsPerVertex = 8;

// Needs rings >= 2, or the unsigned subtraction wraps. With 4 segments and 3 rings: 1 * 5 + 8 = 13
// vertices.
uint64_t vertexCountOf(uint64_t segments, uint64_t rings) { return (rings - 2) * (segments + 1) + 2 * segments; }

// Each segment has R - 3 bands of two triangles plus two cap triangles, so 2(R - 2) triangles of
// three indices.
uint64_t indexCountOf(uint64_t segments, uint64_t rings) { return 6 * segments * (rings - 2); }

} // namespace

bool NGLSphereModel::isValidTessellation(int32_t segments, int32_t rings)
{
    // Tested before the counts, whose unsigned arithmetic has no meaning for negative input.
    if (segments < 1 || rings < 3)
        return false;
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    // Floats are compared with the limit, not vertices, because sphere passes setVertices a 32-bit
    // float count.
    return vertexCountOf(segments, rings) * kFloatsPerVertex <= limit && indexCountOf(segments, rings) <= limit;
}

NGLModelSettings NGLSphereModel::sphereSettings()
{
    NGLModelSettings settings(kModelKey);
    settings.vertexComponents = kFloatsPerVertex;
    settings.vertexSize = 3;
    settings.normalSize = 3;
    settings.texCoordSize = 2;
    return settings;
}

NSmartPtr<NGLSphereModel> NGLSphereModel::sphere(int32_t segments, int32_t rings)
{
    NAssert(segments >= 1 && rings >= 3,
            "NGLSphereModel: a sphere needs at least 1 segment and 3 rings, asked for %d segments and %d rings",
            int(segments), int(rings));
    NAssert(isValidTessellation(segments, rings),
            "NGLSphereModel: %d segments and %d rings make more vertices or indices than a model holds", int(segments),
            int(rings));
    const uint32_t S = uint32_t(segments);
    const uint32_t R = uint32_t(rings);
    const uint32_t vertexCount = uint32_t(vertexCountOf(S, R));
    const uint32_t indexCount = uint32_t(indexCountOf(S, R));
    std::unique_ptr<float[]> vertices(new float[size_t(vertexCount) * kFloatsPerVertex]);
    std::unique_ptr<uint32_t[]> indices(new uint32_t[indexCount]);
    const double pi = std::numbers::pi;

    // Rings from north to south, poles excluded.
    float* out = vertices.get();
    for (uint32_t j = 1; j + 1 < R; ++j) {
        const double phi = double(j) / double(R - 1) * pi;
        const float y = float(std::cos(phi));
        // Works out to 1 - j / (R - 1), falling from north to south: with R = 5 and j = 1, y is
        // 0.707, the asin is -pi/4 and v is 0.75.
        const float v = float(0.5 - std::asin(-double(y)) / pi);
        for (uint32_t k = 0; k <= S; ++k) {
            const double theta = 2 * pi * double(k) / double(S);
            const float x = float(std::cos(theta) * std::sin(phi));
            const float z = float(-std::sin(theta) * std::sin(phi));
            // Equals k / S: for S = 4 and k = 1, atan2 gives pi/2 and u is 0.25. At k = 0 z is
            // -0.0, so its negation is +0.0 and atan2 gives +pi, hence u = 0; a z of +0.0 would
            // give 1. The closing vertex is set to 1 outright because its angle is that of k = 0
            // again.
            const float u = k < S ? float(std::atan2(-double(z), -double(x)) / (-2 * pi) + 0.5) : 1.0f;
            const float record[kFloatsPerVertex] = {x, y, z, x, y, z, u, v};
            out = std::copy(record, record + kFloatsPerVertex, out);
        }
    }
    // The pole copies: copy k sits between ring vertices k and k + 1.
    const float* firstRing = vertices.get();
    // With three rings this is the first ring again, the equator.
    const float* lastRing = vertices.get() + size_t(R - 3) * (S + 1) * kFloatsPerVertex;
    auto middleU = [](const float* ring, uint32_t k) {
        return (ring[k * kFloatsPerVertex + 6] + ring[(k + 1) * kFloatsPerVertex + 6]) / 2;
    };
    for (uint32_t k = 0; k < S; ++k) {
        const float record[kFloatsPerVertex] = {0, 1, 0, 0, 1, 0, middleU(firstRing, k), 1};
        out = std::copy(record, record + kFloatsPerVertex, out);
    }
    for (uint32_t k = 0; k < S; ++k) {
        const float record[kFloatsPerVertex] = {0, -1, 0, 0, -1, 0, middleU(lastRing, k), 0};
        out = std::copy(record, record + kFloatsPerVertex, out);
    }

    // Bands between neighbouring rings, then the caps.
    uint32_t* next = indices.get();
    for (uint32_t r = 0; r + 4 <= R; ++r) {
        for (uint32_t l = 0; l < S; ++l) {
            // Rows are S + 1 wide, and b lies straight south of a. For S = 4 the first band is 0,
            // 6, 1 and 0, 5, 6, two triangles sharing the diagonal from a to b + 1.
            const uint32_t a = r * (S + 1) + l;
            const uint32_t b = (r + 1) * (S + 1) + l;
            const uint32_t band[6] = {a, b + 1, a + 1, a, b, b + 1};
            next = std::copy(band, band + 6, next);
        }
    }
    // The number of ring vertices, and so the index of the first north pole copy. For S = 4 and R
    // = 3 it is 5, the south copies start at 9, and the first caps are 5, 0, 1 and 9, 1, 0; the
    // southern one takes its ring vertices in reverse to keep the winding.
    const uint32_t north = (R - 2) * (S + 1);
    const uint32_t last = (R - 3) * (S + 1);
    for (uint32_t k = 0; k < S; ++k) {
        const uint32_t caps[6] = {north + k, k, k + 1, north + S + k, last + k + 1, last + k};
        next = std::copy(caps, caps + 6, next);
    }

    NSmartPtr<NGLSphereModel> model = NNew<NGLSphereModel>();
    model->setVertices(std::move(vertices), vertexCount * kFloatsPerVertex, false);
    model->setIndices(std::move(indices), indexCount);
    return model;
}

NSmartPtr<NGLModel> NGLSphereModel::copyWithModifier(NObject* modifier)
{
    NNumber* number = NQueryClass<NNumber>(modifier);
    const int32_t tessellation = number ? number->intValue() : kDefaultTessellation;
    // One number serves as segments and rings, so 3 is the smallest accepted; 2 fails on the
    // rings.
    if (!isValidTessellation(tessellation, tessellation))
        return nullptr;
    return sphere(tessellation);
}
