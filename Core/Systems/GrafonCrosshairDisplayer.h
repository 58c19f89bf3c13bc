// Draws a crosshair's model (GrafonCrosshair) as wide lines and takes the
// pointer for it.
//
// The model's vertices blend from their old position and colour to the
// new ones by the displayer's transition (property 19), which it also
// hands, through the prepare information's chart record, to the tooltip
// origins below it. Solid crosshairs draw with the line effect (24),
// dashed ones with the dashed crosshair effects (57 in 2D, 58 in 3D) and
// the dash row as texture.
//
// Properties (others go to NGLModelDisplayer; null restores the value in
// brackets):
//   19 transition (NNumber float) [0 when posted as null; 1 at first]
//   20 draw in 3D (NNumber bool) [false]
//
// A left-button press on the displayer starts a drag of the crosshair's
// hairs (the displayer takes the pointer until the release); a move while
// dragging moves the grabbed hairs; the release ends the drag. The first
// touch of a multi-touch event does the same by its phase.
#pragma once

#include <cstdint>

#include "NGLModelDisplayer.h"

class GrafonCrosshair;

N_DECLARE_CLASSNAME(GrafonCrosshairDisplayer);

class GrafonCrosshairDisplayer
    : public NInherits<GrafonCrosshairDisplayer, NGLModelDisplayer, GrafonCrosshairDisplayer_className> {
public:
    enum : int32_t {
        TransitionPropKey = 19,
        DrawIn3DPropKey = 20,
    };
    static constexpr int32_t kSolidEffectKey = 24;
    static constexpr int32_t kDashedEffectKey2D = 57;
    static constexpr int32_t kDashedEffectKey3D = 58;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    bool hitWithTouch(NGLTouch* touch) const override;
    bool hitWithMouseEvent(NGLMouseEvent* event) const override;
    void handleMultiTouchEvent(NGLMultiTouchEvent* event) override;
    void handleMouseEvent(NGLMouseEvent* event) override;

    // Reverse: 1 to 0; forward: 0 to 1 (set to 0 at once first when there
    // is no delay). Over the duration, after the delay.
    void playTransition(float duration, float delay, bool reverse);
    // Posted through the render manager's transactions when attached.
    void setTransition(float value);
    float transition() const;
    void setDrawIn3D(bool drawIn3D);
    bool drawIn3D() const;

    // Render side.
    float transitionNonatomic() const { return m_transition; }
    bool drawIn3DNonatomic() const { return m_drawIn3D; }

    // The crosshair the pointer events go to (not owned; it clears the
    // link when it goes).
    GrafonCrosshair* m_crosshair = nullptr;
    // Dash phase and pattern length, in points.
    float m_dashPhase = 0;
    float m_dashLength = 0;
    bool m_tracking = false;

private:
    float m_transition = 1;
    bool m_drawIn3D = false;
};
