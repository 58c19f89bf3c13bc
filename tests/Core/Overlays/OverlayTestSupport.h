// A stand-in for the chart as its overlays (range selector, static lines)
// see it: the harness chart's X axes, a pivot and time index the test sets,
// an overlay tree frame, and a record of the switches of the main tree's
// user interactions.
#pragma once

#include <vector>

#include "Grafon.h"
#include "GrafonOverlayHost.h"
#include "GrafonValueAxis.h"

namespace overlaytest {

class FakeOverlayHost : public GrafonOverlayHost {
public:
    explicit FakeOverlayHost(Grafon* chart = nullptr) : chart(chart) {}

    GrafonValueAxis* overlayXAxis(bool secondary) override
    {
        if (axis)
            return axis;
        return chart ? chart->cartesianSystem()->valueAxisForKind(secondary ? 1 : 0) : nullptr;
    }
    double mainTreePivotX() override { return pivotX; }
    float overlayTimeIndex() override { return timeIndex; }
    NGLRenderTree* overlayRenderTree() override { return tree; }
    NRect overlayTreeFrame() override { return frame; }
    NRect overlayPlotRect() override { return plot; }
    void setMainTreeUserInteractionsEnabled(bool enabled) override { interactionSwitches.push_back(enabled); }

    Grafon* chart = nullptr;
    GrafonValueAxis* axis = nullptr;
    NGLRenderTree* tree = nullptr;
    double pivotX = 0.5;
    float timeIndex = 0;
    NRect frame{{0, 0}, {400, 300}};
    // The unit square itself: a tree with the ortho 0..1 shows it whole.
    NRect plot{{0, 0}, {1, 1}};
    std::vector<bool> interactionSwitches;
};

} // namespace overlaytest
