// The chart's tooltip: a bubble of the widgets (NWTooltip) that follows a
// point of the chart's scene, in two halves.
//
// GrafonTooltipOrigin sits in the scene beside the data it labels. Every
// frame its prepare moves it to its pivot (blended from the old pivot to
// the new one by the frame's transition time while the old pivot is set,
// that is while its w is above 0), projects it to the screen and hands the
// screen point to every tooltip connected to it. The point is locked to an
// edge of the clip rectangle (the prepare information's bounds) by the
// position locking, shifted by the blended offset and rounded to whole
// points, halves away from zero. With the clip flag set and outside wheel
// mode the point, shifted by the tooltip's margins, must lie within the
// clip rectangle with 0.0001 of slack, in the coordinates the locking
// leaves free; a point outside, a locking outside 0 to 4 or a
// colour-picking pass notifies nobody.
//
// GrafonTooltip lives under the chart's tooltip holder. projectToPoint
// builds the bubble's rectangle around the point for the default pin side
// (rectForArrowOrientation), fits it to the origin's projected area when
// there is one (turning it a quarter or shrinking it), keeps it inside the
// chart frame when asked to, and sets the frame. The tooltip is drawn in a
// frame only when its origin placed it in that frame's prepare pass: the
// origins' trees are prepared before the tooltip tree, and each tooltip
// clears its placed flag (the internal visibility) in its own prepare.
// Its prepare turns and scales the bubble about its anchor.
//
// Pin sides out of 0 to 4 have no rectangle: rectForArrowOrientation
// answers an empty one and logs, and setDefaultArrowOrientation refuses
// them (logged, the side is kept).
//
// Properties of GrafonTooltip (keys 41 to 45; 21 marks the bubble for
// redrawing; others go to NWTooltip), null resetting to the value in
// brackets:
//   41 scale (NNumber float) [0.01]     42 vertical alignment (NNumber int) [0]
//   43 always inside plot area (NNumber bool) [false]
//   44 size override while 44 animates (NGLNSizeValue) [zero]
//   45 scale to projected area (NNumber bool) [false]
// Properties of GrafonTooltipOrigin (keys 41 to 47; others go to the
// scene object):
//   41 old pivot, 42 new pivot (NGLVectorValue) [(0, 0, 0, 1)]
//   43 old offset, 44 new offset (NGLNPointValue) [(0, 0)]
//   45 position locking (NNumber int) [0]
//   46 old area polygon, 47 new area polygon (GrafonTooltipAreaPolygon, kept) [none]
//
// Thread-safe accessors post through the render manager's transactions
// when attached and use the members when not; prepare, projectToPoint
// and the Nonatomic operations run on the render side.
#pragma once

#include <cstdint>

#include "NGLProjection.h"
#include "NGLTypes.h"
#include "NGeometry.h"
#include "NVector.h"
#include "NWTooltip.h"

N_DECLARE_CLASSNAME(GrafonTooltipAreaPolygon);
N_DECLARE_CLASSNAME(GrafonTooltipOrigin);
N_DECLARE_CLASSNAME(GrafonTooltip);

enum : int32_t {
    GrafonTooltipScalePropKey = 41,
    GrafonTooltipVerticalAlignmentPropKey = 42,
    GrafonTooltipAlwaysInsidePlotAreaPropKey = 43,
    GrafonTooltipSizeOverridePropKey = 44,
    GrafonTooltipScaleToProjectedAreaPropKey = 45,
    GrafonTooltipLastPropKey = 45,
};

enum : int32_t {
    GrafonTooltipOriginOldPivotPropKey = 41,
    GrafonTooltipOriginNewPivotPropKey = 42,
    GrafonTooltipOriginOldOffsetPropKey = 43,
    GrafonTooltipOriginNewOffsetPropKey = 44,
    GrafonTooltipOriginPositionLockingPropKey = 45,
    GrafonTooltipOriginOldAreaPolygonPropKey = 46,
    GrafonTooltipOriginNewAreaPolygonPropKey = 47,
    GrafonTooltipOriginLastPropKey = 47,
};

// Where the screen point comes from: the projected pivot, or an edge of
// the clip rectangle for one coordinate (the other follows the pivot).
enum GrafonTooltipPositionLocking : int32_t {
    GrafonTooltipPositionLockingNone = 0,
    GrafonTooltipPositionLockingLeft = 1,
    GrafonTooltipPositionLockingRight = 2,
    GrafonTooltipPositionLockingBottom = 3,
    GrafonTooltipPositionLockingTop = 4,
};

