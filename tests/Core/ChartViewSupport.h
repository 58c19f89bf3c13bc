// A chart of the drawer harness laid out once on a 400 x 300 screen, then
// with every tree covering the screen (2D, content the unit square, pivot
// at its centre), with every report of the
// chart recorded in order: hovers, selections, zoom phases, animation ends
// and moves.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonPoint.h"
#include "NGLEvent.h"
#include "NGLNotifierRenderer.h"
#include "NGLRecordingStateManager.h"
#include "NNumber.h"

namespace chartviewtest {

struct EventChart {
    drawertest::DrawerHarness h;
    Grafon* chart = h.chart;
    GrafonRotateRenderTree* viewport = chart->viewport();
    std::vector<std::pair<GrafonPoint*, NGLEventPhase>> hovers;
    std::vector<GrafonPoint*> selections;
    std::vector<NGLEventPhase> zoomPhases;
    std::vector<std::pair<NObject*, GrafonAnimationType>> animationEnds;
    // Whether the viewport had taken the zoom gesture when its phase was
    // reported.
    std::vector<bool> zoomingWhenReported;
    int moves = 0;

    EventChart()
    {
        h.recording->setViewPort(0, 0, 400, 300, false);
        // The chart's own layout runs once first; the view the tests start
        // from is set over it.
        chart->setFrame(NRect{{0, 0}, {400, 300}});
        h.frame();
        for (NGLRenderTree* tree :
             {static_cast<NGLRenderTree*>(viewport), chart->flatTree(), chart->pickingTree(), chart->overlayTree()})
            tree->setFrame(NRect{{0, 0}, {400, 300}});
        // No layout places the legend here: out of the way.
        chart->legend()->setVisible(false);
        viewport->setDrawIn3D(false);
        viewport->setContentRect(NRect{{0, 0}, {1, 1}});
        viewport->setPivot(NPoint{0.5, 0.5});
        chart->pointHoveredCallback.connect(
            this, [this](NSmartPtr<GrafonPoint> p, NGLEventPhase phase) { hovers.emplace_back(p.get(), phase); });
        chart->pointSelectedCallback.connect(this, [this](NSmartPtr<GrafonPoint> p) { selections.push_back(p.get()); });
        chart->zoomPhaseCallback.connect(this, [this](NGLEventPhase phase) {
            zoomPhases.push_back(phase);
            zoomingWhenReported.push_back(viewport->zoomGestureActive());
        });
        chart->animationEndedCallback.connect(this, [this](NSmartPtr<NObject> object, GrafonAnimationType type) {
            animationEnds.emplace_back(object.get(), type);
        });
        chart->movedCallback.connect(this, std::function<void()>([this] { ++moves; }));
        h.frame();
    }
    ~EventChart()
    {
        chart->pointHoveredCallback.disconnect(this);
        chart->pointSelectedCallback.disconnect(this);
        chart->zoomPhaseCallback.disconnect(this);
        chart->animationEndedCallback.disconnect(this);
        chart->movedCallback.disconnect(this);
    }
    EventChart(const EventChart&) = delete;
    EventChart& operator=(const EventChart&) = delete;
    // The viewport's interacting state as last posted: false once
    // interactions began, true once they ended.
    bool interactionsEnded()
    {
        h.frame();
        return viewport->interactionsEndedNonatomic();
    }
    // Marks the state so that a later began (false) or ended (true) shows.
    void markInteractionsEnded(bool ended)
    {
        h.manager->addToTransaction(viewport, NNumber::numberWithBool(ended),
                                    GrafonRotateRenderTreeInteractionsEndedPropKey);
        h.frame();
    }
    NSmartPtr<GrafonPoint> point(double x)
    {
        return GrafonPoint::pointWithState(GrafonPointState::pointState(x, 1, 0));
    }
};

} // namespace chartviewtest
