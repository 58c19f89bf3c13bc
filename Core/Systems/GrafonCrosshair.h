// A crosshair of the cartesian system: up to three lines, the hairs,
// through one point of the chart. The x hair stands at a constant x, the y
// hair at a constant y and, in 3D, the z hair at a constant z. They cross
// at the state of a target point (at the chart's whole time index) or,
// without one, at the hairs' own values. Each hair is drawn in two halves,
// from the low end of its axis to the crossing and from there to the high
// end, each in its own colour (a half without colour is not drawn), solid
// or dashed.
//
// The cartesian system drives it: it gives the crosshair its chart when
// added, lays it out after each data update, refreshes its model, plays
// the chart's transitions on it and takes it off the scene (detach) before
// rebuilding or removing it. The first layout makes the displayer
// (GrafonCrosshairDisplayer), which draws the model and takes the pointer;
// transitions asked for before that wait in a queue and play, in order, at
// that layout.
//
// In 2D the user drags the hairs: a press within 20 points of a hair, on a
// coloured half, grabs it (or, with jump-to-click, any press grabs all
// hairs and moves them to the pointer); the release snaps the grabbed
// values to the ticks of their axes and tells the delegate. Nothing is
// grabbed in 3D.
//
// The crosshair holds its target point, so a point that its series drops
// at a data update stays valid until the crosshair lets it go.
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonObject.h"
#include "NColor.h"
#include "NGeometry.h"
#include "NVector.h"

class GrafonCrosshairDisplayer;
class GrafonLineDash;
class GrafonPoint;
class GrafonTooltip;
class GrafonValueAxis;
class NBitmap;
class NGLModel;
class NGLProjection;
class NGLSprite;

N_DECLARE_CLASSNAME(GrafonHair);
N_DECLARE_CLASSNAME(GrafonCrosshairDelegate);
N_DECLARE_CLASSNAME(GrafonCrosshair);

// Which side of the plot or axis a hair's tooltip stands on.
enum GrafonHairTooltipPosition : int32_t {
    GrafonHairTooltipPositionLow = 0,
    GrafonHairTooltipPositionHigh = 1,
};

// One hair's settings.
class GrafonHair : public NInherits<GrafonHair, NObject, GrafonHair_className> {
public:
    static NSmartPtr<GrafonHair> hair();
    ~GrafonHair() override;

    // Both halves.
    void setColor(NColor* color);
    NColor* firstHalfColor() const { return m_firstHalfColor; }
    void setFirstHalfColor(NColor* color) { m_firstHalfColor = color; }
    NColor* secondHalfColor() const { return m_secondHalfColor; }
    void setSecondHalfColor(NColor* color) { m_secondHalfColor = color; }
    GrafonTooltip* tooltip() const { return m_tooltip; }
    void setTooltip(GrafonTooltip* tooltip);

    bool m_visible = true;
    // The hair's value lies on the secondary axis of its kind.
    bool m_hostsOnSAxis = false;
    // In axis values.
    double m_value = 0;
    // Set while the pointer drags the hair.
    bool m_grabbed = false;
    bool m_draggable = true;
    bool m_snapToMajorTicks = false;
    bool m_snapToMinorTicks = false;
    int32_t m_tooltipPosition = GrafonHairTooltipPositionHigh;
    // The pivot the tooltip was given at the previous alignment.
    NVector m_lastTooltipPivot{0, 0, 0, 0};

private:
    NSmartPtr<NColor> m_firstHalfColor;
    NSmartPtr<NColor> m_secondHalfColor;
    NSmartPtr<GrafonTooltip> m_tooltip;
};

class GrafonCrosshair;

// Told about a drag of the hairs, in this order.
class GrafonCrosshairDelegate : public NMixin<GrafonCrosshairDelegate, GrafonCrosshairDelegate_className> {
public:
    virtual void crosshairDidBeginMoving(GrafonCrosshair* crosshair) = 0;
    virtual void crosshairDidMove(GrafonCrosshair* crosshair) = 0;
    virtual void crosshairDidEndMoving(GrafonCrosshair* crosshair) = 0;
};

class GrafonCrosshair : public NInherits<GrafonCrosshair, GrafonObject, GrafonCrosshair_className> {
public:
    // The grab radius, in points.
    static constexpr double kGrabRadius = 20;
    // A snap that moves the value by no more than this leaves it.
    static constexpr double kSnapTolerance = 0.00001;
    // Floats per vertex of the model, solid and dashed.
    static constexpr uint32_t kSolidStride = 15;
    static constexpr uint32_t kDashedStride = 21;