// Of a bubble without pin: the rectangle starts at the anchor's y, is
// centred on it, or ends at it.
enum GrafonTooltipVerticalAlignment : int32_t {
    GrafonTooltipVerticalAlignmentStart = 0,
    GrafonTooltipVerticalAlignmentCenter = 1,
    GrafonTooltipVerticalAlignmentEnd = 2,
};

// The area a label must fit: an axis-aligned rectangle in the coordinates
// of the origin's parent (z = 0) and margins inside it. Immutable.
class GrafonTooltipAreaPolygon
    : public NInherits<GrafonTooltipAreaPolygon, NObject, GrafonTooltipAreaPolygon_className> {
public:
    static NSmartPtr<GrafonTooltipAreaPolygon> polygonWithBoundingRect(const NRect& rect, const NGLMargin& margin);
    // Rectangle and margins blended old + t (new - old) in doubles; the
    // corners (x, y) and (x + width, y + height) projected through the
    // transform into the viewport size; the result spans them, with the
    // blended margins.
    static NSmartPtr<GrafonTooltipAreaPolygon> projectedTransitedPolygon(GrafonTooltipAreaPolygon* oldPolygon,
                                                                         GrafonTooltipAreaPolygon* newPolygon, float t,
                                                                         const NTransform& transform,
                                                                         const NSize& viewport);

    GrafonTooltipAreaPolygon(const NRect& rect, const NGLMargin& margin) : m_rect(rect), m_margin(margin) {}
    const NRect& rect() const { return m_rect; }
    const NGLMargin& margin() const { return m_margin; }
    // Width less the left and right margins; height less the bottom and top.
    double availableWidth() const { return m_rect.size.width - m_margin.left - m_margin.right; }
    double availableHeight() const { return m_rect.size.height - m_margin.top - m_margin.bottom; }

private:
    const NRect m_rect;
    const NGLMargin m_margin;
};

class GrafonTooltipOrigin : public NInherits<GrafonTooltipOrigin, NGLProjectionOrigin, GrafonTooltipOrigin_className> {
public:
    GrafonTooltipOrigin() = default;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // See the file comment; returns the origin's world transform (the
    // parent's moved to the pivot).
    NTransform prepare(NGLPrepareInfo* info) override;

    // ------------------------------------------------------- any thread
    NVector oldPivot() const;
    void setOldPivot(const NVector& pivot);
    NVector newPivot() const;
    void setNewPivot(const NVector& pivot);
    NPoint oldOffset() const;
    void setOldOffset(const NPoint& offset);
    NPoint newOffset() const;
    void setNewOffset(const NPoint& offset);
    void setPositionLocking(GrafonTooltipPositionLocking locking);
    NSmartPtr<GrafonTooltipAreaPolygon> oldAreaPolygon() const;
    void setOldAreaPolygon(GrafonTooltipAreaPolygon* polygon);
    NSmartPtr<GrafonTooltipAreaPolygon> newAreaPolygon() const;
    void setNewAreaPolygon(GrafonTooltipAreaPolygon* polygon);

    // ------------------------------------------------------ render side
    // The tooltip's margin, which the clip test shifts the point by.
    void setMarginNonatomic(const NGLMargin& margin) { m_margin = margin; }
    const NGLMargin& marginNonatomic() const { return m_margin; }
    GrafonTooltipPositionLocking positionLockingNonatomic() const { return m_positionLocking; }
    // Of the last prepare: the screen point of the parent's origin, the
    // wheel angle and whether the chart was in wheel mode.
    const NVector& projectedParentOriginNonatomic() const { return m_projectedParentOrigin; }
    float wheelAngleNonatomic() const { return m_wheelAngle; }
    bool wheelModeNonatomic() const { return m_wheelMode; }
    // The area the label must fit this frame, or null.
    GrafonTooltipAreaPolygon* projectedAreaPolygonNonatomic() const { return m_projectedAreaPolygon; }
    // Added to the pivot from the next prepare on: how far the drawer moved
    // the point's geometry (a highlighted slice sliding out), so that the
    // tooltip moves with it. (0, 0, 0) until set.
    void setPivotShiftNonatomic(const NVector& shift) { m_pivotShift = shift; }
    const NVector& pivotShiftNonatomic() const { return m_pivotShift; }

private:
    NVector m_oldPivot{0, 0, 0, 0};
    NVector m_newPivot{0, 0, 0, 1};
    NVector m_projectedParentOrigin{0, 0, 0, 1};
    NVector m_pivotShift{0, 0, 0, 0};
    NGLMargin m_margin{0, 0, 0, 0};
    NPoint m_oldOffset{0, 0};
    NPoint m_newOffset{0, 0};
    GrafonTooltipPositionLocking m_positionLocking = GrafonTooltipPositionLockingNone;
    float m_wheelAngle = 0;
    bool m_wheelMode = false;
    NSmartPtr<GrafonTooltipAreaPolygon> m_oldAreaPolygon;
    NSmartPtr<GrafonTooltipAreaPolygon> m_newAreaPolygon;
    NSmartPtr<GrafonTooltipAreaPolygon> m_projectedAreaPolygon;
};

