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
// - GrafonProbeBatchDisplayer: the probes of up to kCapacity points in one
//   scene object, each with a picking id of its own, so that a long series
//   costs no scene object per point; a point's probe is drawn exactly as a
//   probe displayer (or, with sizes of its own, a sized probe displayer) of
//   its own would draw it, skipped when it lies outside the view.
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
#include <memory>
#include <vector>

#include "NGLTexturedObject.h"
#include "NGeometry.h"
#include "NTRawArray.h"
#include "NTransform.h"

class GrafonPoint;
class GrafonPointHighlighter;
class NColor;
class NGLColorPickingCache;
class NGLEffect;
class NGLModel;
class NGLModelKey;
class NMutableArray;
class NWBrush;

N_DECLARE_CLASSNAME(GrafonMarkerDisplayer);
N_DECLARE_CLASSNAME(GrafonSelectingDisplayer);
N_DECLARE_CLASSNAME(GrafonProbeDisplayer);
N_DECLARE_CLASSNAME(GrafonSizedProbeDisplayer);
N_DECLARE_CLASSNAME(GrafonHighlightDisplayer);
N_DECLARE_CLASSNAME(GrafonProbeBatch);
N_DECLARE_CLASSNAME(GrafonProbeBatchDisplayer);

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

enum : int32_t {
    // The batch's probes (GrafonProbeBatch) [none].
    GrafonProbeBatchDisplayerProbesPropKey = GrafonMarkerDisplayerIgnoreZoomPropKey + 1,
};