    // Three uncoloured hairs.
    static NSmartPtr<GrafonCrosshair> crosshair();
    // Both halves of all three hairs in the colour.
    static NSmartPtr<GrafonCrosshair> crosshair(NColor* color, float thickness, GrafonPoint* targetPoint);
    GrafonCrosshair();
    ~GrafonCrosshair() override;

    // Builds the displayer on the first call after it was made or
    // detached, and places it; later changes go through updateModel.
    virtual void layout();
    // Takes the displayer off its holder, so the next layout rebuilds it.
    virtual void detach();
    // With a displayer: a new model, the image and tooltips moved.
    virtual void updateModel();
    // With a displayer, animates it; without one, queues the request for
    // the first layout.
    virtual void playTransition(float duration, float delay, bool reverse);
    // Transitions start from the origin of coordinates again.
    virtual void resetTransition();
    // Stops the displayer's transition, or empties the queue.
    virtual void stopTransition();
    void setTransition(float value);
    // 0 without a displayer.
    float transition() const;

    void setVisible(bool visible) override;
    void setDisplayAllowed(bool allowed) override;

    // The model's vertices for the current settings (kSolidStride or
    // kDashedStride floats each, two per segment, in the order x, y, z
    // hair and first, second half), the crossing point in scene units
    // written to `crossing`; the number of segments. No segment leaves
    // `crossing` unchanged. Does not move the old crossing point.
    uint32_t modelVertices(NVector& crossing, bool dashed, std::vector<float>& vertices) const;
    // The line model of modelVertices, null without segments; the old
    // crossing point becomes the crossing.
    NSmartPtr<NGLModel> createModel(NVector& crossing, bool dashed);
    void alignTooltips();

    // Pointer handling, in the chart's screen points.
    void handleGrabbing(const NPoint& point, int32_t phase);
    bool hitWithPoint(const NPoint& point) const;
    // 2D only: which hairs a press at the point grabs.
    void checkIfHairesGrabbed(const NPoint& point, bool& x, bool& y, bool& z) const;
    void moveHairsToCursor(const NPoint& point);
    // Moves the hair's value to the nearest tick of the axis its snap
    // flags choose; whether the value moved. An axis without a usable
    // step or range leaves the hair.
    static bool snapHairToTicks(GrafonHair* hair, GrafonValueAxis* axis);

    GrafonHair* xHair() const { return m_xHair; }
    GrafonHair* yHair() const { return m_yHair; }
    GrafonHair* zHair() const { return m_zHair; }
    GrafonPoint* targetPoint() const { return m_targetPoint; }
    void setTargetPoint(GrafonPoint* point);
    GrafonCrosshairDisplayer* displayer() const { return m_displayer; }
    GrafonCrosshairDelegate* delegate() const { return m_delegate; }
    void setDelegate(GrafonCrosshairDelegate* delegate) { m_delegate = delegate; }
    GrafonLineDash* lineDash() const { return m_lineDash; }
    void setLineDash(GrafonLineDash* dash);
    NBitmap* image() const { return m_image; }
    void setImage(NBitmap* image);
    NGLSprite* imageSprite() const { return m_imageSprite; }
    const NVector& oldCrossing() const { return m_oldCrossing; }
    size_t queuedTransitionCount() const { return m_queuedTransitions.size(); }

    float m_thickness = 1;
    bool m_shouldJumpToClick = false;
    NPoint m_imageOffset{0, 0};
    // Which crosshair holder the chart gives: the front one.
    bool m_placeOnTop = true;

private:
    struct PostponedTransition {
        float duration;
        float delay;
        bool reverse;
    };

    void hideDisplayer();
    // The axis a hair of the kind (0 x, 1 y, 2 z) stands on.
    GrafonValueAxis* axisFor(int kind) const;
    // The hair values resolved to scene units.
    NVector crossingFromValues() const;
    void placeImage(const NVector& crossing);
    void notify(int32_t phase);

    NSmartPtr<GrafonHair> m_xHair;
    NSmartPtr<GrafonHair> m_yHair;
    NSmartPtr<GrafonHair> m_zHair;
    NSmartPtr<GrafonPoint> m_targetPoint;
    NSmartPtr<GrafonCrosshairDisplayer> m_displayer;
    GrafonCrosshairDelegate* m_delegate = nullptr; // not owned
    NSmartPtr<NBitmap> m_image;
    NSmartPtr<NGLProjection> m_imageProjection;
    NSmartPtr<NGLSprite> m_imageSprite;
    NVector m_oldCrossing{0, 0, 0, 0};
    std::vector<PostponedTransition> m_queuedTransitions;
    NSmartPtr<GrafonLineDash> m_lineDash;
};
