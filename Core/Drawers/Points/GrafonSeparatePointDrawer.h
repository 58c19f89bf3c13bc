// The base of the drawers whose points are separate bodies (columns,
// candles, pie slices...). A highlighted point is a range of indices in
// one of the drawer's shared models (and of its border models), named by
// its GrafonPointHighlighter's model address. The drawer keeps the
// highlighters sorted by model index and first index and draws every model
// in two passes: first what lies outside the highlighted ranges with the
// model's own effect, then the highlighted ranges with the highlight
// effect, which adds each highlighter's colour and shift. Without a
// highlight effect for the pass there is no second pass, and the first
// draws every model whole, highlighted ranges included.
//
// A highlighter reaches the list through addPointHighlighter (key 25) and
// leaves it when its removal callback fires, or at the next update when
// its point has gone. The drawer listens to that callback without owning
// anything through it, and stops listening when it drops a highlighter or
// goes away.
//
// Properties (keys outside 25 to 31 go to GrafonSolidDrawer):
//   25 a highlighter to insert (GrafonPointHighlighter)
//   26 prunes the highlighters whose point has gone
//   27 ignored
//   28 highlight effect, 29 highlight selection effect, 30 highlight
//      border effect (NGLEffect) [none]
//   31 animation index count, u_index (NNumber, read as unsigned) [0]
#pragma once

#include <cstdint>

#include "GrafonSolidDrawer.h"

N_DECLARE_CLASSNAME(GrafonSeparatePointDrawer);

enum : int32_t {
    GrafonSeparatePointDrawerHighlighterPropKey = 25,
    GrafonSeparatePointDrawerPrunePropKey = 26,
    GrafonSeparatePointDrawerIgnoredPropKey = 27,
    GrafonSeparatePointDrawerHighlightEffectPropKey = 28,
    GrafonSeparatePointDrawerHighlightSelectionEffectPropKey = 29,
    GrafonSeparatePointDrawerHighlightBorderEffectPropKey = 30,
    GrafonSeparatePointDrawerIndexCountPropKey = 31,
    GrafonSeparatePointDrawerLastPropKey = 31,
};

class GrafonSeparatePointDrawer
    : public NInherits<GrafonSeparatePointDrawer, GrafonSolidDrawer, GrafonSeparatePointDrawer_className> {
public:
    GrafonSeparatePointDrawer();
    ~GrafonSeparatePointDrawer() override;

    // ------------------------------------------------ update side
    void addPointHighlighter(GrafonPointHighlighter* highlighter) override;
    // The base update, then the pruning (key 26).
    void updateData() override;

    // ------------------------------------------------ render side
    bool setValueForProp(NObject* value, int key) override;
    // Every highlighter posted is added.
    bool keepsEveryChangeOfProp(int key) const override;
    void addPointHighlighterNonatomic(GrafonPointHighlighter* highlighter);
    void removePointHighlighterNonatomic(NSmartPtr<GrafonPointHighlighter> highlighter);
    // (1, width / height); (1, 1) for a frame without height.
    virtual void obtainPixelScale(const NRect& frame, float& x, float& y);
    void renderModel(NGLRenderInfo* info) override;
    void renderBorder(NGLRenderInfo* info, float polygonOffset) override;

    float animationIndexCountNonatomic() const { return m_indexCount; }
    NGLEffect* highlightEffectNonatomic() const { return m_highlightEffect; }
    NGLEffect* highlightSelectionEffectNonatomic() const { return m_highlightSelectionEffect; }
    NGLEffect* highlightBorderEffectNonatomic() const { return m_highlightBorderEffect; }

protected:
    // Sets the render manager, triangles as border primitive and the line
    // effects of those keys for the borders and the highlighted borders.
    void setLineBorderDefaults(NGLRenderManager* renderManager, int32_t lineEffectKey, int32_t lineHighlightEffectKey);

private:
    void pruneNonatomic();
    void dropHighlighterAt(uint64_t index);
    // Sets u_shift, u_highlightColor and u_colorTransition of the highlighter.
    void setHighlightUniforms(NGLEffect* effect, GrafonPointHighlighter* highlighter) const;
    void setPassUniforms(NGLEffect* effect, NGLRenderInfo* info, const float* pixelScale) const;
    void drawModelRanges(NGLRenderInfo* info, NGLEffect* fixedEffect, bool highlightPass, bool cut,
                         const float* pixelScale, NGLEffect*& current);
    void drawBorderRanges(NGLRenderInfo* info, NGLEffect* effect, bool highlightPass, float c);
    // Walks the `count` indices of model `model` range by range as the
    // highlighters cut them, moving `cursor` past their ranges (even when
    // the model draws nothing), and hands each range to draw(start, end);
    // in the highlight pass only the highlighted ranges, each with its
    // highlighter's uniforms set on `effect`.
    template <class DrawRange>
    void drawHighlightRanges(int64_t model, uint64_t count, bool border, bool highlightPass, NGLEffect* effect,
                             int64_t& cursor, DrawRange draw);

    NSmartPtr<NGLEffect> m_highlightEffect;
    NSmartPtr<NGLEffect> m_highlightSelectionEffect;
    NSmartPtr<NGLEffect> m_highlightBorderEffect;
    float m_indexCount = 0;
};