class GrafonTooltip : public NInherits<GrafonTooltip, NWTooltip, GrafonTooltip_className> {
public:
    // Not placed until an origin reports a point.
    GrafonTooltip();
    ~GrafonTooltip() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The scene object's, then a new origin of the manager (makeOrigin)
    // replaces the previous one, connected to projectToPoint, with the
    // clip flag set and the tooltip's margin. The owner puts the origin
    // into the scene.
    void setRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    // Also sets the scale: 1 shown, 0.01 hidden.
    void setVisible(bool visible) override;
    // Also shows or hides the origin, so a hidden tooltip's origin is not
    // prepared either.
    void setVisibleNonatomic(bool visible) override;
    void setMarginNonatomic(const NGLMargin& margin) override;
    // The placement entry, called by the origin's report.
    virtual void projectToPoint(NSmartPtr<NGLProjectionOrigin> origin, const NVector& point);

    // ------------------------------------------------------- any thread
    GrafonTooltipOrigin* origin() const { return m_origin; }
    // Showing sets the visibility at once and grows the scale from 0.01 to
    // 1 over the duration; hiding shrinks it and hides the tooltip when the
    // duration has passed. Nothing while detached.
    void setVisibleAnimated(bool visible, float duration);
    GrafonTooltipVerticalAlignment verticalAlignment() const;
    void setVerticalAlignment(GrafonTooltipVerticalAlignment alignment);
    bool alwaysInsidePlotArea() const;
    void setAlwaysInsidePlotArea(bool inside);
    bool shouldScaleToProjArea() const;
    void setShouldScaleToProjArea(bool scale);
    float scale() const;
    // Marks the bubble for redrawing (posted when attached).
    void setNeedsDisplay();
    // Refuses sides outside 0 to 4 (logged); else the bubble's setter.
    void setDefaultArrowOrientation(NWTooltipArrowOrientation orientation);

    // The bubble's rectangle of that size for the pin side about the
    // anchor, with the tooltip's margins; empty (and logged) for a side
    // outside 0 to 4.
    NRect rectForArrowOrientation(int32_t orientation, const NPoint& anchor, const NSize& size) const;

    // ------------------------------------------------------ render side
    const NVector& anchorNonatomic() const { return m_anchor; }
    float scaleNonatomic() const { return m_scale; }
    float rotationNonatomic() const { return m_rotation; }
    float scaleFactorNonatomic() const { return m_scaleFactor; }
    bool alwaysInsidePlotAreaNonatomic() const { return m_alwaysInsidePlotArea; }

protected:
    // The origin a new render manager gets; subclasses with origins of
    // their own override it.
    virtual NSmartPtr<GrafonTooltipOrigin> makeOrigin(NGLRenderManager* renderManager);
    // Attached: the newest pending value; detached: the member.
    NSmartPtr<NObject> readProp(int key) const;
    void postProp(NObject* value, int key);

    NVector m_anchor{0, 0, 0, 1};

private:
    void releaseOrigin();

    NSmartPtr<GrafonTooltipOrigin> m_origin;
    float m_scale = 1;
    GrafonTooltipVerticalAlignment m_verticalAlignment = GrafonTooltipVerticalAlignmentStart;
    bool m_alwaysInsidePlotArea = true;
    NSize m_sizeOverride{0, 0};
    float m_rotation = 0;
    bool m_scaleToProjectedArea = false;
    float m_scaleFactor = 1;
};