class GrafonMarkerDisplayer
    : public NInherits<GrafonMarkerDisplayer, NGLTexturedObject, GrafonMarkerDisplayer_className> {
public:
    ~GrafonMarkerDisplayer() override;

    bool setValueForProp(NObject* value, int key) override;
    // Each cache update copies the values of its moment into the old ones.
    bool keepsEveryChangeOfProp(int key) const override;
    // A cache update reads the values posted before it.
    bool readsEarlierChangesOfProp(int key) const override;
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

// Where a drawer drew one of its points in the last update: the point
// (kept alive while anything reads the place) and its old and new
// positions. A drawer's places are made afresh at each update and not
// changed once the update is over.
struct GrafonPointPlace {
    NSmartPtr<GrafonPoint> point;
    float oldPosition[3];
    float newPosition[3];
};
using GrafonPointPlaces = std::vector<GrafonPointPlace>;

// A list of 32-bit numbers that holds only its first and its length while
// each number is one more than the one before, as a batch's places and
// picking ids mostly are, and every number once one is not.
class GrafonRunList {
public:
    void push_back(uint32_t value);
    void assign(const uint32_t* values, uint64_t count);
    uint64_t size() const { return m_all.empty() ? m_count : m_all.size(); }
    bool empty() const { return size() == 0; }
    uint32_t operator[](uint64_t i) const { return m_all.empty() ? m_first + uint32_t(i) : m_all[i]; }
    // Whether the list holds its first and length alone.
    bool isRun() const { return m_all.empty(); }

private:
    uint32_t m_first = 0;
    uint64_t m_count = 0;
    std::vector<uint32_t> m_all;
};

// The probes of one batch as the render side receives them, in the order
// they were added: each probe's point, its position and its picking id,
// and for sized probes its scale along x, y and z.
// The points and positions (x, y, z in a row) are the batch's own, or those
// of the drawer's places, which the batch then shares, named through each
// probe's place. Not changed once posted.
class GrafonProbeBatch : public NInherits<GrafonProbeBatch, NObject, GrafonProbeBatch_className> {
public:
    ~GrafonProbeBatch() override;

    uint64_t count() const { return places ? placeIndices.size() : points.size(); }
    GrafonPoint* pointAt(uint64_t i) const { return places ? (*places)[placeIndices[i]].point.get() : points[i].get(); }
    // x, y and z.
    const float* positionAt(uint64_t i) const
    {
        return places ? (*places)[placeIndices[i]].newPosition : &positions[3 * i];
    }
    bool sized() const { return !scales.empty(); }
    // x, y and z; sized batches only.
    const float* scaleAt(uint64_t i) const { return &scales[3 * i]; }

    std::vector<NSmartPtr<GrafonPoint>> points;
    std::vector<float> positions;
    std::vector<float> scales;
    std::shared_ptr<const GrafonPointPlaces> places;
    GrafonRunList placeIndices;
    GrafonRunList ids;
};

class GrafonProbeBatchDisplayer
    : public NInherits<GrafonProbeBatchDisplayer, GrafonMarkerDisplayer, GrafonProbeBatchDisplayer_className> {
public:
    static constexpr uint64_t kCapacity = 4096;

    // Gives the picking ids back.
    ~GrafonProbeBatchDisplayer() override;
    // The marker displayer's defaults, with the plain fill effect 4 for
    // the picking pass.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;

    // ------------------------------------------------ main thread, building
    // Adds a probe of the point at (x, y, z); the batch holds at most
    // kCapacity and is not finished.
    void addProbe(GrafonPoint* point, float x, float y, float z);
    // Adds a probe of the point at (x, y, z) scaled by (sx, sy, sz), drawn
    // as a sized probe displayer draws it. A batch's probes are all sized
    // or none.
    void addSizedProbe(GrafonPoint* point, float x, float y, float z, float sx, float sy, float sz);
    // Adds a probe of the point at the place of that index, at its new
    // position: the batch reads the place when posted, by then complete.
    // A batch's probes are all of places or all of their own.
    void addPlacedProbe(const std::shared_ptr<const GrafonPointPlaces>& places, uint32_t index);
    uint64_t probeCount() const { return m_building ? m_building->count() : 0; }
    bool isFull() const { return probeCount() >= kCapacity; }
    // Takes one picking id per probe (registered at once) and posts the
    // probes; nothing can be added afterwards.
    void finish();

    // ------------------------------------------------ render side
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // A tap selects the point whose colour was hit, a mouse-over hovers it,
    // both only when the chart's main render tree is hit.
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;
    // Grows each point's accessibility frame over its pixels of the picking
    // image and reports every point of the batch in order, as a probe
    // displayer of its own would.
    void buildAccessibilityAreas(NGLColorPickingCache* cache);
    // The batch's point drawn in the colour of `key`, or null.
    GrafonPoint* pointOfColorKeyNonatomic(uint32_t key) const;
    GrafonProbeBatch* probesNonatomic() const { return m_probes; }

private:
    // The batch being built, made when none is, for a probe of a point of
    // its own (not of places); asserts what every such probe needs.
    GrafonProbeBatch* batchForProbeOfItsOwn(GrafonPoint* point);

    NSmartPtr<GrafonProbeBatch> m_building; // main thread, until finish
    NSmartPtr<GrafonProbeBatch> m_probes;   // render side
    NSmartPtr<GrafonProbeBatch> m_posted;   // what finish posted, its ids given back at the end
    float m_probeScale = 0;                 // render side, the frame's uniform scale
};

// Gathers a drawer's probes into batch displayers appended to its list of
// displayers: a probe joins the list's last object when that is a batch
// with room, else starts a new batch, so that the probes keep their order
// among the other displayers of the list. finish() finishes every batch
// (ids taken, probes posted); the batcher holds no reference to the list
// beyond its own life.
class GrafonProbeBatcher {
public:
    // The batches get the render manager's defaults, the model key and
    // the size vector (s, s, s, 1) of a probe displayer.
    GrafonProbeBatcher(NGLRenderManager* manager, int32_t modelKey, const NVector& scale, NMutableArray* displayers);
    // The same with the batches' model named by a model key object.
    GrafonProbeBatcher(NGLRenderManager* manager, NGLModelKey* modelKey, const NVector& scale,
                       NMutableArray* displayers);
    void add(GrafonPoint* point, float x, float y, float z);
    // A sized probe (see addSizedProbe); the batcher's scale is not used.
    void addSized(GrafonPoint* point, float x, float y, float z, float sx, float sy, float sz);
    // A probe of the point at the place of that index (see addPlacedProbe).
    void addPlaced(const std::shared_ptr<const GrafonPointPlaces>& places, uint32_t index);
    void finish();

private:
    NGLRenderManager* m_manager;
    int32_t m_modelKey;
    NSmartPtr<NGLModelKey> m_modelKeyObject;
    NVector m_scale;
    NMutableArray* m_displayers;
    // The batch the next probe joins, made when the list's last object is
    // not a batch of this batcher's with room.
    GrafonProbeBatchDisplayer* batchWithRoom();

    std::vector<NSmartPtr<GrafonProbeBatchDisplayer>> m_batches;
};
