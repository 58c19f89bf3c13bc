// Projections pin 2D content to a point of a 3D scene.
//
// The pair is an NGLProjectionOrigin, placed anywhere in a 3D scene, and an
// NGLProjection, placed in a 2D (pixel) scene. Each frame the origin's
// prepare projects the origin's own position to viewport pixels and
// reports it through `projected`; the projection moves itself there and
// shows itself for that frame, so its sub-objects (a label, a bubble) are
// drawn at the point. A projection whose origin reports nothing in a frame
// is hidden in that frame.
//
// Pixel rounding: bit 0 of the rounding mask rounds x, bit 1 rounds y to
// the nearest whole pixel, halves away from zero ((10.5, 20.5) goes to
// (11, 21), (-0.5, 3.49) to (-1, 3)); both bits are set by default. Mask 0
// keeps the fractional position.
//
// Everything here runs on the render side during the prepare pass: the
// transform and the visibility are written directly, not through the
// transactions. The picking pass never moves a projection.
//
// Scene-graph seam: a projection is a scene object that owns its
// transform, its visibility and its sub-objects. Until the scene graph
// provides them, the projection keeps its own transform and visibility,
// asks hasSubObjectsNonatomic() whether it holds content (no by default),
// and its prepare is two calls: resetPlacementNonatomic() before the
// scene object's prepare of the projection's tree, and the origin's
// reportPositionNonatomic() with the prepare pass's matrices.
#pragma once

#include <cstdint>

#include "NCallback.h"
#include "NGLObject.h"
#include "NGeometry.h"
#include "NTransform.h"
#include "NVector.h"

N_DECLARE_CLASSNAME(NGLProjectionOrigin);
N_DECLARE_CLASSNAME(NGLProjection);

enum : int32_t {
    NGLProjectionRoundX = 1,
    NGLProjectionRoundY = 2,
};

// v rounded to the nearest integer, halves away from zero, when `round`;
// else v.
float NGLProjectionPixel(float v, bool round);

class NGLProjectionOrigin : public NInherits<NGLProjectionOrigin, NGLObject, NGLProjectionOrigin_className> {
public:
    NGLProjectionOrigin() = default;

    // The prepare pass's part of the origin: `world` is the parent's world
    // transform times the origin's own, `projection` the enclosing tree's
    // projection, `viewport` the pixel viewport and `bounds` the tree's
    // frame. Outside the picking pass, and only while something is
    // connected to `projected`, the point (0, 0, 0, 1) is taken through
    // projection x world to viewport pixels (x and y from the bottom left,
    // z 0 to 1), the viewport's origin is added, and `projected` is
    // performed with this origin and the point. With onlyInsideFrame set,
    // points farther than 0.0001 outside `bounds` are not reported.
    void reportPositionNonatomic(const NTransform& projection, const NTransform& world, const NRect& viewport,
                                 const NRect& bounds, bool picking);

    // Off by default: a projected point is reported wherever it falls.
    bool onlyInsideFrame() const { return m_onlyInsideFrame; }
    void setOnlyInsideFrame(bool only) { m_onlyInsideFrame = only; }
    // Tells the origins of one projection apart (0 unless set).
    uint32_t tag() const { return m_tag; }
    void setTag(uint32_t tag) { m_tag = tag; }

    NCallback<NSmartPtr<NGLProjectionOrigin>, const NVector&> projected;

private:
    uint32_t m_tag = 0;
    bool m_onlyInsideFrame = false;
};

class NGLProjection : public NInherits<NGLProjection, NGLObject, NGLProjection_className> {
public:
    // Hidden, identity transform, rounding mask 3, no origin until it has
    // a render manager.
    NGLProjection() = default;
    ~NGLProjection() override;

    // The base's, then, for a render manager, createOrigin() and the new
    // origin's `projected` connected to projectToPoint.
    void setRenderManager(NGLRenderManager* renderManager) override;
    // A new origin of the render manager (none without one) replaces the
    // previous origin, which is released and no longer moves this
    // projection. The caller adds the origin to the 3D scene.
    virtual NSmartPtr<NGLProjectionOrigin> createOrigin();
    NGLProjectionOrigin* origin() const { return m_origin; }

    // Without sub-objects nothing happens. Otherwise the transform becomes
    // the translation to v's x and y, rounded as the mask says, and the
    // projection shows itself.
    virtual void projectToPoint(NSmartPtr<NGLProjectionOrigin> origin, const NVector& v);
    // What the projection's prepare does first: it hides itself until an
    // origin reports in this frame.
    virtual void resetPlacementNonatomic();

    int32_t pixelRoundingMask() const { return m_pixelRoundingMask; }
    void setPixelRoundingMask(int32_t mask) { m_pixelRoundingMask = mask; }

    // Scene-graph seam (see the top of this file).
    virtual bool hasSubObjectsNonatomic() const { return false; }
    const NTransform& transformNonatomic() const { return m_transform; }
    void setTransformNonatomic(const NTransform& transform) { m_transform = transform; }
    bool visibleNonatomic() const { return m_visible; }
    void setVisibleNonatomic(bool visible) { m_visible = visible; }

protected:
    // The point's x and y as the rounding mask says.
    float placedX(float x) const { return NGLProjectionPixel(x, (m_pixelRoundingMask & NGLProjectionRoundX) != 0); }
    float placedY(float y) const { return NGLProjectionPixel(y, (m_pixelRoundingMask & NGLProjectionRoundY) != 0); }
    // Connects the origin's reports to projectToPoint; disconnects it.
    void listenTo(NGLProjectionOrigin* origin);
    void stopListeningTo(NGLProjectionOrigin* origin);

private:
    NSmartPtr<NGLProjectionOrigin> m_origin;
    int32_t m_pixelRoundingMask = NGLProjectionRoundX | NGLProjectionRoundY;
    NTransform m_transform;
    bool m_visible = false;
};
