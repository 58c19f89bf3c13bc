// What the chart's overlays (range selector, static lines) ask of the
// chart that shows them: its horizontal value axes, the scroll centre of
// its main render tree, its time index, the frame of the overlay render
// tree they hang under with the rectangle of it that the plot covers, and
// the switch for user interactions of the main render tree (off while a
// range is dragged, so the drag does not pan).
//
// The chart answers these from its own trees and axes; tests hand the
// overlays a small stand-in that records the calls.
#pragma once

#include "NGeometry.h"

class GrafonValueAxis;
class NGLRenderTree;

class GrafonOverlayHost {
public:
    virtual ~GrafonOverlayHost() = default;

    // The cartesian system's X axis, or its secondary X axis.
    virtual GrafonValueAxis* overlayXAxis(bool secondary) = 0;
    // The main render tree's pivot x (0.5 on an unpanned 2D chart).
    virtual double mainTreePivotX() = 0;
    virtual float overlayTimeIndex() = 0;
    // The overlay render tree (the chart's second tree); null when none.
    virtual NGLRenderTree* overlayRenderTree() = 0;
    virtual NRect overlayTreeFrame() = 0;
    // The plot area in the overlay tree's coordinates: the overlays draw
    // their unit square (0 the left end of the plot, 1 its right end)
    // stretched over it.
    virtual NRect overlayPlotRect() = 0;
    virtual void setMainTreeUserInteractionsEnabled(bool enabled) = 0;
};
