// The chart's layout pass and the placement of its widgets (legends,
// caption, time axis). See GrafonLayoutManager.h for the placement rules.
#include <algorithm>
#include <cmath>

#include "Grafon.h"
#include "GrafonCloningRenderTree.h"
#include "GrafonPieDrawer.h"
#include "GrafonPolarSystem.h"
#include "GrafonRadarDrawer.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonTooltipHolder.h"
#include "GrafonValueAxis.h"
#include "GrafonZoomer.h"
#include "GrafonZoomerGrouping.h"
#include "NForeachContainer.h"
#include "NGLNotifierRenderer.h"
#include "NMutableArray.h"
#include "NSelector.h"
#include "NWLabel.h"
#include "NWScaleLegend.h"

using namespace GrafonLayoutMath;

namespace {

// The 2D plot rectangle is never smaller than this on either side.
constexpr double kMinimalPlotSide = 10;
// The pie drawers lie in the XY plane in 2D: turned about X by this
// (single precision, slightly short of -pi/2).
constexpr float kPieFlatAngle = -1.57077f;

// Takes the larger value side by side instead of adding, because both margins frame the same plot:
// left 10 and right 0 with left 4 and right 8 give left 10 and right 8.
NGLMargin fieldMax(const NGLMargin& a, const NGLMargin& b)
{
    return NGLMargin{std::max(a.left, b.left), std::max(a.right, b.right), std::max(a.bottom, b.bottom),
                     std::max(a.top, b.top)};
}

// The origin is the bottom left corner, so the bottom margin moves it up and the top margin only
// shortens the height. A 100 by 80 rectangle at zero with left 10, right 20, bottom 5 and top 15
// becomes 70 by 60 at (10, 5). Margins larger than the rectangle give a negative size, which
// callers have to check or floor.
NRect inset(const NRect& r, const NGLMargin& m)
{
    return NRect{{r.origin.x + m.left, r.origin.y + m.bottom},
                 {r.size.width - m.left - m.right, r.size.height - m.bottom - m.top}};
}

// The comparison is exact on purpose of its use in layout3D: the smallest difference in a margin
// counts as a change and leads to a new fit.
bool marginsEqual(const NGLMargin& a, const NGLMargin& b)
{
    return a.left == b.left && a.right == b.right && a.bottom == b.bottom && a.top == b.top;
}

// What the layout reads of the coordinate systems.
namespace systems {

NGLMargin margin(GrafonCartesianSystem* system) { return system->margin(); }
NGLMargin polarMargin(GrafonPolarSystem* system) { return system->margin(); }
NGLMargin marginForSubscriptions(GrafonCartesianSystem* system, const NSize& size)
{
    return system->marginForSubscriptions(size);
}
NRect contentRect(GrafonCartesianSystem* system) { return system->contentRect(); }
GrafonContentBox contentBox(GrafonCartesianSystem* system) { return system->contentBox(); }
bool hasDataOnAxes(GrafonCartesianSystem* system) { return system->hasDataOnAxes(); }
// The grids of the primary axes, in the order X with Y, X with Z, Y with
// X, Y with Z, Z with X, Z with Y.
constexpr int kPrimaryGrids[] = {0, 1, 4, 5, 8, 9};
bool hasTransparentBackgrounds(GrafonCartesianSystem* system)
{
    // The first transparent grid settles the answer; a grid that does not exist is passed over.
    for (int index : kPrimaryGrids)
        if (GrafonAxisGrid* grid = system->grid(index); grid && grid->hasTransparentInterlacedBackground())
            return true;
    return false;
}
double axisLength(GrafonCartesianSystem* system, GrafonValueAxisKind kind)
{
    // The layout asks for kinds 0 and 2, whose lengths turn points of the plot into units of the
    // scene.
    return system->valueAxisForKind(kind)->m_length;
}
// Without a radius axis the length is 1, so that the pixel scale worked out from it does not
// become zero.
double radiusLength(GrafonPolarSystem* system) { return system->radiusAxis() ? system->radiusAxis()->m_length : 1; }

} // namespace systems

} // namespace

// ---------------------------------------------------------------- frame services

NRect Grafon::frame() const
{
    // A render manager without a drawing context has no overlay: no screen.
    NGLNotifierRenderer* notifier = m_renderManager->notifierRenderer();
    // The empty rectangle makes isFrameValid false and makes layout return at its first step.
    return notifier ? notifier->deviceScreenRect() : NRect{{0, 0}, {0, 0}};
}

// The result may have no size left or a negative one when the margin exceeds the frame; layout
// tests for that before it places anything.
NRect Grafon::boundsWithMargin() const { return inset(frame(), m_margin); }

void Grafon::setFrame(const NRect& rect)
{
    // The notifier keeps the chart's rectangle: frame reads it back from there, so the chart
    // stores no copy of its own here. The picking and overlay trees cover all of it, while the
    // flat tree gets the plot rectangle in layout2D. Everything else follows in the layout
    // requested at the end.
    NGLNotifierRenderer* notifier = m_renderManager->notifierRenderer();
    notifier->setDeviceScreenRect(rect);
    notifier->setFrame(rect);
    m_pickingTree->setFrame(rect);
    m_overlayTree->setFrame(rect);
    m_layoutManager->setNeedsLayout();
}

bool Grafon::isFrameValid() const
{
    // The size is cut to whole numbers first, so a width of 0.9 counts as 0 and the frame is not
    // valid.
    NRect screen = frame();
    return int32_t(screen.size.width) > 0 && int32_t(screen.size.height) > 0;
}

void Grafon::queueCallRequiringValidFrame(NSelector* call)
{
    // The array is made on first use. The calls wait until a layout gets as far as its last steps;
    // a layout that returns early for lack of room leaves them queued.
    if (!m_queuedCalls)
        m_queuedCalls = NMutableArray::mutableArray();
    m_queuedCalls->addObject(call);
}

void Grafon::setChartVisibility(bool visible)
{
    // Showing and hiding are not symmetric: hiding takes the legends along, but showing leaves
    // them alone, because layoutLegend decides for each legend whether it has entries to show.
    m_flatTree->setVisible(visible);
    m_pickingTree->setVisible(visible);
    m_overlayTree->setVisible(visible);
    m_tooltipHolder->setVisible(visible);
    if (visible)
        return;
    if (m_legend)
        m_legend->setVisibleInternal(false);
    for (NWScaleLegend* legend : NForeach<NWScaleLegend>(m_scaleLegends))
        legend->setVisibleInternal(false);
}

