// A render tree whose content can be panned and zoomed.
//
// The content lives in a content rectangle; the pivot is the content point
// shown at the centre of the view, and the zoom scales the content about
// it. Pans move the pivot, pinches change the zoom, and once a gesture
// ends the content glides on with a velocity that decays by 0.9 each
// frame. Going past the content's edges or the zoom limits meets
// resistance (the springs: half the way past an edge, half the way past a
// limit) and is undone afterwards frame by frame (the bounce); with
// bouncing off it is refused outright. A content point may be locked to
// the screen, so that zooming keeps it where it is.
//
// A new tree: zoom 1, limits 0.1 and 10, both bouncings on, margins 5
// (which inset the optional scroll bars), no scroll bars, content empty until the first frame, which then becomes the
// content with the pivot at its centre.
//
// Gestures and the thread-safe accessors run on the main thread and post
// entries; prepare, updateTransformations and the ...Nonatomic operations
// run on the render side. Pivot and zoom move on the render side once per
// frame (glide, bounce, zoom spring) and are written back at once, so the
// thread-safe getters see them.
//
// Properties (keys 29 to 40; others go to NGLRenderTree; a null value
// stores the zero of the field):
//   29 in panning (NNumber bool; true also suspends the locked-point zoom)
//   30 in zooming (NNumber bool)    31 content rectangle (NGLRectValue)
//   32 locked point (NGLNPointValue; null: x = -1)
//   33 pivot (NGLNPointValue)        34 glide velocity (NGLNPointValue)
//   35 zoom, 36 minimum zoom, 37 maximum zoom (NNumber float)
//   38 scroll margin (NGLMarginValue)
//   39 pan bouncing, 40 zoom bouncing (NNumber bool)
#pragma once

#include <cstdint>

#include "NGLRenderTree.h"
#include "NGLTypes.h"
#include "NGLValueBoxes.h"

N_DECLARE_CLASSNAME(NGLScrollRenderTree);

enum : int32_t {
    NGLScrollRenderTreeInPanningPropKey = 29,
    NGLScrollRenderTreeInZoomingPropKey = 30,
    NGLScrollRenderTreeContentRectPropKey = 31,
    NGLScrollRenderTreeLockedPointPropKey = 32,
    NGLScrollRenderTreePivotPropKey = 33,
    NGLScrollRenderTreeGlideVelocityPropKey = 34,
    NGLScrollRenderTreeZoomPropKey = 35,
    NGLScrollRenderTreeMinZoomPropKey = 36,
    NGLScrollRenderTreeMaxZoomPropKey = 37,
    NGLScrollRenderTreeScrollMarginPropKey = 38,
    NGLScrollRenderTreePanBouncingPropKey = 39,
    NGLScrollRenderTreeZoomBouncingPropKey = 40,
    NGLScrollRenderTreeLastPropKey = 40,
};

class NGLScrollBar;

class NGLScrollRenderTree : public NInherits<NGLScrollRenderTree, NGLRenderTree, NGLScrollRenderTree_className> {
public:
    NGLScrollRenderTree();
    ~NGLScrollRenderTree() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    NTransform prepare(NGLPrepareInfo* info) override;
    // The tree, then the scroll bars (never in a picking pass).
    void render(NGLRenderInfo* info) override;
    // The render tree's frame; the bars take it inset by the scroll
    // margin; an empty content rectangle becomes the frame, with the pivot
    // at its centre.
    void setFrameNonatomic(const NRect& frame) override;
    // The scale, passed on to the bars.
    void setContentScaleNonatomic(float scale) override;
    void setGUIScaleNonatomic(float scale) override;
    // Pans (phases 0 to 2) and plain zoom events (not directional zooms)
    // go to the gesture operations; the tree consumes whatever it gets.
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;

    // ------------------------------------------------- gesture operations
    // One frame of glide, bounce and zoom spring over `viewSize` and the
    // time step; true when anything moved (always true while panning).
    virtual bool updateTransformations(const NSize& viewSize, float timeStep);
    virtual void panBegan();
    // Translation and velocity of the pan in points (y grows upwards).
    virtual void panChanged(const NPoint& translation, const NPoint& velocity);
    virtual void panEnded();
    virtual void pinchBegan();
    virtual void pinchChanged(float scale, float velocity);
    virtual void pinchEnded();

    // ------------------------------------------------------ render side
    virtual void setContentRectNonatomic(const NRect& rect);
    virtual void setPivotNonatomic(const NPoint& pivot);
    // Keeps a locked point in place while the locked-point zoom is on.
    virtual void setZoomNonatomic(float zoom);
    const NRect& contentRectNonatomic() const { return m_contentRect; }
    const NPoint& pivotNonatomic() const { return m_pivot; }
    float zoomNonatomic() const { return m_zoom; }
    const NPoint& glideVelocityNonatomic() const { return m_glideVelocity; }
    bool isAtRestNonatomic() const { return m_atRest; }
    float minZoomNonatomic() const { return m_minZoom; }
    float maxZoomNonatomic() const { return m_maxZoom; }
    bool panBouncingEnabledNonatomic() const { return m_panBouncing; }
    bool zoomBouncingEnabledNonatomic() const { return m_zoomBouncing; }
    // x below 0: no point is locked.
    const NPoint& lockedPointNonatomic() const { return m_lockedPoint; }
    bool pixelAligned() const { return m_pixelAligned; }
    void setPixelAligned(bool aligned) { m_pixelAligned = aligned; }
    bool alwaysPanHorizontally() const { return m_alwaysPanHorizontally; }
    void setAlwaysPanHorizontally(bool always) { m_alwaysPanHorizontally = always; }
    bool alwaysPanVertically() const { return m_alwaysPanVertically; }
    void setAlwaysPanVertically(bool always) { m_alwaysPanVertically = always; }
    NGLScrollBar* horizontalScrollBar() const { return m_horizontalBar; }
    NGLScrollBar* verticalScrollBar() const { return m_verticalBar; }

