/*
 * Builds a flat disc as a triangle fan: a centre vertex, a ring of rim vertices and one triangle
 * per segment. circle fills both arrays and hands them over, with the matching layout settings, to
 * a new model. copyWithModifier goes through circle as well, so its result is built afresh and
 * takes nothing from the disc it is called on.
 */
#include "GrafonCircleModel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "NDebug.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonCircleModel);

NSmartPtr<GrafonCircleModel> GrafonCircleModel::circle(int64_t count)
{
    // Fewer segments would divide the turn by zero or close the fan on a
    // rim vertex that does not exist.
    const uint32_t segments = uint32_t(std::max<int64_t>(count, 3));
    // The bound keeps the 32-bit counts below far from overflow: 2^24 segments need about 184.5
    // million floats.
    NAssert(count < (int64_t(1) << 24), "GrafonCircleModel: a disc of %lld segments", (long long)count);
    NGLModelSettings settings(kModelKey);
    settings.vertexComponents = kFloatsPerVertex;
    settings.vertexSize = 3;
    settings.normalSize = 3;
    settings.texCoordSize = 2;
    settings.globalTexCoordSize = 3;

    const uint32_t floatCount = (segments + 1) * kFloatsPerVertex;
    std::unique_ptr<float[]> vertices(new float[floatCount]);
    const float centre[kFloatsPerVertex] = {0, 0, 0, 0, 0, 1, 0.5f, 0.5f, 0, 0, 1};
    std::copy(centre, centre + kFloatsPerVertex, vertices.get());
    const float step = float(2.0 * M_PI / double(segments));
    float angle = 0;
    for (uint32_t k = 1; k <= segments; ++k, angle += step) {
        const float c = float(std::cos(double(angle)));
        const float s = float(std::sin(double(angle)));
        const float rim[kFloatsPerVertex] = {c, s, 0, 0, 0, 1, c, s, 1, 0, 1};
        std::copy(rim, rim + kFloatsPerVertex, vertices.get() + k * kFloatsPerVertex);
    }

    const uint32_t indexCount = 3 * segments;
    std::unique_ptr<uint32_t[]> indices(new uint32_t[indexCount]);
    for (uint32_t k = 1; k <= segments; ++k) {
        indices[3 * (k - 1)] = 0;
        indices[3 * (k - 1) + 1] = k;
        // The last triangle closes the ring on rim vertex 1: with 4 segments it is (0, 4, 1).
        indices[3 * (k - 1) + 2] = k < segments ? k + 1 : 1;
    }

    NSmartPtr<GrafonCircleModel> model = NNew<GrafonCircleModel>(settings);
    model->setVertices(std::move(vertices), floatCount, false);
    model->setIndices(std::move(indices), indexCount);
    return model;
}

NSmartPtr<NGLModel> GrafonCircleModel::copyWithModifier(NObject* modifier)
{
    NNumber* number = NQueryClass<NNumber>(modifier);
    return circle(number ? number->intValue() : 20);
}
