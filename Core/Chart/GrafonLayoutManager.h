// The chart's layout node, and the placement arithmetic of the chart's
// layout pass.
//
// GrafonLayoutManager is a plain scene object that the chart hangs under its
// viewport tree. A layout request (setNeedsLayout, from any thread) marks
// it; inside another thread's transaction the mark waits for the end of the
// transaction. The engine's main-thread tick then runs layoutSubObjects
// once, however many requests came: the layout callback, then, when the
// auto-scroll flag is set, the flag is cleared and the auto-scroll callback
// runs. cancelPendingLayout drops a request not yet run (the chart calls it
// at the end of a layout it ran directly).
//
// The placement functions are the pure parts of the layout pass. They work
// in screen points with the origin at the lower-left corner and y growing
// upward; `NGLMargin` is (left, right, bottom, top).
//
// Legend placement (placeLegend): the orientation says which coordinates
// come from the block alignment (0 both, 1 y only with x = origin.x, 2 x
// only with y = origin.y, 3 none: the legend floats at its origin; any
// other value leaves the frame alone and reserves nothing). The alignment
// docks the legend along an edge: 0-2 top (left, centre, right), 3 left
// centred, 4 centred reserving nothing, 5 right centred, 6-8 bottom (left,
// centre, right), 9 left full height, 10 right full height, 11 bottom full
// width, 12 top full width. The extent across the docking edge is limited
// to the legend's clamped maximum size of the rectangle's dimension (at
// most a third of it). The frame's values are truncated to whole points
// (except the centred alignment 4 with orientation 0); the reserved margin
// is rounded to whole points, halves away from zero.
#pragma once

#include <cstdint>
#include <functional>

#include "NCallback.h"
#include "NGLSceneObject.h"
#include "NGLTypes.h"
#include "NTransform.h"

N_DECLARE_CLASSNAME(GrafonLayoutManager);

class GrafonLayoutManager : public NInherits<GrafonLayoutManager, NGLSceneObject, GrafonLayoutManager_className> {
public:
    // Main thread, from the engine's tick: the layout, then the auto-scroll
    // when it was asked for.
    void layoutSubObjects() override;
    // Drops a layout request that has not run yet.
    void cancelPendingLayout();

    bool autoScrollRequested() const { return m_autoScrollRequested; }
    void setAutoScrollRequested(bool requested) { m_autoScrollRequested = requested; }

    NCallback<> layoutCallback;
    NCallback<> autoScrollCallback;

private:
    bool m_autoScrollRequested = false;
};

// What a legend placement needs of the legend.
struct GrafonLegendPlacementInput {
    int32_t orientation = 0;
    int32_t blockAlignment = 7;
    NPoint origin{0, 0};
    NGLMargin margin{0, 0, 0, 0};
    // The legend's clampedMaxSize of an extent.
    std::function<float(double)> clampedMaxSize;
    // The legend's content size inside a working rectangle.
    std::function<NSize(const NRect&)> contentSize;
};

struct GrafonLegendPlacement {
    // False for an orientation or alignment out of range: the frame stays.
    bool placed = false;
    NRect frame{{0, 0}, {0, 0}};
    NGLMargin reserved{0, 0, 0, 0};
};

namespace GrafonLayoutMath {

// x rounded to the nearest whole number, halves away from zero.
double roundAway(double x);

// Where the legend goes in `rect` and the margin it takes there.
GrafonLegendPlacement placeLegend(const NRect& rect, const GrafonLegendPlacementInput& legend);

// The caption of alignment 0-5 (top left, centre, right; bottom left,
// centre, right) with its content size and margin: its frame, and the
// margin it takes (top for 0-2, bottom for 3-5). False above 5.
bool placeCaption(const NRect& rect, int32_t alignment, const NGLMargin& margin, const NSize& content, NRect& frame,
                  NGLMargin& reserved);

// The time axis strip at the bottom of the rectangle: its frame and the
// height it takes, for the axis' height and margin.
float placeTimeAxis(const NRect& rect, float height, const NGLMargin& margin, NRect& frame);

// Legend columns for a full-width legend: the free width over the widest
// entry, between 1 and the entry count.
int64_t legendColumns(double screenWidth, const NGLMargin& padding, double widestEntry, uint64_t entries);

// The vertical field of view of the 3D perspective for an aspect ratio:
// the fixed 0.785385 below 4/3, else the angle that keeps the horizontal
// view of 4/3 (single precision).
float perspectiveFovY(double aspect);

// The 3D lens (before the margin shift) for the screen's aspect.
NTransform lens3D(double aspect, bool parallel);

// The margin of the plot rectangle P from the screen edges, each value
// narrowed to single precision.
NGLMargin plotMargin(const NRect& screen, const NRect& plot);

// The 2D projection of a pie or radar plot P on the screen S, with the
// margins (left, right, bottom, top) the plot keeps from the screen edges.
NTransform pieProjection(const NRect& screen, const NRect& plot, const NGLMargin& margins);

// The flat tree's projection: its unit square covers P plus one point.
NTransform flatProjection(const NRect& screen, const NRect& plot);

} // namespace GrafonLayoutMath
