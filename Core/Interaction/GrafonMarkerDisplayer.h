// The scene objects that draw the marker of one chart point and make the
// point selectable by colour picking:
//
// - GrafonMarkerDisplayer: the point, the border model and effect, the
//   scales and colours with their old copies for transitions, the rudiment
//   and ignore-zoom flags and the link to the point's highlighter.
// - GrafonSelectingDisplayer: takes one picking id (initSelection); a tap
//   on its colour selects its point, a mouse-over hovers it, both only
//   when the chart's main render tree is hit by the event.
// - GrafonProbeDisplayer: an invisible hit probe drawn only in the picking
//   pass; GrafonSizedProbeDisplayer scales it by x, y and z separately.
// - GrafonHighlightDisplayer: the visible marker of connected-point series,
//   blended towards the highlighter's colour while a highlight runs.
//
// Transitions: updateCache(Nonatomic) copies scale, colours and transform
// into their old copies; prepare and render blend old to current by the
// transition of the frame's GrafonUserInfo. A rudiment (a marker whose
// point vanished) keeps drawing during the transition and stops exactly
// when it reaches 1.
//
// Brushes: a solid brush gives effect 4 (29 when shaded) and its colour, a
// texture brush effect 3 (30 when shaded) and its bitmap. A gradient brush
// is drawn plainly in its first stop's colour (logged once); any other
// brush asserts.
//
// Properties (keys 13 to 15 and below 12 go to NGLTexturedObject; a null
// value or one of another class gives the value in brackets):
//   12 model (NGLModel) [none]      16 update the cache (any)
//   17 rudiment (NNumber bool) [false]   18 point (GrafonPoint) [none]
//   19 border model (NGLModel) [none]    20 border effect (NGLEffect) [none]
//   21 border thickness (NNumber float) [0]
//   22 old scale, 23 scale, 24 selection scale (NGLVectorValue) [zero]
//   25 old border colour, 26 border colour, 27 old colour, 28 colour,
//   29 selection colour (NColor, stored premultiplied) [zero]
//   30 old transform (NGLTransformValue) [identity]
//   31 ignore zoom (NNumber bool) [false]
#pragma once

#include <cstdint>
#include <vector>

#include "NGLTexturedObject.h"
#include "NGeometry.h"
#include "NTransform.h"

class GrafonPoint;
class GrafonPointHighlighter;
class NColor;
class NGLColorPickingCache;
class NGLEffect;
class NGLModel;
class NWBrush;

N_DECLARE_CLASSNAME(GrafonMarkerDisplayer);
N_DECLARE_CLASSNAME(GrafonSelectingDisplayer);
N_DECLARE_CLASSNAME(GrafonProbeDisplayer);
N_DECLARE_CLASSNAME(GrafonSizedProbeDisplayer);
N_DECLARE_CLASSNAME(GrafonHighlightDisplayer);

enum : int32_t {
    GrafonMarkerDisplayerUpdateCachePropKey = 16,
    GrafonMarkerDisplayerRudimentPropKey = 17,
    GrafonMarkerDisplayerPointPropKey = 18,
    GrafonMarkerDisplayerBorderModelPropKey = 19,
    GrafonMarkerDisplayerBorderEffectPropKey = 20,
    GrafonMarkerDisplayerBorderThicknessPropKey = 21,
    GrafonMarkerDisplayerOldScalePropKey = 22,
    GrafonMarkerDisplayerScalePropKey = 23,
    GrafonMarkerDisplayerSelectionScalePropKey = 24,
    GrafonMarkerDisplayerOldBorderColorPropKey = 25,
    GrafonMarkerDisplayerBorderColorPropKey = 26,
    GrafonMarkerDisplayerOldColorPropKey = 27,
    GrafonMarkerDisplayerColorPropKey = 28,
    GrafonMarkerDisplayerSelectionColorPropKey = 29,
    GrafonMarkerDisplayerOldTransformPropKey = 30,
    GrafonMarkerDisplayerIgnoreZoomPropKey = 31,
};
static_assert(GrafonMarkerDisplayerUpdateCachePropKey == NGLTexturedObjectLastPropKey + 1);

