// A bar that shows a position between 0 and 1 as a filled part and an
// empty part between two caps. The texture holds, from left to right, the
// left cap [0, t0], the filled middle, the empty middle and the right cap
// [t3, 1]; the middle is split one texel to each side of its centre so
// that the two looks do not bleed into each other. Right-to-left draws the
// same layout at fill fraction f = 1 - position (else f = position).
//
// Geometry (rebuilt in every prepare, in whole points): B = texture width
// / content scale; caps Lc = trunc(t0 B), Rc = trunc((1 - t3) B);
// W, H = the frame's size truncated; fill edge X = trunc((W - Lc - Rc) f +
// Lc). Sixteen vertices, 0-7 along y = 0 (v = 0) and 8-15 along y = H
// (v = 1), at x = 0, Lc, Lc, X, X, W - Rc, W - Rc, W with u = 0, t0, t1,
// mid - e, mid + e, t2, t3, 1 (mid = (t1 + t2) / 2, e = 1 / B).
//
// Properties (keys 26 and 27; others go to NGLBar; null stores 0):
//   26 position (NNumber float)   27 right-to-left (NNumber bool)
#pragma once

#include <cstdint>

#include "NGLBar.h"

N_DECLARE_CLASSNAME(NGLProgressBar);

enum : int32_t {
    NGLProgressBarPositionPropKey = 26,
    NGLProgressBarRightToLeftPropKey = 27,
    NGLProgressBarLastPropKey = 27,
};

class NGLProgressBar : public NInherits<NGLProgressBar, NGLBar, NGLProgressBar_className> {
public:
    static constexpr uint32_t kVertexFloatCount = 80;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // As the bar's, with the 16-vertex model and texture coordinates 0.42,
    // 0.42, 0.58, 0.58.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // The sprite's: the geometry is built while preparing.
    void setFrameNonatomic(const NRect& frame) override { NGLSprite::setFrameNonatomic(frame); }

    float positionNonatomic() const { return m_position; }
    bool usingRightToLeftNonatomic() const { return m_rightToLeft; }

    // ------------------------------------------------------- any thread
    float position() const;
    // Clamped to 0 .. 1.
    void setPosition(float position);
    // From position() to `position` (not clamped).
    void setPositionAnimated(float position, float duration, float delay);
    float value() const;
    void setValue(float value);
    bool usingRightToLeft() const;
    void setUsingRightToLeft(bool rightToLeft);

protected:
    // The sixteen vertices for fill fraction `fill` (80 floats into `out`).
    void progressVertices(float fill, float* out) const;
    void setPositionNonatomicValue(float position) { m_position = position; }
    void setRightToLeftNonatomic(bool rightToLeft) { m_rightToLeft = rightToLeft; }

private:
    float m_position = 0;
    float m_minimumValue = 0;
    float m_maximumValue = 1;
    bool m_rightToLeft = false;
    NTransform m_progressTransform;
};

// The sixteen-vertex layout and indices of the progress bar and the sliders.
NSmartPtr<NGLModel> NGLProgressModel();

// Fills the 80 floats of that layout: vertices 0-7 at y = 0 (v = 0) and
// 8-15 at y = height (v = 1), vertex k at x = xs[k % 8], u = us[k % 8].
void NGLProgressVertices(const double xs[8], const float us[8], double height, float* out);
