// The scroll indicator that the scroll render tree places, sizes and fades
// on the render side. It draws along either axis and takes the texture's
// vertical axis along its length: each cap is half a texture long and the
// middle stretches to the knob's length.
//
// Units: `length` is in texture pixels (the tree writes the knob's length
// x content scale), `position` the knob's start along the axis in points.
// Geometry (rebuilt in every prepare, in texture pixels, drawn at 1 /
// content scale): along the axis the start cap spans 0 .. half with v from
// 0 to t3, the middle half .. length - half with v from t2 to t1, the end
// cap length - half .. length with v from t0 to 1; across the bar u runs
// 0 to 1 over the caps and 1 to 0 over the middle (a vertical bar flips
// both). Half is half the texture's width (horizontal) or height
// (vertical). A horizontal bar sits at (frame x + position, frame y), a
// vertical one at (frame x + frame width - texture width, frame y +
// position). A bar with alpha 0 draws nothing.
//
// Properties (keys 26 and 27; others go to NGLBar; null stores 0):
//   26 length (NNumber float)   27 position (NNumber float)
#pragma once

#include <cstdint>

#include "NGLBar.h"

N_DECLARE_CLASSNAME(NGLScrollBar);

enum : int32_t {
    NGLScrollBarLengthPropKey = 26,
    NGLScrollBarPositionPropKey = 27,
    NGLScrollBarLastPropKey = 27,
};

class NGLScrollBar : public NInherits<NGLScrollBar, NGLBar, NGLScrollBar_className> {
public:
    static constexpr uint32_t kVertexFloatCount = 60;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // The sprite's: the geometry is built while preparing.
    void setFrameNonatomic(const NRect& frame) override { NGLSprite::setFrameNonatomic(frame); }

    // Render side, written by the scroll render tree directly.
    float lengthNonatomic() const { return m_length; }
    void setLengthNonatomic(float length) { m_length = length; }
    float positionNonatomic() const { return m_position; }
    void setPositionNonatomic(float position) { m_position = position; }

    // ------------------------------------------------------- any thread
    float length() const;
    void setLength(float length);
    float position() const;
    void setPosition(float position);

private:
    void scrollVertices(float* out) const;

    float m_length = 0;
    float m_position = 0;
    NPoint m_offset{0, 0};
    NPoint m_viewportOrigin{0, 0};
};
