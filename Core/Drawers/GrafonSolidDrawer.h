// The base of the drawers whose points become triangle models with
// optional border lines.
//
// A subclass builds vertex and index arrays on the update side, wraps them
// in GrafonModels and posts them with the setters below; the render side
// draws only what these properties hold.
//
// Rudiments. A subclass appends the models holding vanished points after
// those of live points and posts the index of the first such model: while
// the transition runs everything is drawn, and once it is exactly 1 the
// drawing stops at that model (-1: nothing is skipped). Borders likewise.
//
// Borders are drawn with the border effect, or the dashed border effect
// for an element of the dash list that is a GrafonLineDashTex; a border
// thinner than 0.00001 is not drawn. Triangle strips (the default
// primitive) are drawn twice, the second time with the widths negated, so
// that the band is covered whatever the winding. A subclass that knows
// where its border models lie may leave out those the view cannot show
// (borderModelInView).
//
// Picking. When the chart's point selection is on, a subclass takes one
// picking id per point (registerPickingPoints) while it builds; the ids
// stay registered until the next update gives them back, whether point
// selection is still on or not. A picked tap or mouse-over reaches the
// chart as the point under its key (handleHiLevelEvent).
//
// Highlighted ranges. processHighligthers is one step of the cursor over
// the sorted highlighter list that the separate-point drawer keeps: it
// cuts a model's indices into the pieces drawn plainly and the ranges of
// highlighted points. Every range is clamped to the model's index count.
//
// Properties (keys below 15 go to GrafonDrawer; null giving the value in
// brackets):
//   15 models (NArray of GrafonModel, each linked with its effect) [none]
//   16 attribute models (NArray of NGLModel) [none]
//   17 model rudiment index (NNumber) [-1]
//   18 border models (NArray of NGLModel) [none]
//   19 border effect (NGLEffect) [none]
//   20 border thicknesses (NArray of NNumber) [none]
//   21 border dashes (NArray: GrafonLineDashTex or a null object) [none]
//   22 dashed border effect (NGLEffect) [none]
//   23 border primitive type (NNumber; 6 at construction) [2]
//   24 border rudiment index (NNumber) [-1]
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "GrafonDrawer.h"

class GrafonPoint;
class GrafonPointState;
class GrafonSolidSeries;
class GrafonPointHighlighter;
class NGLEffect;

N_DECLARE_CLASSNAME(GrafonSolidDrawer);

enum : int32_t {
    GrafonSolidDrawerModelsPropKey = 15,
    GrafonSolidDrawerAttributesPropKey = 16,
    GrafonSolidDrawerModelRudimentPropKey = 17,
    GrafonSolidDrawerBorderModelsPropKey = 18,
    GrafonSolidDrawerBorderEffectPropKey = 19,
    GrafonSolidDrawerBorderThicknessesPropKey = 20,
    GrafonSolidDrawerBorderDashesPropKey = 21,
    GrafonSolidDrawerDashedBorderEffectPropKey = 22,
    GrafonSolidDrawerBorderPrimitivePropKey = 23,
    GrafonSolidDrawerBorderRudimentPropKey = 24,
    GrafonSolidDrawerLastPropKey = 24,
};
static_assert(GrafonSolidDrawerModelsPropKey == GrafonDrawerLastPropKey + 1);

class GrafonSolidDrawer : public NInherits<GrafonSolidDrawer, GrafonDrawer, GrafonSolidDrawer_className> {
public:
    GrafonSolidDrawer();
    ~GrafonSolidDrawer() override;

