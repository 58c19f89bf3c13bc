// A callout: a chart tooltip whose bubble (without pin) stands away from
// the point it labels, joined to it by a drawn line, straight or with one
// knee. Placement, every frame from the origin's report:
// - free: the line runs `distance` points along a 45° diagonal (turned to
//   the other diagonal where the bubble would cross the frame's right or
//   top edge, with 5 points of slack, while it must stay inside the plot
//   area) and the bubble meets its end at the connection position; a
//   distance below 1 acts as 0, the bubble then sits at the point shifted
//   by its margins. In wheel mode (pie charts) the line runs radially out
//   of the pie centre and turns with the wheel. A free callout whose
//   anchor leaves the chart frame is not drawn;
// - located by origin: the bubble sits at the fixed `origin`, measured
//   from the frame's top-left corner with y downward, and the line is cut
//   at the frame's edge;
// - overlap prevention 1 files every callout into the tooltip holder's
//   left or right column; 2 first tries the four diagonals against the
//   callouts placed so far in the frame, then files it. Any other mode
//   draws nothing.
//
// Connection positions (where the line meets the bubble rectangle x, y,
// w, h, y upward): 0 automatic, 1 (x, y), 2 (x + w/2, y), 3 (x + w, y),
// 4 (x, y + h/2), 5 (x + w, y + h/2), 6 (x, y + h), 7 (x + w/2, y + h),
// 8 (x + w, y + h). Line types: 0 straight, 1 broken (its last segment
// vertical for positions 2 and 7, horizontal otherwise). A position or
// line type outside its table is refused with a log line; the previous
// value stays.
//
// Properties (keys 46 to 54; others go to GrafonTooltip), null resetting
// to the value in brackets:
//   46 line thickness (NNumber float) [0]
//   47 line colour (NColor, kept premultiplied; read back premultiplied) [0, 0, 0, 0]
//   48 line effect key (NNumber int; the effect of the manager's shader
//      repository, linked) [no effect]
//   49 connection position (NNumber int) [0]
//   50 distance (NNumber float) [0]       51 line type (NNumber int) [0]
//   52 locate by origin (NNumber bool; the origin object then shows the
//      point outside the clip rectangle too) [false]
//   53 origin (NGLNPointValue) [(0, 0)]  54 overlap prevention (NNumber int) [0]
//
// The line is drawn with the engine's wide-line effects, 6 for a straight
// line and 7 for a broken one, before the bubble and in the bubble's
// transform, so it follows the show and hide scaling.
#pragma once

#include <cstdint>

#include "GrafonTooltip.h"
#include "NColor.h"
#include "NGLEffect.h"
#include "NGLModel.h"
#include "NTransform.h"

N_DECLARE_CLASSNAME(GrafonCallout);

enum : int32_t {
    GrafonCalloutLineThicknessPropKey = 46,
    GrafonCalloutLineColorPropKey = 47,
    GrafonCalloutLineEffectKeyPropKey = 48,
    GrafonCalloutLineToLabelConnectionPosPropKey = 49,
    GrafonCalloutDistancePropKey = 50,
    GrafonCalloutLineTypePropKey = 51,
    GrafonCalloutLocateByOriginPropKey = 52,
    GrafonCalloutOriginPropKey = 53,
    GrafonCalloutPreventOverlappingPropKey = 54,
    GrafonCalloutLastPropKey = 54,
};

enum GrafonCalloutLineType : int32_t {
    GrafonCalloutLineTypeStraight = 0,
    GrafonCalloutLineTypeBroken = 1,
};

enum GrafonCalloutOverlappingPrevention : int32_t {
    GrafonCalloutOverlappingPreventionNone = 0,
    GrafonCalloutOverlappingPreventionColumns = 1,
    GrafonCalloutOverlappingPreventionDiagonals = 2,
};

enum GrafonCalloutLineToLabelConnectionPos : int32_t {
    GrafonCalloutConnectionAutomatic = 0,
    GrafonCalloutConnectionBottomLeft = 1,
    GrafonCalloutConnectionBottomCenter = 2,
    GrafonCalloutConnectionBottomRight = 3,
    GrafonCalloutConnectionLeftCenter = 4,
    GrafonCalloutConnectionRightCenter = 5,
    GrafonCalloutConnectionTopLeft = 6,
    GrafonCalloutConnectionTopCenter = 7,
    GrafonCalloutConnectionTopRight = 8,
};

// The engine's wide-line effects.
enum : int32_t {
    GrafonCalloutStraightLineEffectKey = 6,
    GrafonCalloutBrokenLineEffectKey = 7,
};

