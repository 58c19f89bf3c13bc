// A scroll render tree whose content is a three-dimensional scene seen
// from above a point of its ground plane.
//
// The scroll tree's pivot is that point (its x and y are the scene's x and
// z), its zoom scales the scene, and two angles turn it: angle X tilts the
// scene towards or away from the viewer, angle Y spins it about the
// vertical axis and is kept in [0, 2 pi). A one-finger pan turns the scene
// while the tree draws in 3D; in 2D, for two-finger pans and for zooms the
// tree behaves as its scroll tree, and a pan that began as a scroll stays
// one to its end. The angles glide on after the finger lifts (angle Y by
// default, angle X when enabled), slowing by 600 x content scale per
// second.
//
// Angle X is limited to [-1.39624, 0.959915] radians while both the public
// limit switch and the subclass's limit flag are set; the limit applies to
// values set, so a new tree reports its initial pi.
//
// The tree does not derive its projection from its frame: the owner sets
// it. Its defaults clear to white with a depth buffer that it writes, and
// cull against the frustum.
//
// Properties (keys 41 to 44; others go to NGLScrollRenderTree):
//   41 draw in 3D (NGLBoolValue; null: false)
//   42 angle X (NNumber float, limited as above; null: 0, limited)
//   43 angle Y (NNumber float, wrapped; null: 0)
//   44 glide velocity of the angles (NGLNPointValue; x for angle X, y for
//      angle Y; null: (0, 0))
#pragma once

#include <cstdint>

#include "NGLScrollRenderTree.h"
#include "NInterpolator.h"

N_DECLARE_CLASSNAME(NGLRotateRenderTree);
N_DECLARE_CLASSNAME(NGLBoolValue);

enum : int32_t {
    NGLRotateRenderTreeDrawIn3DPropKey = 41,
    NGLRotateRenderTreeAngleXPropKey = 42,
    NGLRotateRenderTreeAngleYPropKey = 43,
    NGLRotateRenderTreeGlideVelocityPropKey = 44,
    NGLRotateRenderTreeLastPropKey = 44,
};

// One boxed bool.
class NGLBoolValue : public NInherits<NGLBoolValue, NObject, NGLBoolValue_className> {
public:
    explicit NGLBoolValue(bool value) : m_value(value) {}
    static NSmartPtr<NGLBoolValue> boolValue(bool value) { return NNew<NGLBoolValue>(value); }
    bool value() const { return m_value; }

private:
    const bool m_value;
};

class NGLRotateRenderTree : public NInherits<NGLRotateRenderTree, NGLScrollRenderTree, NGLRotateRenderTree_className> {
public:
    static constexpr float kAngleXMinimum = -1.39624f;
    static constexpr float kAngleXMaximum = 0.959915f;

    NGLRotateRenderTree();

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The render tree's defaults, then white clearing, a written depth
    // buffer cleared each frame, and frustum culling.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    // Pans turn the scene or scroll it (see above); everything else goes to
    // scrollEvent.
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;
    // The scroll tree's update, then the glide of the angles.
    bool updateTransformations(const NSize& viewSize, float timeStep) override;
    // Posts the zoom within the limits; the pivot stays.
    void setZoom(float zoom) override;

    // The scroll tree's handling of pans and plain zooms.
    virtual void scrollEvent(NGLHiLevelEvent* event);
    // The sign applied to horizontal pans for angle Y, from the point where
    // the pan started.
    virtual int32_t rotationYDeltaSign(const NPoint& start) const;
    virtual void setDrawIn3DNonatomic(bool draw) { m_drawIn3D = draw; }

    // ------------------------------------------------------ render side
    void setAngleXNonatomic(float angle) { m_angleX = restrictXAngle(angle); }
    void setAngleYNonatomic(float angle) { m_angleY = wrapAngleY(angle); }
    float angleXNonatomic() const { return m_angleX; }
    float angleYNonatomic() const { return m_angleY; }
    bool drawIn3DNonatomic() const { return m_drawIn3D; }
    const NPoint& angleGlideVelocityNonatomic() const { return m_angleGlideVelocity; }
    // The angle within [minimum, maximum] while both limit flags are set.
    float restrictXAngle(float angle) const;
    // The angle brought into [0, 2 pi).
    static float wrapAngleY(float angle);
    // One glide step of an angle: moves it by step x velocity x 0.01 and
    // slows the velocity by `deceleration` per second, to 0 at the most.
    // False when the velocity was already 0.
    bool glideRotation(float& angle, double& velocity, float deceleration, float timeStep) const;
    bool limitRotationX() const { return m_limitRotationX; }
    void setLimitRotationX(bool limit) { m_limitRotationX = limit; }
    bool xLimitsActive() const { return m_xLimitsActive; }
    void setXLimitsActive(bool active) { m_xLimitsActive = active; }
    bool glideXEnabled() const { return m_glideXEnabled; }
    void setGlideXEnabled(bool enabled) { m_glideXEnabled = enabled; }
    bool glideYEnabled() const { return m_glideYEnabled; }
    void setGlideYEnabled(bool enabled) { m_glideYEnabled = enabled; }

    // ------------------------------------------------------- any thread
    bool drawIn3D() const;
    void setDrawIn3D(bool draw);
    float angleX() const;
    void setAngleX(float angle);
    void setAngleXAnimated(float angle, float duration, float delay);
    void setAngleXAnimatedWithInterpolator(float angle, float duration, float delay, const NInterpolator& interpolator);
    float angleY() const;
    // Posted as given; the render side wraps it.
    void setAngleY(float angle);
    void setAngleYAnimated(float angle, float duration, float delay);
    void setAngleYAnimatedWithInterpolator(float angle, float duration, float delay, const NInterpolator& interpolator);
    NPoint angleGlideVelocity() const;
    // Animates pivot and zoom so that the box fills the content, the zoom
    // within its limits; a box without extent zooms in as far as allowed.
    void zoomToBBoxAnimated(const NGLBoundingBox& box, float duration, float delay);

    // The content transform for a pivot, zoom, content size, frame origin
    // and viewport.
    NTransform sceneTransform(const NRect& viewport) const;

private:
    void rotateWithPan(const NPoint& location, NGLEventPhase phase, int64_t touchCount, const NPoint& translation,
                       const NPoint& velocity);

    float m_angleX = 3.1415927f;
    float m_angleY = 0;
    float m_startAngleX = 0;
    float m_startAngleY = 0;
    bool m_drawIn3D = true;
    bool m_scrollLatch = false;
    bool m_rotating = false;
    bool m_limitRotationX = true;
    bool m_xLimitsActive = true;
    NPoint m_angleGlideVelocity{0, 0};
    bool m_glideXEnabled = false;
    bool m_glideYEnabled = true;
    int32_t m_yDirectionSign = 0;
};