    // ------------------------------------------------ update side
    void setModels(NArray* models);
    void setAttributes(NArray* attributes);
    void setModelRudimentIndex(int64_t index);
    void setBorderRudimentIndex(int64_t index);
    // Gives the previous update's picking ids back first, then the base.
    void updateData() override;
    void dropSelectionColors() override;
    // The base attachment; then the origin's old and new pivots are the
    // positions, so the tooltip follows the point through the transition.
    void attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                              const NVector& newPosition) override;

    // Takes one picking id per point from the render manager and enters
    // each point under its id; the ids' colours (four floats each) are
    // written to `colors` when given. Points are not retained.
    void registerPickingPoints(GrafonPoint* const* points, unsigned int count, float* colors = nullptr);
    // The point entered under the key, or null.
    GrafonPoint* findPointForLookupColorKey(uint32_t key) const;
    // The selecting displayers' areas (the base), then the drawer's own
    // points: each point's frame encloses the pixels of its picking colour
    // (content-scale points, the first pixel setting it), and each point
    // found is reported once through the chart's
    // accessibilityAreaBuiltCallback, in the order its first pixel is met.
    void buildAccessibilityAreas(NGLColorPickingCache* cache) override;
    // Picked events, when the chart's viewport takes them: a tap reports
    // the point under its colour key (none: nothing) through the chart's
    // pointSelectedCallback; a mouse-over makes that point, or none, the
    // chart's hovered point. Other events are ignored and none is marked
    // handled.
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;

    // ------------------------------------------------ helpers for subclasses
    // The two colours of a point: from the state's brush, else the
    // series' brush, else the series' brush scale (a gradient scale's
    // colour for the value twice, or its brush for the value); (0, 0, 0, 1)
    // twice without any, the cache flags left as they were.
    void obtainColorsFromState(GrafonSolidSeries* series, GrafonPointState* state, double value, GrafonVector& colorA,
                               GrafonVector& colorB) const;
    // Adds index x 0.0005 when enabled.
    virtual void shiftNullValue(uint64_t index, bool enabled, float& value);
    // True when the previous cache has no point at the position or stored
    // another thickness there.
    bool borderThicknessIsChanged(uint64_t seriesIndex, uint64_t pointIndex, float thickness) const;
    // colorB becomes colorA mixed towards colorB by (value - min) / (max -
    // min); a flat range (max == min) leaves colorB at colorA.
    static void makeUniformColorTransition(double value, double minimum, double maximum, GrafonVector& colorA,
                                           GrafonVector& colorB);
    // One step of the cursor over the highlighted ranges (see the top).
    virtual bool processHighligthers(uint64_t& rangeStart, uint64_t& rangeEnd, uint64_t& nextStart, int64_t& cursor,
                                     int64_t modelIndex, uint64_t indexCount, bool border, bool highlightPass);

    // ------------------------------------------------ render side
    bool setValueForProp(NObject* value, int key) override;
    void render(NGLRenderInfo* info) override;
    virtual void renderModel(NGLRenderInfo* info);
    virtual void renderBorder(NGLRenderInfo* info, float polygonOffset);
    // Whether the border model may show in the view: `mvp` takes its
    // vertices to clip space, the view is `pixelSize` pixels wide and high,
    // and the border reaches `width` pixels either side of its vertices
    // before its joints. The base draws every model.
    virtual bool borderModelInView(NGLModel* model, const NTransform& mvp, const float* pixelSize, float width) const;
    // Rectangles of normalized device coordinates within which a render
    // with `info` draws (none when it draws nothing), appended to `areas`,
    // for a tree that shows only those parts of its image. False when the
    // drawer cannot tell; the base cannot.
    virtual bool coveredAreaNonatomic(NGLRenderInfo* info, std::vector<NRect>& areas) const;
    // 0.0005 with border models, a border effect and depth testing on.
    float polygonOffset() const;
    void setModelsNonatomic(NArray* models);

    NArray* modelsNonatomic() const { return m_models; }
    NArray* borderModelsNonatomic() const { return m_borderModels; }
    int32_t borderPrimitiveTypeNonatomic() const { return m_borderPrimitiveType; }
    int64_t modelRudimentIndexNonatomic() const { return m_modelRudimentIndex; }
    int64_t borderRudimentIndexNonatomic() const { return m_borderRudimentIndex; }
    NMutableArray* pointHighlightersNonatomic() const { return m_pointHighlighters; }

protected:
    // The matrices, time, alpha and texture every model effect gets.
    void setModelUniforms(NGLEffect* effect, NGLRenderInfo* info, NGLTexture* texture);
    // The pixel size of the viewport (swapped for a quarter turn).
    void pixelSize(NGLRenderInfo* info, float* size) const;
    NTransform mvpTransform(NGLRenderInfo* info) const;
    // The bounds of `box` taken through `mvp`, in normalized device
    // coordinates: left, bottom, right, top. False when a corner falls
    // behind the eye or off the numbers.
    static bool deviceBounds(const NGLBoundingBox& box, const NTransform& mvp, double bounds[4]);
    // Whether drawing stops at model i.
    bool stopsAt(uint64_t index, int64_t rudimentIndex) const;
    float borderThickness(uint64_t index) const;
    // coveredAreaNonatomic for a drawer that draws its models and borders
    // and nothing else: the boxes of each model's runs of vertices (its
    // whole box when they were not measured; once the transition is
    // exactly 1, the boxes of the runs' new places only, so that old
    // places a stream leaves at the origin widen nothing) under the
    // frame's transform,
    // a border's widened by the reach of its width and joints and every
    // box by a pixel. False for a model without a box, a box reaching
    // behind the eye, or a displayed sub-object.
    bool modelsCoveredArea(NGLRenderInfo* info, std::vector<NRect>& areas) const;
    // How many floats after a vertex's new place (its first three floats)
    // its old place starts in the drawer's fill models (border false) or
    // border models, for measuring their runs of vertices; -1: not known.
    virtual int64_t oldPlaceOffset(bool border) const;
    // Binds the attribute buffer of model i, if it has one, to the effect.
    void bindAttributes(uint64_t index, NGLEffect* effect) const;

    NSmartPtr<NArray> m_models;
    NSmartPtr<NArray> m_attributes;
    NSmartPtr<NArray> m_borderModels;
    NSmartPtr<NArray> m_borderThicknesses;
    NSmartPtr<NArray> m_borderDashes;
    NSmartPtr<NMutableArray> m_pointHighlighters;
    NSmartPtr<NGLEffect> m_borderEffect;
    NSmartPtr<NGLEffect> m_dashedBorderEffect;
    int32_t m_borderPrimitiveType = 6;
    // The points by picking id, sorted by id, one entry an id (points not
    // retained).
    std::vector<std::pair<uint32_t, GrafonPoint*>> m_lookup;
    int64_t m_modelRudimentIndex = -1;
    int64_t m_borderRudimentIndex = -1;

private:
    // A model and the boxes of its runs of vertices: around their old and
    // new places (what a running transition may draw), and around their
    // new places only (where a finished one draws them).
    struct MeasuredModel {
        NSmartPtr<NGLModel> model;
        std::vector<NGLBoundingBox> parts;
        std::vector<NGLBoundingBox> settledParts;
    };
    // Measures the runs of the models' vertices while their arrays are
    // still at hand (before they are linked), replacing the measures kept.
    void measureParts(NArray* models, bool border, std::vector<MeasuredModel>& measured) const;
    // The boxes of the model's runs for the drawer's transition; null when
    // the model was not measured.
    const std::vector<NGLBoundingBox>* partsOf(const NGLModel* model, bool border) const;
    std::vector<MeasuredModel> m_measuredModels;
    std::vector<MeasuredModel> m_measuredBorders;
};
