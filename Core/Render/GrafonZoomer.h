// The scene object that carries the chart's 2D zoom and pan to what hangs
// under it: series drawers, axis parts, crosshairs and user planes.
//
// Every frame the zoomer's world transform (incoming x own) is followed by
// the zoom of the frame's GrafonZoomInfo record along the zoomer's own
// direction (applyTransform), so the content under it follows the chart's
// zooming while the render tree keeps an unzoomed transform. Any other
// record (a wheel or 3D record) or none leaves the transform as it is; the
// record's own direction is not used.
//
// A zoomer is hit by every touch, mouse and high-level event (tablet
// events keep the scene object's answer), so the events reach the objects
// under it.
//
// The chart core writes the grouping flags, the attached flag and the
// direction directly, during its layout and before the zoomer is drawn.
//
// Properties (key 10; others go to NGLSceneObject):
//   10 zooming content size (NGLNSizeValue; null: (0, 0)), the area, in
//      the units of the incoming transform, whose centre receives the
//      zoom's pivot.
#pragma once

#include <cstdint>

#include "GrafonUserInfo.h"
#include "NGLSceneObject.h"
#include "NMutableArray.h"

N_DECLARE_CLASSNAME(GrafonZoomer);
N_DECLARE_CLASSNAME(GrafonCrosshairZoomer);
N_DECLARE_CLASSNAME(GrafonPlanesZoomer);

enum : int32_t {
    GrafonZoomerZoomingContentSizePropKey = 10,
    GrafonZoomerLastPropKey = 10,
};

class GrafonZoomer : public NInherits<GrafonZoomer, NGLSceneObject, GrafonZoomer_className> {
public:
    GrafonZoomer();
    ~GrafonZoomer() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The scene object's world transform, followed by the zoom of the
    // frame's GrafonZoomInfo along the zoomer's direction when there is one.
    NTransform prepare(NGLPrepareInfo* info) override;
    bool hitWithTouch(NGLTouch* touch) const override;
    bool hitWithMouseEvent(NGLMouseEvent* event) const override;
    bool hitWithHiLevelEvent(NGLHiLevelEvent* event) const override;

    // Multiplies T on the right by a translation to the centre of `size`,
    // the zoom and a translation by minus the pivot, along the direction's
    // axes (direction 1 scales both axes by the mean of the two factors):
    // the pivot lands on the centre of the size and distances from it grow
    // by the zoom. Any direction outside 1 to 4 leaves T unchanged.
    static void applyTransform(NTransform& transform, GrafonZoomDirection direction, const NPoint& pivot,
                               const NPoint& zoom, const NSize& size);

    // Any thread: posts key 10; reads it through pending transactions.
    void setZoomingContentSize(const NSize& size);
    NSize zoomingContentSize() const;
    NSize zoomingContentSizeNonatomic() const { return m_zoomingContentSize; }

    GrafonZoomDirection direction() const { return m_direction; }
    void setDirection(GrafonZoomDirection direction) { m_direction = direction; }
    // The antialiasing group the zoomer belongs to (rotate tree or which
    // cloning tree), and a second flag the chart's zoomer lookup compares.
    bool firstGroupingFlag() const { return m_firstGroupingFlag; }
    void setFirstGroupingFlag(bool flag) { m_firstGroupingFlag = flag; }
    bool secondGroupingFlag() const { return m_secondGroupingFlag; }
    void setSecondGroupingFlag(bool flag) { m_secondGroupingFlag = flag; }
    // Set once the chart's layout has placed the zoomer under a tree.
    bool attached() const { return m_attached; }
    void setAttached(bool attached) { m_attached = attached; }

private:
    GrafonZoomDirection m_direction = GrafonZoomDirectionIndependent;
    NSize m_zoomingContentSize{1, 1};
    bool m_firstGroupingFlag = false;
    bool m_secondGroupingFlag = false;
    bool m_attached = false;
};

// Holds the chart's 2D crosshairs. Placement true: it stands after the
// chart's other zoomers (drawn over the series); false: first (under them).
class GrafonCrosshairZoomer : public NInherits<GrafonCrosshairZoomer, GrafonZoomer, GrafonCrosshairZoomer_className> {
public:
    // Made through the render manager's object factory, which gives it the
    // render manager.
    static NSmartPtr<GrafonCrosshairZoomer> crosshairZoomer(NGLRenderManager* renderManager, bool placement);
    // The chart's crosshair holder in its zoomer list: with placement true
    // the last zoomer when it is a crosshair zoomer placed last, else a new
    // one appended; with false the first when it is one placed first, else
    // a new one inserted at the front.
    static NSmartPtr<GrafonCrosshairZoomer> holder(NGLRenderManager* renderManager, NMutableArray* zoomers,
                                                   bool placement);
    bool placement() const { return m_placement; }
    void setPlacement(bool placement) { m_placement = placement; }

private:
    bool m_placement = true;
};

// Holds the user planes of a 3D chart; placement as for the crosshair zoomer.
class GrafonPlanesZoomer : public NInherits<GrafonPlanesZoomer, GrafonZoomer, GrafonPlanesZoomer_className> {
public:
    static NSmartPtr<GrafonPlanesZoomer> planesZoomer(NGLRenderManager* renderManager, bool placement);
    // The chart's planes holder in its zoomer list, found or made as the
    // crosshair holder is.
    static NSmartPtr<GrafonPlanesZoomer> holder(NGLRenderManager* renderManager, NMutableArray* zoomers,
                                                bool placement);
    bool placement() const { return m_placement; }
    void setPlacement(bool placement) { m_placement = placement; }

private:
    bool m_placement = false;
};
