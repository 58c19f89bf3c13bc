// The records that carry the state of a pass down the scene graph:
// NGLRenderInfo for the render pass (every object's render receives one)
// and NGLPrepareInfo for the prepare pass, which adds the parent's world
// transform, the projection, the frame delta, the needs-redraw answer and
// the origin offset of the enclosing sprites.
//
// A new record has identity transforms, zero rectangles and values and no
// user info; the copies retain the same user info.
#pragma once

#include "NGeometry.h"
#include "NInherits.h"
#include "NTransform.h"

N_DECLARE_CLASSNAME(NGLRenderInfo);
N_DECLARE_CLASSNAME(NGLPrepareInfo);

class NGLRenderInfo : public NInherits<NGLRenderInfo, NObject, NGLRenderInfo_className> {
public:
    // (picking, viewport, bounds, sample scale, view transform).
    static NSmartPtr<NGLRenderInfo> renderInfo(bool picking, const NRect& viewport, const NRect& bounds,
                                               float sampleScale, const NTransform& viewTransform);
    static NSmartPtr<NGLRenderInfo> renderInfo(NGLRenderInfo* other);

    // The colour-picking pass: objects draw their picking colours.
    bool picking = false;
    NRect viewport{};
    // The frame of the render tree being drawn.
    NRect bounds{};
    float sampleScale = 0;
    // A record that a render tree passes to its objects; may be null.
    NSmartPtr<NObject> userInfo;
    // The context transform of the pass, applied after each object's projection.
    NTransform viewTransform;
};

class NGLPrepareInfo : public NInherits<NGLPrepareInfo, NGLRenderInfo, NGLPrepareInfo_className> {
public:
    // (parent transform, projection, view transform, viewport, bounds,
    // frame delta, needs redraw, picking, sample scale, origin offset).
    static NSmartPtr<NGLPrepareInfo> prepareInfo(const NTransform& parentTransform, const NTransform& projection,
                                                 const NTransform& viewTransform, const NRect& viewport,
                                                 const NRect& bounds, float frameDelta, bool needsRedraw, bool picking,
                                                 float sampleScale, const NPoint& originOffset);
    static NSmartPtr<NGLPrepareInfo> prepareInfo(NGLPrepareInfo* other);

    // The world transform of the object's parent.
    NTransform parentTransform;
    NTransform projection;
    // Seconds since the previous frame.
    float frameDelta = 0;
    // Raised during the pass by any object still moving.
    bool needsRedraw = false;
    // The render tree's frame origin plus those of the enclosing sprites.
    NPoint originOffset{};
};