class GrafonMarkerDisplayer
    : public NInherits<GrafonMarkerDisplayer, NGLTexturedObject, GrafonMarkerDisplayer_className> {
public:
    ~GrafonMarkerDisplayer() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The render manager, then the repository's effect 4 as border effect.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    // Old copies <- scale, colours, transform; drops the highlighter.
    virtual void updateCacheNonatomic();

    // ------------------------------------------------ any thread
    void setPoint(GrafonPoint* point);
    void setBorderModel(NGLModel* model);
    // The vertex repository's model for the key, as the border model.
    void setBorderKey(int32_t key);
    void setBorderThickness(float thickness);
    void setOldScale(const NVector& scale);
    void setScale(const NVector& scale);
    void setSelectionScale(const NVector& scale);
    void setOldBorderColor(NColor* color);
    void setBorderColor(NColor* color);
    void setOldColor(NColor* color);
    void setColor(NColor* color);
    void setSelectionColor(NColor* color);
    void setIsRudiment(bool rudiment);
    void setOldTransform(const NTransform& transform);
    void setShouldIgnoreZoom(bool ignore);
    void updateCache();

    // The newest pending values; assert when none can be read.
    NSmartPtr<GrafonPoint> point() const;
    bool isRudiment() const;
    float borderThickness() const;
    NVector oldScale() const;
    NVector scale() const;
    NVector selectionScale() const;
    NSmartPtr<NColor> oldBorderColor() const;
    NSmartPtr<NColor> borderColor() const;
    NSmartPtr<NColor> oldColor() const;
    NSmartPtr<NColor> color() const;
    NSmartPtr<NColor> selectionColor() const;
    NTransform oldTransform() const;
    bool shouldIgnoreZoom() const;

    // The effect key for a brush (see the top); 0 after a failed assertion.
    static int32_t effectKeyForBrush(NWBrush* brush);
    // The effect key, then the colour (key 28) or the bitmap of the brush.
    void setSettingsFromBrush(NWBrush* brush);
    // Whether the model is the disc (model key 8), which faces the viewer.
    bool isBillboard() const;

    // ------------------------------------------------ render side
    void setBorderModelNonatomic(NGLModel* model);
    // A null colour leaves the field as it was.
    void setOldColorNonatomic(NColor* color);
    void setColorNonatomic(NColor* color);
    void setOldBorderColorNonatomic(NColor* color);
    void setBorderColorNonatomic(NColor* color);
    // Moves the removal-callback connection to the highlighter (not null).
    void setHighlighterNonatomic(GrafonPointHighlighter* highlighter);
    void removePointHighlighterNonatomic();

    GrafonPoint* pointNonatomic() const { return m_point; }
    NGLModel* borderModelNonatomic() const { return m_borderModel; }
    NGLEffect* borderEffectNonatomic() const { return m_borderEffect; }
    GrafonPointHighlighter* highlighterNonatomic() const { return m_highlighter; }
    const NVector& oldScaleNonatomic() const { return m_oldScale; }
    const NVector& scaleNonatomic() const { return m_scale; }
    const NVector& selectionScaleNonatomic() const { return m_selectionScale; }
    const float* oldColorNonatomic() const { return m_oldColor; }
    const float* colorNonatomic() const { return m_color; }
    const float* borderColorNonatomic() const { return m_borderColor; }
    const float* selectionColorNonatomic() const { return m_selectionColor; }
    float borderThicknessNonatomic() const { return m_borderThickness; }
    float transitionNonatomic() const { return m_transition; }
    bool isRudimentNonatomic() const { return m_rudiment; }
    bool billboardNonatomic() const { return m_billboard; }
    bool shouldIgnoreZoomNonatomic() const { return m_ignoreZoom; }
    bool oldValuesValidNonatomic() const { return m_oldValuesValid; }
    const NTransform& oldTransformNonatomic() const { return m_oldTransform; }

protected:
    // The transition of the frame's user information (1 without one).
    void takeTransition(NGLPrepareInfo* info);
    // A finished rudiment: the world transform is the parent's.
    bool isFinishedRudiment() const { return m_rudiment && m_transition == 1.0f; }
    // Steps 3 of the base prepare: blend, world transform, projection and
    // the billboard flag.
    NTransform blendTransforms(NGLPrepareInfo* info);
    // The transform drawn for a marker of `size` (the highlight displayer's
    // rule; see the .cpp).
    NTransform markerTransform(NGLRenderInfo* info, float size) const;
    // Links and draws the model with `effect` and `color`, M being the
    // drawn transform.
    void drawModel(NGLRenderInfo* info, NGLEffect* effect, const float* color, const NTransform& m, bool setNormals);

    NSmartPtr<GrafonPoint> m_point;
    NSmartPtr<NGLModel> m_borderModel;
    NSmartPtr<NGLEffect> m_borderEffect;
    NVector m_oldScale{0, 0, 0, 0};
    NVector m_scale{1, 1, 1, 1};
    NVector m_selectionScale{1, 1, 1, 1};
    bool m_billboard = false;
    float m_oldColor[4] = {0, 0, 0, 0};
    float m_color[4] = {0, 0, 0, 0};
    float m_oldBorderColor[4] = {0, 0, 0, 0};
    float m_borderColor[4] = {0, 0, 0, 0};
    float m_borderThickness = 0;
    float m_selectionColor[4] = {0, 0, 0, 0};
    float m_transition = 1.0f;
    bool m_rudiment = false;
    NTransform m_oldTransform;
    NSmartPtr<GrafonPointHighlighter> m_highlighter;
    bool m_ignoreZoom = false;
    bool m_oldValuesValid = false;

private:
    void postColor(NColor* color, int key);
    NSmartPtr<NColor> colorOfKey(int key) const;
    NVector vectorOfKey(int key) const;
};