class GrafonCallout : public NInherits<GrafonCallout, GrafonTooltip, GrafonCallout_className> {
public:
    GrafonCallout();
    ~GrafonCallout() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The tooltip's, then the origin object shows points outside the clip
    // rectangle when the callout is located by origin.
    void setRenderManager(NGLRenderManager* renderManager) override;
    // The line, then the bubble.
    void render(NGLRenderInfo* info) override;
    // A changed margin rebuilds the line at the next projection.
    void setMarginNonatomic(const NGLMargin& margin) override;
    void projectToPoint(NSmartPtr<NGLProjectionOrigin> origin, const NVector& point) override;

    // ------------------------------------------------------- any thread
    float lineThickness() const;
    void setLineThickness(float thickness);
    // Premultiplied by its alpha.
    NSmartPtr<NColor> lineColor() const;
    void setLineColor(NColor* color);
    GrafonCalloutLineToLabelConnectionPos lineToLabelConnectionPos() const;
    void setLineToLabelConnectionPos(GrafonCalloutLineToLabelConnectionPos position);
    float distance() const;
    void setDistance(float distance);
    GrafonCalloutLineType lineType() const;
    void setLineType(GrafonCalloutLineType type);
    bool locateByOrigin() const;
    void setLocateByOrigin(bool locate);
    NPoint originPoint() const;
    void setOrigin(const NPoint& origin);
    GrafonCalloutOverlappingPrevention preventOverlapping() const;
    void setPreventOverlapping(GrafonCalloutOverlappingPrevention prevention);
    // Attached only.
    int32_t lineEffectKey() const;
    void setLineEffectKey(int32_t key);

    // ------------------------------------------------------ render side
    // A changed type drops the line model and effect (the next rebuild
    // takes the effect of the new type).
    void setLineTypeNonatomic(GrafonCalloutLineType type);
    void setDistanceNonatomic(float distance);
    // Free placement without an origin object (the holder's diagonal
    // attempts), turned to the other diagonal by the flags.
    void layoutByProjectionNonatomic(const NVector& point, bool flipX, bool flipY);
    // Places the bubble at `labelRect` with its line from `anchor`.
    void stickInRectNonatomic(const NRect& labelRect, const NRect& frame, const NVector& anchor);
    // Rebuilds the line model when a rebuild asked for it.
    void createLineModelNonatomic();

    // The line end relative to the anchor for free placement.
    NPoint determPlainShift(const NPoint& point, const NSize& size, const NRect& frame, bool flipX, bool flipY) const;
    // The connection point of the label rectangle (relative to the
    // anchor) and the position it is (`chosen`).
    NPoint determLineToLabelConnPos(const NRect& rect, bool radialStraight, int32_t& chosen) const;
    // Wheel mode: the shift that makes the radial line through p enter the
    // box of that size centred on p + v at the line's end.
    static NPoint determAngularShift(const NPoint& p, const NPoint& v, const NSize& size);

    NGLModel* lineModelNonatomic() const { return m_lineModel; }
    NGLEffect* lineEffectNonatomic() const { return m_lineEffect; }
    const NTransform& lineTransformNonatomic() const { return m_lineTransform; }
    const NPoint& lineEndNonatomic() const { return m_lineEnd; }
    const NPoint& labelOffsetNonatomic() const { return m_labelOffset; }
    int32_t chosenConnectionPosNonatomic() const { return m_chosenPosition; }

private:
    void projectFree(NGLProjectionOrigin* origin, const NVector& point, bool flipX, bool flipY);
    void projectSticked(NGLProjectionOrigin* origin, const NVector& point);
    void projectPreventingOverlapping(const NVector& point, bool columnsOnly);
    NSmartPtr<NGLModel> createLineModel(const NPoint& end, int32_t position) const;
    void takeLineEffect();
    void dropLineGeometry();

    float m_lineThickness = 1;
    float m_lineColor[4] = {0, 0, 0, 1};
    int32_t m_connectionPosition = GrafonCalloutConnectionAutomatic;
    NSmartPtr<NGLModel> m_lineModel;
    NSmartPtr<NGLEffect> m_lineEffect;
    NTransform m_lineTransform;
    NPoint m_labelOffset{0, 0};
    float m_distance = 0;
    GrafonCalloutLineType m_lineType = GrafonCalloutLineTypeStraight;
    NPoint m_lineEnd{0, 0};
    int32_t m_chosenPosition = GrafonCalloutConnectionAutomatic;
    bool m_geometryDirty = true;
    bool m_lineRebuild = false;
    bool m_locateByOrigin = false;
    NPoint m_origin{0, 0};
    GrafonCalloutOverlappingPrevention m_preventOverlapping = GrafonCalloutOverlappingPreventionNone;
};
