// Draws a user plane's clipped polygon (GrafonPlane) with the plane effect
// (key 36).
//
// An opaque plane is drawn once with face culling off, so that both of its
// sides show. A see-through plane (property 19, m_isZTransparent) is drawn
// without writing depth, twice: first with the usual counter-clockwise
// front faces, then with clockwise ones, so that its far and near sides
// both blend over what lies behind; depth writes and counter-clockwise
// front faces are restored afterwards.
#pragma once

#include "NGLModelDisplayer.h"

N_DECLARE_CLASSNAME(GrafonPlaneDisplayer);

class GrafonPlaneDisplayer : public NInherits<GrafonPlaneDisplayer, NGLModelDisplayer, GrafonPlaneDisplayer_className> {
public:
    enum : int32_t {
        IsZTransparentPropKey = 19
    };
    static constexpr int32_t kEffectKey = 36;

    // The base's defaults, then the plane effect.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // 19: the see-through flag (an NNumber; none means false).
    bool setValueForProp(NObject* value, int key) override;
    void render(NGLRenderInfo* info) override;
    // One draw of the model as triangles: the world transform for the
    // normals, the pass's view x projection x world transform for the
    // positions, time 0.
    void renderModel(NGLRenderInfo* info);

    // Posted through the render manager's transaction.
    void setIsZTransparent(bool transparent);

    bool m_isZTransparent = false;
};
