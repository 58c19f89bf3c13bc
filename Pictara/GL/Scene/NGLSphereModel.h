// The unit sphere, centred at the origin with Y up, as a model of the
// vertex repository (model key 5): each vertex holds its position, a
// normal equal to the position and a texture coordinate (u around the
// axis, v = 1 at the north pole), eight floats in all.
//
// sphere(S, R) has S segments around the axis and R rings from pole to
// pole, the poles included: R - 2 rings of S + 1 vertices (the last one
// closes the texture seam), then S copies of the north pole and S of the
// south pole, one per segment so that each cap triangle has its own u.
// That is (R - 2)(S + 1) + 2S vertices and 6S(R - 2) indices, every
// triangle wound counter-clockwise seen from outside. The bounding box is
// not computed (it stays zero).
//
// The generator's range is S >= 1 and R >= 3 (with fewer rings there is no
// ring for the caps to close on), and counts that fit a model's 32-bit
// floats and indices: isValidTessellation tells. One or two segments make
// a flat figure, not a solid, but a valid model. Asking sphere for anything
// else is the caller's error and aborts; copyWithModifier, which takes its
// number from a repository key, answers null instead.
#pragma once

#include <cstdint>

#include "NGLModel.h"

N_DECLARE_CLASSNAME(NGLSphereModel);

class NGLSphereModel : public NInherits<NGLSphereModel, NGLModel, NGLSphereModel_className> {
public:
    static constexpr int32_t kModelKey = 5;
    // The tessellation of the repository's sphere, and of copyWithModifier
    // when the modifier is not a number.
    static constexpr int32_t kDefaultTessellation = 32;

    static bool isValidTessellation(int32_t segments, int32_t rings);
    static NSmartPtr<NGLSphereModel> sphere(int32_t segments, int32_t rings);
    static NSmartPtr<NGLSphereModel> sphere(int32_t tessellation) { return sphere(tessellation, tessellation); }
    // The vertex layout: model key 5, position 3, normal 3, texCoord 2.
    static NGLModelSettings sphereSettings();

    // An empty model with the sphere's settings.
    NGLSphereModel() : NInherits(sphereSettings()) {}

    // sphere(v, v) with v the modifier's intValue when it is an NNumber,
    // else the default; null when v is outside the generator's range.
    NSmartPtr<NGLModel> copyWithModifier(NObject* modifier) override;
};
