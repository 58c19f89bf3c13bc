// Projections pin 2D content to a point of a 3D scene.
//
// The pair is an NGLProjectionOrigin, placed anywhere in a 3D scene, and an
// NGLProjection, placed in a 2D (pixel) scene. Each frame the origin's
// prepare projects the origin's own position to viewport pixels and
// reports it through `projected`; the projection moves itself there and
// shows itself for that frame, so its sub-objects (a label, a bubble) are
// drawn at the point. The projection's own prepare hides it first, so a
// projection whose origin reports nothing in a frame is not drawn in it.
// When the origin's tree is prepared before the projection's, the
// projection is drawn at the new point in the same frame; in the other
// order, at the point of the frame before.
//
// Pixel rounding: bit 0 of the rounding mask rounds x, bit 1 rounds y to
// the nearest whole pixel, halves away from zero ((10.5, 20.5) goes to
// (11, 21), (-0.5, 3.49) to (-1, 3)); both bits are set by default. Mask 0
// keeps the fractional position.
//
// Everything here runs on the render side during the prepare pass: the
// transform and the visibility are written directly, not through the
// transactions. The picking pass never moves a projection.
#pragma once

#include <cstdint>

#include "NCallback.h"
#include "NGLSceneObject.h"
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

class NGLProjectionOrigin : public NInherits<NGLProjectionOrigin, NGLSceneObject, NGLProjectionOrigin_className> {
public:
    NGLProjectionOrigin() = default;

    // The scene object's prepare (the world transform, which it returns),
    // then, outside the picking pass and only while something is connected
    // to `projected`: the point (0, 0, 0, 1) is taken through the info's
    // projection x the world transform to viewport pixels (x and y from the
    // bottom left, z 0 to 1), the viewport's origin is added, and
    // `projected` is performed with this origin and the point. With
    // onlyInsideFrame set, points farther than 0.0001 outside the info's
    // bounds (the render tree's frame) are not reported.
    NTransform prepare(NGLPrepareInfo* info) override;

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

class NGLProjection : public NInherits<NGLProjection, NGLSceneObject, NGLProjection_className> {
public:
    // Hidden, rounding mask 3, no origin until it has a render manager.
    NGLProjection();
    ~NGLProjection() override;

    // The scene object's, then, for a render manager, createOrigin() and
    // the new origin's `projected` connected to projectToPoint.
    void setRenderManager(NGLRenderManager* renderManager) override;
    // A new origin of the render manager (none without one) replaces the
    // previous origin, which is released and no longer moves this
    // projection. The caller adds the origin to the 3D scene.
    virtual NSmartPtr<NGLProjectionOrigin> createOrigin();
    NGLProjectionOrigin* origin() const { return m_origin; }

    // Hides the projection until an origin reports in this frame, then
    // prepares it as a scene object.
    NTransform prepare(NGLPrepareInfo* info) override;
    // Without render-side sub-objects nothing happens. Otherwise the
    // transform becomes the translation to v's x and y, rounded as the
    // mask says, and the projection shows itself.
    virtual void projectToPoint(NSmartPtr<NGLProjectionOrigin> origin, const NVector& v);

    int32_t pixelRoundingMask() const { return m_pixelRoundingMask; }
    void setPixelRoundingMask(int32_t mask) { m_pixelRoundingMask = mask; }

protected:
    // Makes `origin` this projection's origin in place of the previous one,
    // which is released and no longer moves this projection (the same
    // origin again changes nothing). A subclass's createOrigin hands its own
    // kind of origin here; the new origin is not connected.
    void setOrigin(NSmartPtr<NGLProjectionOrigin> origin);
    bool hasSubObjectsNonatomic() const { return m_subObjects && m_subObjects->count() > 0; }
    // The point's x and y as the rounding mask says.
    float placedX(float x) const { return NGLProjectionPixel(x, (m_pixelRoundingMask & NGLProjectionRoundX) != 0); }
    float placedY(float y) const { return NGLProjectionPixel(y, (m_pixelRoundingMask & NGLProjectionRoundY) != 0); }
    // Connects the origin's reports to projectToPoint; disconnects them.
    void listenTo(NGLProjectionOrigin* origin);
    void stopListeningTo(NGLProjectionOrigin* origin);

private:
    NSmartPtr<NGLProjectionOrigin> m_origin;
    int32_t m_pixelRoundingMask = NGLProjectionRoundX | NGLProjectionRoundY;
};
