// The disc of the chart's round markers (model key 8): n + 1 vertices of
// 11 floats (position 3, normal 3, texture coordinate 2, global texture
// coordinate 3). Vertex 0 is the centre (0, 0, 0), texture (0.5, 0.5),
// global texture (0, 0, 1); rim vertex k (1 to n) is (cos a, sin a, 0) at
// a = (k - 1) x 2pi / n, the angle advanced in float steps, texture
// (cos a, sin a), global texture (1, 0, 1); every normal is (0, 0, 1). The
// global texture's x runs from 0 at the centre to 1 at the rim, which the
// bordered effects read. 3n indices: (0, k, k + 1), then (0, n, 1).
#pragma once

#include <cstdint>

#include "NGLModel.h"

N_DECLARE_CLASSNAME(GrafonCircleModel);

class GrafonCircleModel : public NInherits<GrafonCircleModel, NGLModel, GrafonCircleModel_className> {
public:
    static constexpr int32_t kModelKey = 8;
    static constexpr uint32_t kFloatsPerVertex = 11;

    // A disc of n segments; fewer than 3 (zero and negative counts too)
    // give the triangle of 3.
    static NSmartPtr<GrafonCircleModel> circle(int64_t segments);

    using NInherits::NInherits;

    // The disc of the modifier's integer value when it is a number, else 20
    // (clamped as circle does).
    NSmartPtr<NGLModel> copyWithModifier(NObject* modifier) override;
};
