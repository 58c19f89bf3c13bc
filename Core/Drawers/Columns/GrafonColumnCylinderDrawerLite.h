// The drawer the chart gives every column series: the 3D column drawer with
// a cheaper way of building its models for streaming.
//
// In a 3D chart in streaming mode it builds bodies of the same shape from
// 11-float vertices (GrafonCylinderGeometry's lite format) that carry no
// previous state, no border and no picking colour: they are drawn at their
// new geometry whatever the transition, with effect 45, the one effect that
// reads exactly that layout, at every shading model (lit; without lighting
// the unlit column effects would read attributes the layout does not
// have). Nothing is cached, no picking colour is taken, no rudiment drawn;
// the previous cache of the full path is left as it was, so the first full
// update after streaming animates from the state before streaming began.
//
// In every other case (2D, or 3D without streaming) its update is the full
// one of GrafonColumnCylinderDrawer.
//
// Rendering: the lite models are drawn plainly (no highlight pass); the
// full ones through the separate-point drawer's passes. Neither draws the
// border models of the solid drawer. In the picking image the lite bodies,
// having no picking colour to show, hide what lies behind them in the
// colour of empty space (the picking pass's clear colour, which names no
// object), drawn with the engine's one-colour effect: it reads the
// position alone, which the lite vertex holds (the column selection
// effect would read a picking colour the lite vertex does not have).
#pragma once

#include "GrafonColumnCylinderDrawer.h"

N_DECLARE_CLASSNAME(GrafonColumnCylinderDrawerLite);

class GrafonColumnCylinderDrawerLite : public NInherits<GrafonColumnCylinderDrawerLite, GrafonColumnCylinderDrawer,
                                                        GrafonColumnCylinderDrawerLite_className> {
public:
    void updateData() override;
    void render(NGLRenderInfo* info) override;

    // The engine's one-colour effect, which draws the lite bodies into the
    // picking image.
    static constexpr int32_t kLitePickingEffectKey = 4;

private:
    void updateLite();
    void renderLitePicking(NGLRenderInfo* info);
};