void Grafon::switchAntialiasing()
{
    // With adaptive antialiasing off the viewport and the trees keep the mode they have. Otherwise
    // both are told that interactions are over, and they have to be told together so that they do
    // not differ in quality.
    if (m_viewport->adaptiveAntialiasingOff())
        return;
    m_viewport->switchAntialiasing(false);
    m_viewport->interactionsEnded();
    for (GrafonCloningRenderTree* tree : NForeach<GrafonCloningRenderTree>(m_cloningTrees)) {
        tree->switchAntialiasing(false);
        tree->interactionsEnded();
    }
}

void Grafon::setDrawIn3D(bool drawIn3D)
{
    // Only a real change asks for the zoomers to be hung again, and the request stays until the
    // next layout takes it. Switching to 3D and back before that layout still leaves it set.
    if (drawIn3D != m_drawIn3D)
        m_needsModeRelayout = true;
    m_drawIn3D = drawIn3D;
}

void Grafon::setShouldAntialias(bool antialias)
{
    // Needs the same rebuild as a change of dimension, since layout2D hands this setting to the
    // placement of the zoomers.
    if (antialias != m_shouldAntialias)
        m_needsModeRelayout = true;
    m_shouldAntialias = antialias;
}

bool Grafon::polarContentOfDrawer(GrafonDrawer* drawer, PolarContent& content)
{
    // A pie is framed by its rings and, in 3D, by its highest slice.
    if (GrafonPieDrawer* pie = NQueryClass<GrafonPieDrawer>(drawer)) {
        // The content is filled in only when the result is true; for other drawers the caller must
        // not read it.
        content.count = pie->ringCount();
        content.height = pie->maxTopHeight();
        content.radar = false;
        return true;
    }
    // A radar is wheel content as a pie is (centred on the plot, turned by
    // the wheel), counted by the radius ticks of the polar system.
    if (NQueryClass<GrafonRadarDrawer>(drawer)) {
        // Without a radius axis the count is 0, which layout takes as no wheel content at all.
        GrafonValueAxis* radius = m_polarSystem ? m_polarSystem->radiusAxis() : nullptr;
        content.count = radius ? radius->m_tickCount : 0;
        content.height = 0;
        content.radar = true;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the pass

void Grafon::layout()
{
    // 1. Nothing at all without a screen.
    const NRect screen = frame();
    // Written as a negated comparison so that a size that is not a number returns here too.
    if (!(screen.size.width > 0) || !(screen.size.height > 0))
        return;

    // 2. What the drawers need.
    bool usesCartesian = false, usesPolar = false, hasPie = false;
    // Passed to layout2D only; layout3D chooses its own mode from the transparency of the planes
    // and backgrounds.
    int32_t scanMode = GrafonAntialiasingModeOff;
    PolarContent pie;
    for (GrafonDrawer* drawer : NForeach<GrafonDrawer>(m_drawers)) {
        // One drawer that needs a system is enough, so the question is not asked again after the
        // first yes. The same holds for the polar system.
        if (!usesCartesian)
            usesCartesian = drawer->cartesianSystemAllowed();
        if (!usesPolar)
            usesPolar = drawer->polarSystemAllowed();
        PolarContent content;
        // The first drawer with a count above zero decides the wheel content and the others are
        // skipped. A drawer that reports 0, such as a radar without radius ticks, does not end the
        // search: a pie with 3 rings after it still sets the count to 3.
        if (hasPie || !polarContentOfDrawer(drawer, content))
            continue;
        pie.count = content.count;
        pie.radar = content.radar;
        if (content.radar) {
            // A radar sets supersampling outright, while a pie asks for the filter only if no mode
            // was chosen before it.
            if (m_shouldAntialias)
                scanMode = GrafonAntialiasingModeSupersample;
        } else {
            pie.height = std::max(pie.height, content.height);
            if (m_shouldAntialias && scanMode == GrafonAntialiasingModeOff)
                scanMode = GrafonAntialiasingModeFilter;
        }
        hasPie = pie.count > 0;
    }
    // Axes that carry data keep the cartesian system even if no drawer asks for it.
    if (!usesCartesian)
        usesCartesian = systems::hasDataOnAxes(m_cartesianSystem);

    // 3, 4. The chart's bounds.
    setChartVisibility(true);
    // The parts were made visible just above, which undoes a hiding from an earlier pass; if the
    // margin leaves no room they are hidden again, and no widget is placed.
    NRect bounds = boundsWithMargin();
    if (!(bounds.size.width > 0) || !(bounds.size.height > 0)) {
        setChartVisibility(false);
        return;
    }

    // 5, 6. Legends, caption, time axis.
    NGLMargin legends = layoutLegend(bounds, m_legend, hasPie);
    if (m_scaleLegends) {
        // The scale legends share what the main legend leaves over, and their margins are added to
        // its own: 30 points on the left for the main legend and 20 for a scale legend reserve 50.
        const NRect rest = inset(bounds, legends);
        for (NWScaleLegend* legend : NForeach<NWScaleLegend>(m_scaleLegends)) {
            NGLMargin taken = layoutLegend(rest, legend, hasPie);
            legends.left += taken.left;
            legends.right += taken.right;
            legends.bottom += taken.bottom;
            legends.top += taken.top;
        }
    }
    // From here on the bounds exclude the legends. They still include the caption and the time
    // strip, whose room is passed on separately and taken off in layout2D and layout3D, so it must
    // not be taken off here as well.
    bounds = inset(bounds, legends);
    const NGLMargin caption = layoutCaption(bounds);
    const float timeStrip = layoutTimeAxis(bounds);

    // 7, 8. The systems allowed and shown.
    m_cartesianSystem->setDisplayAllowed(usesCartesian);
    // Visible and allowed are two separate switches and a system is laid out only with both on.
    // The allowance was just renewed from the drawers, so this has to be read after it.
    const bool cartActive = m_cartesianSystem->visible() && m_cartesianSystem->displayAllowed();
    m_polarSystem->setDisplayAllowed(usesPolar);
    const bool polarActive = m_polarSystem->visible() && m_polarSystem->displayAllowed();
    m_cartesianSystem->layoutCrosshairs();
    m_cartesianSystem->layoutPlanes();

    // 9. A change of mode re-hangs every zoomer and drops the cloning trees.
    if (m_needsModeRelayout) {
        // Clearing the attached mark matters as much as the removal from the parent: layout3D
        // skips zoomers that carry it, and one left marked would stay out of the scene.
        for (GrafonZoomer* zoomer : NForeach<GrafonZoomer>(m_zoomers)) {
            if (NSmartPtr<NGLSceneObject> parent = zoomer->parent())
                parent->removeSubObject(zoomer);
            zoomer->setAttached(false);
        }
        for (GrafonCloningRenderTree* tree : NForeach<GrafonCloningRenderTree>(m_cloningTrees)) {
            // Undoes the connection made in layout2D when the tree was created, before the tree
            // leaves the render manager and the list.
            tree->colorPickingCached.disconnect(this);
            m_renderManager->removeRenderer(tree);
        }
        m_cloningTrees->removeAllObjects();
        m_needsModeRelayout = false;
    }

    // 10, 11.
    if (m_drawIn3D)
        layout3D(screen, legends, caption, timeStrip, cartActive, polarActive, hasPie, pie);
    else
        layout2D(screen, bounds, legends, caption, timeStrip, cartActive, polarActive, usesCartesian, hasPie, pie,
                 scanMode);
    // Stored after the branch above, because layout2D and layout3D compare the old value with the
    // present one to notice that a pie came or went.
    m_lastLayoutHadPie = hasPie;
    // The request to keep the view holds for one pass, whichever of the two layouts ran.
    m_preserveViewOnce = false;

    // 12. The overlays the systems fill again.
    const bool systemsShown = cartActive || polarActive;
    // The flat tree belongs to 2D alone; picking and labels serve both modes but are pointless
    // when no system is shown.
    m_flatTree->setVisible(systemsShown && !m_drawIn3D);
    m_pickingTree->setVisible(systemsShown);
    m_viewport->labelsLayer()->setVisible(systemsShown);
    clearSystemOverlays();

    // 13.
    if (cartActive)
        m_cartesianSystem->layout();
    if (polarActive)
        m_polarSystem->layout();
    // In 3D the axis captions hang beyond the labels, by as many points at
    // any size of the box: where the fitted view shows one past the room
    // left it (over a docked legend, at small sizes), the box makes room
    // for it and is laid out again; room no longer needed is given back the
    // same way. Room made moves the captions too (the box shrinks and
    // moves, and they keep their points off it), so the room each side
    // needs is found in a few steps within this layout, where the caption's
    // overreach comes to nothing, and the box fills the same room however
    // often the chart is laid out.
    if (m_drawIn3D && cartActive && !hasPie)
        fitAxisCaptionRoom3D(screen, legends, caption, timeStrip, polarActive, pie);
    // These come after the caption fit, which may have laid out the box and its axes again.
    layoutStaticLines();
    layoutRange();

    // 14. Calls that waited for a valid frame, once.
    if (m_queuedCalls && m_queuedCalls->count() > 0) {
        // The queue is replaced before the calls run. A call that queues another one then adds to
        // the new array, where it waits for the next layout, instead of changing the array being
        // walked.
        NSmartPtr<NMutableArray> calls = m_queuedCalls;
        m_queuedCalls = NMutableArray::mutableArray();
        for (NSelector* call : NForeach<NSelector>(calls))
            call->perform();
    }

    // 15.
    m_layoutManager->cancelPendingLayout();
    // Layout requests raised by the pass itself were dropped just before this; the viewport and
    // trees now return to their resting quality.
    switchAntialiasing();
}

void Grafon::clearSystemOverlays()
{
    // Has to come before each new layout of the systems, here and in the caption fit, or the
    // labels and captions of the previous round would stay beside the new ones.
    m_pickingTree->removeAllSubObjects();
    m_viewport->labelsLayer()->removeAllSubObjects();
    m_flatTree->removeAllSubObjects();
    m_axisCaptionLayer->removeAllSubObjects();
}

void Grafon::layoutGrownContent()
{
    // A shorter pass for content that has grown: margins, plot rectangle, widgets and pivot stay
    // as the last full layout left them, and only what depends on the extent of the systems is
    // renewed.
    clearSystemOverlays();
    if (m_cartesianSystem->visible() && m_cartesianSystem->displayAllowed())
        m_cartesianSystem->layout();
    if (m_polarSystem->visible() && m_polarSystem->displayAllowed())
        m_polarSystem->layout();
    const NRect content = m_cartesianSystem->contentRect();
    m_viewport->setContentRect(content);
    // The smallest zoom is the inverse of the extent, so a content 4 units wide may be zoomed out
    // to 0.25. An empty side would divide by zero and leaves the old limit in place.
    if (content.size.width > 0 && content.size.height > 0)
        m_viewport->setMinDirectionalZoom(NPoint{1 / content.size.width, 1 / content.size.height});
    m_cartesianSystem->layoutCrosshairs();
    m_cartesianSystem->layoutPlanes();
    layoutStaticLines();
    layoutRange();
}

void Grafon::layout2D(const NRect& screen, const NRect& bounds, const NGLMargin& legends, const NGLMargin& caption,
                      float timeStrip, bool cartActive, bool polarActive, bool usesCartesian, bool hasPie,
                      const PolarContent& pie, int32_t scanMode)
{
    // The mode is set only when it differs, and layout3D does the same in the other direction.
    if (m_viewport->drawIn3D())
        m_viewport->setDrawIn3D(false);
    m_viewport->setClipsToBounds(usesCartesian);
    m_viewport->setAntialiasingMode(scanMode);

    // Automatic zoom bounds.
    if (m_shouldCalculate2DZoomBoundsAutomatically) {
        // For wheel content the ring or tick count is the largest zoom, so 3 rings allow a zoom of
        // 3.
        m_viewport->setMinDirectionalZoom(NPoint{1, 1});
        if (hasPie) {
            m_viewport->setMaxDirectionalZoom(NPoint{double(pie.count), double(pie.count)});
        } else {
            auto zoomOfPair = [this](GrafonValueAxisKind primary, GrafonValueAxisKind secondary) {
                // Of the two axes in a pair the one with more ticks counts, and the second wins a
                // tie. The limit is ticks per unit of length: 20 ticks over a length of 4 allow a
                // zoom of 5. No ticks count as one, and an axis without length gives 1.
                GrafonValueAxis* a = m_cartesianSystem->valueAxisForKind(primary);
                GrafonValueAxis* b = m_cartesianSystem->valueAxisForKind(secondary);
                GrafonValueAxis* axis = a->m_tickCount > b->m_tickCount ? a : b;
                return axis->m_length > 0 ? double(std::max<int64_t>(axis->m_tickCount, 1)) / axis->m_length : 1.0;
            };
            // Both directions share the larger of the two limits, so the denser direction can be
            // zoomed in far enough.
            const double zmax = std::max(zoomOfPair(0, 1), zoomOfPair(2, 3));
            m_viewport->setMaxDirectionalZoom(NPoint{zmax, zmax});
        }
    }

    // The plot rectangle.
    NGLMargin m{0, 0, 0, 0};
    if (cartActive)
        m = systems::margin(m_cartesianSystem);
    // Both systems frame the same plot, hence the larger margin on each side and not the sum.
    if (polarActive)
        m = fieldMax(m, systems::polarMargin(m_polarSystem));
    // Content that no shown system frames (a funnel over a hidden system, a
    // tree, a tree map, a sankey) fills its plot to the edges: the plot
    // keeps the cartesian system's margin all the same, so that content
    // never meets the caption, the legend or the chart's edge. A chart
    // without drawers has no content to keep clear.
    if (!cartActive && !polarActive && !hasPie && m_drawers && m_drawers->count() > 0)
        m = systems::margin(m_cartesianSystem);
    // The room for subscriptions is asked for with the size that remains after the axis margins,
    // before the caption and time strip are taken off.
    const NSize left{bounds.size.width - m.left - m.right, bounds.size.height - m.bottom - m.top};
    const NGLMargin sm =
        fieldMax(systems::marginForSubscriptions(m_cartesianSystem, left), m_polarSystem->marginForSubscriptions());
    // With bounds of 400 by 300 at zero, margins of 40 left and 30 bottom, 10 for subscriptions at
    // the bottom, a caption of 20 on top and a time strip of 25, the plot starts at (40, 65) and
    // measures 360 by 215. Its top then lies at 280, right below the caption.
    NRect plot{{bounds.origin.x + m.left + sm.left + caption.left,
                bounds.origin.y + m.bottom + sm.bottom + timeStrip + caption.bottom},
               {bounds.size.width - m.left - m.right - sm.left - sm.right - caption.left - caption.right,
                bounds.size.height - m.bottom - m.top - sm.bottom - sm.top - caption.bottom - caption.top - timeStrip}};

    if (!hasPie) {
        // Without a wheel the viewport's frame is the plot itself, so the projection can be the
        // plain square from -1 to 1. A wheel gets the whole screen as its frame instead, and the
        // projection has to bring it into the plot.
        m_viewport->setOrtho(-1, 1, -1, 1, -5, 5);
        plot.size.width = std::max(plot.size.width, kMinimalPlotSide);
        plot.size.height = std::max(plot.size.height, kMinimalPlotSide);
        m_viewport->setFrame(plot);
    } else {
        const NGLMargin pm = systems::polarMargin(m_polarSystem);
        plot = inset(plot, pm);
        // The polar inset can leave nothing: the plot keeps the same floor
        // as any other, so the scale below never divides by zero.
        plot.size.width = std::max(plot.size.width, kMinimalPlotSide);
        plot.size.height = std::max(plot.size.height, kMinimalPlotSide);
        const NGLMargin around{caption.left + legends.left + pm.left, caption.right + legends.right + pm.right,
                               pm.bottom + caption.bottom + legends.bottom + timeStrip,
                               pm.top + caption.top + legends.top};
        m_viewport->setProjection(pieProjection(screen, plot, around));
        m_viewport->setFrame(screen);
    }
    // Stored after the floors were applied, so the members see the same rectangle the viewport was
    // set up with.
    m_plotRect = plot;

    m_viewport->setLayoutMargin(plotMargin(screen, plot));
    // Outside a wheel the viewport's frame is the plot already and needs no margin; with a wheel
    // the frame is the whole screen, so the legends and the time strip are kept out of the
    // interaction area.
    m_viewport->setInteractionMargin(
        hasPie ? NGLMargin{legends.left, legends.right, legends.bottom + timeStrip, legends.top}
               : NGLMargin{0, 0, 0, 0});
    // Scene units per point, measured along the shorter side of the plot. A plot of 400 by 200
    // with a length of 10 on the axis of kind 2 gives 10 / 200 = 0.05. The floors above keep the
    // divisor at 10 or more.
    double scale;
    if (!hasPie)
        scale = plot.size.width > plot.size.height ? systems::axisLength(m_cartesianSystem, 2) / plot.size.height
                                                   : systems::axisLength(m_cartesianSystem, 0) / plot.size.width;
    else
        scale = systems::radiusLength(m_polarSystem)
            / (plot.size.width <= plot.size.height ? plot.size.width : plot.size.height);
    m_viewport->setPixelScale(float(scale));

    // The content rectangle; the pivot moves only when it or the pie state changed.
    NRect content = cartActive ? systems::contentRect(m_cartesianSystem)
        : polarActive          ? m_polarSystem->contentRect()
                               : NRect{{0, 0}, {1, 1}};
    // The drawers get the content rectangle before it is compared with the viewport's below, so
    // that the comparison is made with the final one.
    for (GrafonDrawer* drawer : NForeach<GrafonDrawer>(m_drawers))
        drawer->correctContentRect(content, plot);
    // A drawer built before the plot had its size (before the chart's
    // first layout, or at another size of the chart) catches up here.
    for (GrafonDrawer* drawer : NForeach<GrafonDrawer>(m_drawers))
        drawer->plotLaidOut(plot);
    if (!NRectEqualsNRect(m_viewport->contentRect(), content) || hasPie != m_lastLayoutHadPie) {
        m_viewport->setContentRect(content);
        // The pivot starts at the middle: a content of 4 by 2 at zero gives (2, 1). Because this
        // is skipped for an unchanged content, a layout after a mere resize keeps the place the
        // user has moved to.
        m_initialPivot = NPoint{content.origin.x + content.size.width / 2, content.origin.y + content.size.height / 2};
        m_viewport->setPivot(m_initialPivot);
        m_hasInitialView = true;
    }

    m_viewport->setFrameForBackgroundImage(screen);
    m_viewport->setPieLayout(hasPie);
    m_viewport->setWheelMode(hasPie);

    // Zoomers under the viewport or their cloning trees.
    GrafonZoomerPlacement placement;
    placement.renderManager = m_renderManager;
    placement.rotateTree = m_viewport;
    placement.source = m_viewport;
    placement.shouldAntialias = m_shouldAntialias;
    placement.wheelMode = hasPie;
    placement.frame = plot;
    // The trees that lie over the plot, handed to the placement together with the zoomers.
    NSmartPtr<NMutableArray> overlays = NMutableArray::mutableArray();
    overlays->addObject(m_flatTree);
    overlays->addObject(m_pickingTree);
    overlays->addObject(m_overlayTree);
    placement.overlayTrees = overlays;
    // Connects a new tree the way the viewport is connected, so that its picking results reach the
    // accessibility walk too. The connection is released when a mode change drops the tree, or in
    // disconnectViewportNotifications.
    placement.treeCreated = [this](GrafonCloningRenderTree* tree) {
        tree->colorPickingCached.connectMT(this, &Grafon::colorPickingCached);
    };
    if (GrafonPlaceZoomers(placement, m_zoomers, m_cloningTrees)) {
        if (m_legend)
            m_legend->bringToFront();
        for (NWScaleLegend* legend : NForeach<NWScaleLegend>(m_scaleLegends))
            legend->bringToFront();
    }

    // Pies are turned flat here, and layout3D sets them back to the identity, so a change of mode
    // leaves no turn behind. A radar counts as wheel content but is not turned in either mode.
    if (hasPie)
        for (GrafonDrawer* drawer : NForeach<GrafonDrawer>(m_drawers)) {
            PolarContent content;
            if (polarContentOfDrawer(drawer, content) && !content.radar)
                drawer->setTransform(NTransform::makeRotationX(kPieFlatAngle));
        }

    m_flatTree->setProjection(flatProjection(screen, plot));
    m_flatTree->setFrame(plot);

    // Needs the final plot rectangle, since tick spacing is a matter of points on the screen.
    m_cartesianSystem->fitZoomOfAxesByMinTickSpacing(plot);
    if (cartActive)
        m_cartesianSystem->setFrameForAxes(plot, m_drawIn3D, screen, legends);
}

void Grafon::layout3D(const NRect& screen, const NGLMargin& legends, const NGLMargin& caption, float timeStrip,
                      bool cartActive, bool polarActive, bool hasPie, const PolarContent& pie)
{
    // The height is above zero here because layout returned early otherwise.
    const double aspect = screen.size.width / screen.size.height;
    const NRect systemContent = systems::contentRect(m_cartesianSystem);
    const double cw = systemContent.size.width, ch = systemContent.size.height;
    // Twice the extent of the systems, centred on zero, with the height divided by the aspect: an
    // extent of 4 by 2 on a screen twice as wide as high gives 8 by 2 from (-4, -1). It also
    // serves as the mark by which the next pass sees whether the content changed.
    const NRect content3D{{-cw, -ch / aspect}, {2 * cw, 2 * ch / aspect}};

    m_viewport->setFrame(screen);
    m_viewport->setFrameForBackgroundImage(screen);
    m_viewport->setWheelMode(false);
    if (!m_viewport->drawIn3D())
        m_viewport->setDrawIn3D(true);
    m_viewport->setClipsToBounds(false);

    // Transparent backgrounds or planes call for supersampling; otherwise the filter is enough.
    GrafonAntialiasingMode mode = GrafonAntialiasingModeOff;
    if (m_shouldAntialias)
        mode = systems::hasTransparentBackgrounds(m_cartesianSystem) || m_cartesianSystem->hasZTransparentPlanes()
            ? GrafonAntialiasingModeSupersample
            : GrafonAntialiasingModeFilter;
    m_viewport->setAntialiasingMode(mode);

    for (GrafonZoomer* zoomer : NForeach<GrafonZoomer>(m_zoomers)) {
        // The mark keeps a zoomer from being added again with every pass. In 3D the zoomers hang
        // directly under the viewport and no cloning trees are made.
        if (zoomer->attached())
            continue;
        m_viewport->addSubObject(zoomer);
        zoomer->setAttached(true);
    }

    if (hasPie) {
        for (GrafonDrawer* drawer : NForeach<GrafonDrawer>(m_drawers)) {
            PolarContent content;
            if (polarContentOfDrawer(drawer, content) && !content.radar)
                drawer->setTransform(NTransform());
        }
        // A pie is built around zero already, so it needs no offset. Its box runs from -1 to 1 in
        // x and z and from 0 to the highest slice in y.
        m_viewport->setAxesOffsets(NVector(0, 0, 0, 1));
        const float h = pie.height;
        const NVector corners[8] = {NVector(-1, 0, -1, 1), NVector(1, 0, -1, 1), NVector(1, h, -1, 1),
                                    NVector(-1, h, -1, 1), NVector(-1, 0, 1, 1), NVector(1, 0, 1, 1),
                                    NVector(1, h, 1, 1),   NVector(-1, h, 1, 1)};
        m_viewport->setContentCorners(corners);
    } else {
        double offsets[3];
        for (int pair = 0; pair < 3; ++pair) {
            double off = 0;
            for (int k = 0; k < 2; ++k) {
                GrafonValueAxis* axis = m_cartesianSystem->valueAxisForKind(pair * 2 + k);
                // Each pair of axes shares a direction and its longer axis with data decides. A
                // length of 6 with data beside a length of 10 without gives an offset of 3, and
                // the negated offset below moves the box by half its length so that it is centred.
                off = std::max(off, axis->m_hasData ? axis->m_length / 2 : 0.0);
            }
            offsets[pair] = off;
        }
        m_viewport->setAxesOffsets(NVector(float(-offsets[0]), float(-offsets[1]), float(-offsets[2]), 1));
        // Eight corners at zero mean that no box was set. A box of the chart's own stands alone
        // only when the cartesian system is hidden; otherwise the system's box is taken and
        // combined with it.
        bool ownBoxSet = false;
        for (const NVector& corner : m_contentBox.corners)
            ownBoxSet = ownBoxSet || corner.x != 0 || corner.y != 0 || corner.z != 0;
        GrafonContentBox box = m_contentBox;
        if (m_cartesianSystem->visible() || !ownBoxSet) {
            box = systems::contentBox(m_cartesianSystem);
            box += m_contentBox;
        }
        m_viewport->setContentCorners(box.corners);
    }

    // The shorter side of the screen sets the scale, as it does in 2D: height with the axis of
    // kind 2, width with the axis of kind 0.
    const bool wide = screen.size.width > screen.size.height;
    const double length =
        hasPie ? systems::radiusLength(m_polarSystem) : systems::axisLength(m_cartesianSystem, wide ? 2 : 0);
    m_viewport->setPixelScale(float(length / (wide ? screen.size.height : screen.size.width)));

    NGLMargin m3{0, 0, 0, 0};
    if (cartActive)
        m3 = systems::margin(m_cartesianSystem);
    // A pie takes the polar margin even when the polar system is not shown.
    if (polarActive || hasPie)
        m3 = fieldMax(m3, systems::polarMargin(m_polarSystem));
    // The box's labels hang beyond the margin kept for them where the view
    // turns them; a docked legend keeps them the labels' gap away.
    const auto apart = [](double legend) { return legend > 0 ? legend + GrafonValueAxisLabelGap : 0.0; };
    // The captions beyond the labels get the room they lacked in the last
    // layout's fit.
    const NGLMargin room = hasPie ? NGLMargin{0, 0, 0, 0} : m_axisCaptionRoom3D;
    NGLMargin around{m3.left + room.left + apart(legends.left), m3.right + room.right + apart(legends.right),
                     m3.bottom + room.bottom + apart(legends.bottom) + timeStrip,
                     m3.top + room.top + apart(legends.top)};
    if (!hasPie) {
        around.left += caption.left;
        around.right += caption.right;
        around.bottom += caption.bottom;
        around.top += caption.top;
    }
    // Has to be read before the new margin is stored in the next line; afterwards the two would be
    // equal in every pass and a changed margin would bring no new fit.
    const bool marginUnchanged = marginsEqual(around, m_viewport->layoutMargin());
    m_viewport->setLayoutMargin(around);
    m_viewport->setInteractionMargin(NGLMargin{legends.left, legends.right, legends.bottom + timeStrip, legends.top});
    m_plotRect = inset(screen, around);

    NTransform projection =
        NTransform::makeTranslation(float((around.left - around.right) / screen.size.width),
                                    float((around.bottom - around.top) / screen.size.height * aspect), 0)
        * lens3D(aspect, m_useParallelProjection);
    m_viewport->setProjection(projection);

    // The fit, unless the view is kept.
    const bool preserve = m_alwaysPreserveZoomAndPosition || m_preserveViewOnce
        || (NRectEqualsNRect(m_viewport->contentRect(), content3D) && hasPie == m_lastLayoutHadPie && marginUnchanged);
    // Stored after the comparison above has used the old rectangle.
    m_viewport->setContentRect(content3D);
    // The fit below works on the viewport itself and overwrites angles, zoom and pivot, so the
    // user's view is put aside first.
    const float angleX = m_viewport->angleX(), angleY = m_viewport->angleY(), zoom = m_viewport->zoom();
    const NPoint pivot = m_viewport->pivot();
    // The fit runs in every pass, even when the view is kept, and starts from the initial angles
    // and a zoom of 1. The base zoom and initial pivot therefore do not depend on how the user has
    // turned the chart.
    m_viewport->setAngleX(hasPie ? 0 : m_initialXAngle);
    m_viewport->setAngleY(hasPie ? 0 : m_initialYAngle);
    m_viewport->setZoom(1);
    m_viewport->fitToScreenIn3D(0, m_baseZoom);
    m_initialPivot = m_viewport->pivot();
    m_baseZoom = m_viewport->zoom();
    // Read while the fitted view is still in place, before the user's view is put back.
    m_pixelScale3D =
        m_viewport->sceneUnitsPerPointIn3D(m_initialPivot, m_baseZoom, m_viewport->angleX(), m_viewport->angleY());
    // A pie keeps its angles even when the view is not preserved: after a change of margin it gets
    // the new zoom and pivot but stays turned as it was. Other content then returns to the initial
    // angles.
    if (preserve || hasPie) {
        m_viewport->setAngleX(angleX);
        m_viewport->setAngleY(angleY);
    }
    if (preserve) {
        m_viewport->setZoom(zoom);
        m_viewport->setPivot(pivot);
    }
    m_hasInitialView = true;
}

void Grafon::fitAxisCaptionRoom3D(const NRect& screen, const NGLMargin& legends, const NGLMargin& caption,
                                  float timeStrip, bool polarActive, const PolarContent& pie)
{
    // Differences of up to half a point count as settled, and the steps are limited, so a caption
    // that never quite settles cannot hold up the layout.
    constexpr double kRoomSlack = 0.5;
    constexpr int kRoomSteps = 6;
    static constexpr double NGLMargin::*kSides[] = {&NGLMargin::left, &NGLMargin::right, &NGLMargin::bottom,
                                                    &NGLMargin::top};
    // Positive values are points past the room, negative ones are points to spare.
    NGLMargin over = axisCaptionsOverreach3D(screen, legends, caption, timeStrip);
    NGLMargin lastRoom{}, lastOver{};
    for (int step = 0; step < kRoomSteps; ++step) {
        NGLMargin room = m_axisCaptionRoom3D;
        bool moved = false;
        for (auto side : kSides) {
            // A first step takes the whole overreach; later ones follow the
            // line through the last two tries to where the caption just
            // fits.
            double change = over.*side;
            // Compares the room added in the last step with the change it made to the overreach.
            // If 10 more points reduced it from 10 to 4, the remaining 4 need 4 * 10 / 6, about
            // 6.7 points more. Where more room did not reduce the overreach, the line is no guide
            // and the whole overreach is taken.
            const double tried = m_axisCaptionRoom3D.*side - lastRoom.*side;
            const double answered = over.*side - lastOver.*side;
            if (step > 0 && std::fabs(tried) > 1e-9 && answered / tried < 0)
                change = -(over.*side) * tried / answered;
            // A negative change gives room back, but not below zero.
            room.*side = std::max(0.0, m_axisCaptionRoom3D.*side + change);
            moved = moved || std::fabs(room.*side - m_axisCaptionRoom3D.*side) > kRoomSlack;
        }
        if (!moved)
            return;
        lastRoom = m_axisCaptionRoom3D;
        lastOver = over;
        // Stored before the call, because layout3D reads the room from the member and not from an
        // argument.
        m_axisCaptionRoom3D = room;
        layout3D(screen, legends, caption, timeStrip, true, polarActive, false, pie);
        // The axes are laid out again on the new box before the next measurement; otherwise the
        // captions would be measured where the previous step left them.
        clearSystemOverlays();
        m_cartesianSystem->layout();
        if (polarActive)
            m_polarSystem->layout();
        over = axisCaptionsOverreach3D(screen, legends, caption, timeStrip);
    }
}

NGLMargin Grafon::axisCaptionsOverreach3D(const NRect& screen, const NGLMargin& legends, const NGLMargin& caption,
                                          float timeStrip) const
{
    const double w = screen.size.width, h = screen.size.height;
    // Starts far below zero, so any measured corner replaces the values, and a side that none
    // comes near asks for no room.
    NGLMargin over{-w, -w, -h, -h};
    if (!(w > 0) || !(h > 0))
        return NGLMargin{0, 0, 0, 0};
    const auto apart = [](double legend) { return legend > 0 ? legend + GrafonValueAxisLabelGap : 0.0; };
    // The room, in points from the screen's bottom left.
    const double left = apart(legends.left) + caption.left, right = w - apart(legends.right) - caption.right;
    const double bottom = apart(legends.bottom) + caption.bottom + timeStrip;
    const double top = h - apart(legends.top) - caption.top;
    // The view the layout fitted.
    NTransform view;
    // Measures in the fitted view with the initial angles, not in the view on the screen.
    // Otherwise turning or zooming the chart would change the room and with it the size of the
    // box.
    GrafonRotateRenderTree::apply3DTransform(view, m_initialPivot, m_baseZoom, m_initialXAngle, m_initialYAngle,
                                             m_viewport->axesOffsets());
    const NTransform toClip = m_viewport->projection() * view;
    bool any = false;
    for (int kind = 0; kind < 6; ++kind) {
        GrafonValueAxis* axis = m_cartesianSystem->valueAxisForKind(kind);
        if (!axis || !axis->visible() || !axis->displayAllowed() || !axis->captionShown() || !axis->m_captionIn3D)
            continue;
        NWLabel* label = axis->m_caption;
        // A caption that hangs under no parent is not part of the scene and has no place to
        // measure.
        if (!label->parent())
            continue;
        const NRect frame = label->frame();
        const NTransform world = toClip * label->transform();
        for (NVector corner :
             {NVector(float(frame.origin.x), float(frame.origin.y), 0, 1),
              NVector(float(frame.origin.x + frame.size.width), float(frame.origin.y), 0, 1),
              NVector(float(frame.origin.x), float(frame.origin.y + frame.size.height), 0, 1),
              NVector(float(frame.origin.x + frame.size.width), float(frame.origin.y + frame.size.height), 0, 1)}) {
            world.transform(corner);
            // A corner that is not in front of the eye cannot be divided into a point on the
            // screen and is left out.
            if (!(corner.w > 0))
                continue;
            // From clip space to points: with a width of 400, a quotient of 0.5 lies at 300. If
            // the room on the left begins at 60 and a corner lies at 52, the left overreach is 8.
            const double x = (double(corner.x) / corner.w + 1) / 2 * w;
            const double y = (double(corner.y) / corner.w + 1) / 2 * h;
            over.left = std::max(over.left, left - x);
            over.right = std::max(over.right, x - right);
            over.bottom = std::max(over.bottom, bottom - y);
            over.top = std::max(over.top, y - top);
            any = true;
        }
    }
    // The full negative width or height makes the fit give back the room it had made on that side.
    if (!any)
        return NGLMargin{-w, -w, -h, -h};
    // Only a docked legend is kept clear of: elsewhere the captions keep
    // the places the margins give them.
    return NGLMargin{legends.left > 0 ? over.left : -w, legends.right > 0 ? over.right : -w,
                     legends.bottom > 0 ? over.bottom : -h, legends.top > 0 ? over.top : -h};
}

// ---------------------------------------------------------------- widgets

void Grafon::detachLegend(NWScrollLegend* legend)
{
    // Undoes each step of attachLegend; whatever is added to one of the two has to be added to the
    // other.
    m_overlayTree->removeSubObject(legend);
    legend->setChartSettingsDelegate(nullptr);
    legend->dragWillStart.disconnect(this);
    legend->dragDidEnd.disconnect(this);
}

void Grafon::attachLegend(NWScrollLegend* legend)
{
    legend->setChartSettingsDelegate(this);
    m_overlayTree->addSubObject(legend);
    // The drag reports are what suspends the chart's own interactions while a legend is being
    // moved.
    legend->dragWillStart.connect(this, &Grafon::legendDragWillStart);
    legend->dragDidEnd.connect(this, &Grafon::legendDragDidEnd);
}

void Grafon::setLegend(NWScrollLegend* legend)
{
    // Holds the new legend through the change. Setting the legend that is already set detaches it
    // and attaches it again, and null only detaches the old one.
    NSmartPtr<NWScrollLegend> kept(legend);
    if (m_legend)
        detachLegend(m_legend);
    m_legend = kept;
    if (m_legend)
        attachLegend(m_legend);
}

void Grafon::setCaption(NWCaption* caption)
{
    // The same order as in setLegend: hold the new one, release the old one, then hang the new one
    // under the overlay tree.
    NSmartPtr<NWCaption> kept(caption);
    if (m_caption) {
        m_overlayTree->removeSubObject(m_caption);
        m_caption->setChartSettingsDelegate(nullptr);
    }
    m_caption = kept;
    if (m_caption) {
        m_caption->setChartSettingsDelegate(this);
        m_overlayTree->addSubObject(m_caption);
    }
}

void Grafon::setTimeAxis(GrafonTimeAxis* timeAxis)
{
    NSmartPtr<GrafonTimeAxis> kept(timeAxis);
    if (m_timeAxis) {
        m_overlayTree->removeSubObject(m_timeAxis);
        // Both delegates are the chart itself and are taken back together.
        m_timeAxis->setDelegates(nullptr, nullptr);
    }
    m_timeAxis = kept;
    if (m_timeAxis) {
        m_timeAxis->setDelegates(this, this);
        m_overlayTree->addSubObject(m_timeAxis);
    }
}

void Grafon::addScaleLegend(NWScaleLegend* legend)
{
    if (!m_scaleLegends)
        m_scaleLegends = NMutableArray::mutableArray();
    m_scaleLegends->addObject(legend);
    attachLegend(legend);
}

void Grafon::removeScaleLegend(NWScaleLegend* legend)
{
    if (!m_scaleLegends)
        return;
    // Taking the legend out of the array may drop the last reference to it, and detachLegend still
    // needs it.
    NSmartPtr<NWScaleLegend> kept(legend);
    m_scaleLegends->removeObject(legend);
    detachLegend(legend);
}

void Grafon::removeAllScaleLegends()
{
    if (!m_scaleLegends)
        return;
    // Detached while the array still holds them; emptying it first would leave nothing to walk.
    for (NWScaleLegend* legend : NForeach<NWScaleLegend>(m_scaleLegends))
        detachLegend(legend);
    m_scaleLegends->removeAllObjects();
}

void Grafon::legendDragWillStart()
{
    // The cloning trees take input by themselves, so they are switched off along with the
    // viewport, and legendDragDidEnd switches both on again.
    m_viewport->setUserInteractionsEnabled(false);
    for (GrafonCloningRenderTree* tree : NForeach<GrafonCloningRenderTree>(m_cloningTrees))
        tree->setUserInteractionsEnabled(false);
}

void Grafon::legendDragDidEnd()
{
    m_viewport->setUserInteractionsEnabled(true);
    for (GrafonCloningRenderTree* tree : NForeach<GrafonCloningRenderTree>(m_cloningTrees))
        tree->setUserInteractionsEnabled(true);
}

NGLMargin Grafon::layoutLegend(const NRect& rect, NWScrollLegend* legend, bool)
{
    if (!legend || !legend->visible())
        return NGLMargin{0, 0, 0, 0};
    // A legend without entries is hidden and reserves nothing, but its own visible setting stays,
    // so it returns in the next layout after entries are added.
    if (!legend->strings() || legend->strings()->count() == 0) {
        legend->setVisibleInternal(false);
        return NGLMargin{0, 0, 0, 0};
    }
    // Column count and images are settled before the placement, because the placement asks the
    // legend for its content size.
    if (legend->shouldAutodetectColumnCount())
        autodetectLegendColumnCount(legend);
    // The images are drawn for one content scale and are made again when the render manager's
    // scale differs.
    if (legend->imagesContentScale() != m_renderManager->contentScale())
        updateImagesInLegend((unsigned long long)(std::max(0.0f, timeIndex())), legend);
    legend->setVisibleInternal(true);

    GrafonLegendPlacementInput input;
    input.orientation = legend->orientation();
    input.blockAlignment = legend->blockAlignment();
    input.origin = legend->origin();
    input.margin = legend->margin();
    input.clampedMaxSize = [legend](double extent) { return legend->clampedMaxSize(extent); };
    input.contentSize = [legend](const NRect& work) { return legend->contentSizeConstrainedToRect(work); };
    const GrafonLegendPlacement placement = placeLegend(rect, input);
    if (!placement.placed)
        return NGLMargin{0, 0, 0, 0};
    legend->setFrame(placement.frame);
    legend->setNeedsDisplay();
    return placement.reserved;
}

void Grafon::autodetectLegendColumnCount(NWScrollLegend* legend)
{
    NArray* titles = legend->strings();
    NArray* images = legend->images();
    // Titles and images may differ in number; the longer list counts, and an entry that lacks one
    // of them is measured with zero for it.
    const uint64_t n = std::max(titles ? titles->count() : 0, images ? images->count() : 0);
    if (n == 0)
        return;
    const float scale = m_renderManager->contentScale();
    NSmartPtr<NFont> font = legend->scaledFont(scale, m_renderManager->fontScale());
    const double padding = legend->minimalEntriesPadding();
    double widest = 0, highest = 0;
    for (uint64_t i = 0; i < n; ++i) {
        NString* title = titles && i < titles->count() ? NQueryClass<NString>(titles->objectAtIndexNR(i)) : nullptr;
        NBitmap* image = images && i < images->count() ? NQueryClass<NBitmap>(images->objectAtIndexNR(i)) : nullptr;
        const NSize text = title ? m_renderManager->sizeOfString(title, font) : NSize{0, 0};
        const NIntSize pixels = image ? image->size() : NIntSize{0, 0};
        const double iw = double(pixels.width), ih = double(pixels.height);
        // Text, image and font sizes are divided by the content scale to get points. At a scale of
        // 2, a text of 80, an image of 33, a font of 24 and a padding of 4 give 40 + 16 + 8 + 12 =
        // 76, the halved image being cut to a whole number.
        const double width = text.width / scale + std::trunc(iw / scale) + 2 * padding + font->size() / scale;
        const double height = std::max(padding + text.height / scale, std::trunc(ih / scale) + padding);
        widest = std::max(widest, width);
        highest = std::max(highest, height);
    }
    const int32_t alignment = legend->blockAlignment();
    // A legend docked at the top or bottom gets as many columns as legendColumns finds for the
    // widest entry in the chart's full width; any other legend becomes a single column.
    if (alignment == NWLegendBlockAlignmentDockedBottom || alignment == NWLegendBlockAlignmentDockedTop) {
        if (widest > 0)
            legend->setColumnCount(legendColumns(frame().size.width, legend->padding(), widest, n));
    } else if (highest > 0) {
        legend->setColumnCount(1);
    }
}

void Grafon::updateImagesInLegend(unsigned long long timeIndex, NWScrollLegend* legend)
{
    // Noted first, so that layoutLegend does not ask again in every pass when no images come of
    // it.
    legend->setImagesContentScale(m_renderManager->contentScale());
    if (NWScaleLegend* scaleLegend = NQueryClass<NWScaleLegend>(static_cast<NObject*>(legend))) {
        scaleLegend->updateImages();
        return;
    }
    // One image per legend entry, as the data road lists them.
    NSmartPtr<NMutableArray> images = legendImages(timeIndex);
    // With nothing to show the legend keeps the images it has.
    if (images->count() == 0)
        return;
    legend->setImages(images);
    legend->redrawImages();
}

NGLMargin Grafon::layoutCaption(const NRect& rect)
{
    if (!m_caption || !m_caption->visible())
        return NGLMargin{0, 0, 0, 0};
    const NGLMargin margin = m_caption->margin();
    // Set before the content size is read, so that the size answers to the width available here.
    m_caption->setMaxWidth(float(rect.size.width - margin.left - margin.right));
    // A caption takes at most half of the chart's height, so that a long
    // text never covers the plot: its frame bounds what it draws.
    NSize content = m_caption->contentSize();
    // With a height of 200 and margins of 10 above and below, a caption gets at most 90. The inner
    // floor keeps the limit from turning negative when the margins exceed the height.
    content.height = std::min(content.height, std::max(0.0, (rect.size.height - margin.top - margin.bottom) / 2));
    NRect placed;
    NGLMargin reserved;
    if (placeCaption(rect, m_caption->blockAlignment(), margin, content, placed, reserved))
        m_caption->setFrame(placed);
    return reserved;
}

float Grafon::layoutTimeAxis(const NRect& rect)
{
    if (!m_timeAxis || !m_timeAxis->shouldBeDisplayed())
        return 0;
    NRect strip;
    // The height returned here raises the lower edge of the plot in 2D and adds to the bottom
    // margin in 3D; a hidden axis returns 0 and changes neither.
    const float taken = placeTimeAxis(rect, m_timeAxis->height(), m_timeAxis->margin(), strip);
    m_timeAxis->setFrame(strip);
    return taken;
}