    // ------------------------------------------------------- any thread
    NRect contentRect() const;
    virtual void setContentRect(const NRect& rect);
    NPoint pivot() const;
    void setPivot(const NPoint& pivot);
    void setPivotAnimated(const NPoint& pivot, float duration, float delay);
    float zoom() const;
    // Moves the pivot so that the view stays inside the content at the new
    // zoom (or centres content that fits), then posts the zoom within the
    // limits.
    virtual void setZoom(float zoom);
    void setZoomAnimated(float zoom, float duration, float delay);
    float minZoom() const;
    void setMinZoom(float zoom);
    float maxZoom() const;
    void setMaxZoom(float zoom);
    NGLMargin scrollMargin() const;
    void setScrollMargin(const NGLMargin& margin);
    bool panBouncingEnabled() const;
    void setPanBouncingEnabled(bool enabled);
    bool zoomBouncingEnabled() const;
    void setZoomBouncingEnabled(bool enabled);
    bool isInPanning() const;
    bool isInZooming() const;
    NPoint glideVelocity() const;
    // Locks the content point under the screen point, or unlocks when
    // that point lies outside the content.
    void lockPointOnScreen(const NPoint& point);
    void unlockPointOnScreen();
    NPoint lockedPoint() const;
    bool pointLocked() const;
    NRect activeArea() const { return frame(); }
    void setActiveArea(const NRect& area, bool keepContent);
    void setActiveAreaAnimated(const NRect& area, float duration, float delay, bool keepContent);
    // The bars are made on first use, hidden (alpha 0) until a pan shows
    // them. A bar shows the visible part of the content along its axis: it
    // fades in over 0.1 s while a pan (not a pinch) moves content larger
    // than the view at a zoom above the minimum, and out over 0.5 s once
    // the motion stops.
    void setBitmapForHorizontalScroll(NBitmap* bitmap);
    void setBitmapForVerticalScroll(NBitmap* bitmap);

    // ------------------------------------------------ the maths, one axis
    // The spring of a pan: content origin `origin`, extent `extent`, view
    // size `view`; moves `position` half-way (all the way without
    // bouncing) back towards the range the view may show, and never
    // farther than 0.9 of the extent from the content's centre.
    void springPan(double origin, double extent, double view, double& position, float zoom, bool bouncing) const;
    // The spring of a pinch: past a limit, half-way back (then within a
    // third of the minimum and three times the maximum); without zoom
    // bouncing, within the limits.
    void springZoom(float& zoom, float minimum, float maximum) const;
    // One glide step; false once the axis stops.
    bool glide(double& position, double& velocity, float zoom, float damping, float threshold, float timeStep) const;
    // One bounce step back into range; true when the position moved.
    bool bounce(double origin, double extent, double view, float zoom, double& position, double& velocity,
                float timeStep, bool bouncing) const;
    // p, a and b scaled about the locked point by z1 / z2 (b moves with p).
    void snapToLockedPoint(NPoint& p, NPoint* a, NPoint* b, const NPoint& locked, const NRect& rect,
                           const NGLBoundingBox& box, float z1, float z2) const;

protected:
    // Places, sizes and fades one bar for the frame being prepared; `moved`
    // tells whether the content moved, `offset` is where its track starts
    // (a vertical bar) or how much shorter it is (a horizontal one).
    void handleScroll(NGLScrollBar* bar, bool moved, float offset);
    bool isPointLockedNonatomic() const { return m_lockedPoint.x >= 0; }
    bool inPanningNonatomic() const { return m_inPanning; }
    // The transform of the content for a view of `view`: pivot at the
    // view's centre, scaled by the zoom. Subclasses that place their
    // content differently on screen may replace it.
    virtual NTransform contentTransform(const NTransform& parent, const NRect& view) const;
    // The same for another pivot and zoom.
    NTransform contentTransform(const NTransform& parent, const NRect& view, const NPoint& pivot, float zoom) const;

    NPoint m_panStartPivot{0, 0};
    NPoint m_panStartContentOrigin{0, 0};
    float m_pinchStartZoom = 1;

private:
    void makeBar(NSmartPtr<NGLScrollBar>& bar, bool vertical, NBitmap* bitmap);
    void prepareBars(NGLPrepareInfo* info, bool moved);

    NRect m_contentRect{{0, 0}, {0, 0}};
    NPoint m_pivot{0, 0};
    NPoint m_glideVelocity{0, 0};
    float m_zoom = 1;
    float m_minZoom = 0.1f;
    float m_maxZoom = 10;
    bool m_panBouncing = true;
    bool m_zoomBouncing = true;
    bool m_atRest = true;
    NSmartPtr<NGLScrollBar> m_horizontalBar;
    NSmartPtr<NGLScrollBar> m_verticalBar;
    NGLMargin m_scrollMargin{5, 5, 5, 5};
    bool m_inPanning = false;
    bool m_inZooming = false;
    bool m_lockedPointZoomEnabled = true;
    bool m_verticalBarShown = false;
    bool m_horizontalBarShown = false;
    NPoint m_lockedPoint{-1, 0};
    bool m_pixelAligned = true;
    bool m_alwaysPanHorizontally = true;
    bool m_alwaysPanVertically = true;
};