class GrafonSelectingDisplayer
    : public NInherits<GrafonSelectingDisplayer, GrafonMarkerDisplayer, GrafonSelectingDisplayer_className> {
public:
    ~GrafonSelectingDisplayer() override;
    // Selection effect 4; one picking id, its colour as selection colour.
    void initSelection();
    // Gives the ids back.
    void dropSelectionColor();
    // Grows the point's accessibility frame over this displayer's pixels of
    // the picking image (content-scale points), then reports the point
    // through the chart's accessibilityAreaBuiltCallback.
    void buildAccessibilityArea(NGLColorPickingCache* cache);
    // The same for many displayers from one pass over the picking image:
    // each point gets the frame its displayer alone would give it, and the
    // points are reported in the order of the displayers. Displayers
    // without a point or a render manager are left out.
    static void buildAccessibilityAreas(NGLColorPickingCache* cache,
                                        const std::vector<GrafonSelectingDisplayer*>& displayers);
    // Only when the chart's main render tree is hit: a tap selects the
    // point, a mouse-over hovers it; other events are ignored.
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;
};

class GrafonProbeDisplayer
    : public NInherits<GrafonProbeDisplayer, GrafonSelectingDisplayer, GrafonProbeDisplayer_className> {
public:
    // The base defaults, then initSelection.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
};

class GrafonSizedProbeDisplayer
    : public NInherits<GrafonSizedProbeDisplayer, GrafonProbeDisplayer, GrafonSizedProbeDisplayer_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
};

class GrafonHighlightDisplayer
    : public NInherits<GrafonHighlightDisplayer, GrafonSelectingDisplayer, GrafonHighlightDisplayer_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // The colour drawn in the normal pass: the current colour, blended
    // towards the highlighter's colour by its colour transition.
    void drawnColorNonatomic(float* rgba) const;
};
