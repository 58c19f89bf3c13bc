// The chart object: the series, the drawers that draw them, the coordinate
// systems and the settings the drawers read. The chart drives its drawers:
// it makes them through its render manager (getDrawerOfType, which a
// series' chooseDrawer calls), updates them (updateData), plays or resets
// their transitions, and merges their content boxes into its own.
//
// When made, the chart puts its shared models (probe cubes, disc, circle
// outline) into its render manager's vertex repository.
//
// Update-side operations (series, updates, transitions) run on the main
// thread.
//
// The chart is the settings delegate of the widgets it owns and the time
// axis' driven delegate. Its own properties (1 time index, 2 timestamp
// count, 3 auto-scroll switch, 4 auto-scroll duration) go through the
// render manager's transactions, so a value posted and not yet committed is
// what every reader sees.
#pragma once

#include <cstdint>
#include <cstring>

#include "GrafonAutoScrollLabel.h"
#include "GrafonCartesianSystem.h"
#include "GrafonContentBox.h"
#include "GrafonDataProcessor.h"
#include "GrafonDrawer.h"
#include "GrafonLayoutManager.h"
#include "GrafonOverlayHost.h"
#include "GrafonPoint.h"
#include "GrafonPolarSystem.h"
#include "GrafonRange.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonSizeAxis.h"
#include "GrafonTimeAxis.h"
#include "GrafonTooltipHolder.h"
#include "GrafonZoomer.h"
#include "MWChartSettingsDelegate.h"
#include "MWTimeAxisDrivenDelegate.h"
#include "NCallback.h"
#include "NGLObject.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NMutableSet.h"
#include "NString.h"
#include "NWCaption.h"
#include "NWScrollLegend.h"

class GrafonAutoZoomSource;
class GrafonPoint;
class GrafonStaticLine;
class GrafonTooltipHolder;
class GrafonZoomer;
class NGLColorPickingCache;
class NGLEvent;
class NSelector;
class NWScaleLegend;

// What an animation that ended was doing (animationEndedCallback).
typedef int32_t GrafonAnimationType;
enum : GrafonAnimationType {
    GrafonAnimationTypeTransition = 0,
    GrafonAnimationTypePointHighlight = 1,
    GrafonAnimationTypeZoom = 2,
    GrafonAnimationTypePan = 3,
    GrafonAnimationTypePolarRotation = 4,
};

enum : int {
    GrafonTimeIndexPropKey = 1,
    GrafonTimestampCountPropKey = 2,
    GrafonShouldAutoScrollPropKey = 3,
    GrafonAutoScrollDurationPropKey = 4,
};

class GrafonTooltipHolder;

N_DECLARE_CLASSNAME(Grafon);

class Grafon : public NInheritsImplements2<Grafon, NGLObject, MWChartSettingsDelegate, MWTimeAxisDrivenDelegate,
                                           Grafon_className>,
               public GrafonOverlayHost {
public:
    static NSmartPtr<Grafon> grafon(NGLRenderManager* renderManager);
    // Out of line, so that classes deriving from the chart need not see the
    // complete types of its members.
    Grafon();
    ~Grafon() override;

    // The build this library reports: "Vistrane v3.3; date of building: "
    // and the build's instant as RFC date text.
    static NSmartPtr<NString> versionInfo();

    GrafonCartesianSystem* cartesianSystem() const { return m_cartesianSystem; }
    GrafonTimeAxis* timeAxis() const { return m_timeAxis; }
    NWScrollLegend* legend() const { return m_legend; }
    NWCaption* caption() const { return m_caption; }
    GrafonTooltipHolder* tooltipHolder() const { return m_tooltipHolder; }
    // The render trees, drawn in this order.
    GrafonRotateRenderTree* viewport() const { return m_viewport; }
    NGLRenderTree* flatTree() const { return m_flatTree; }
    NGLRenderTree* pickingTree() const { return m_pickingTree; }
    NGLRenderTree* overlayTree() const { return m_overlayTree; }
    // The value axes' captions in 2D, under the overlay tree (points over
    // the chart's frame); emptied at each layout.
    NGLSceneObject* axisCaptionLayer() const { return m_axisCaptionLayer; }

    // Shows or hides the viewport and the antialiasing trees (the chart
    // has no flag of its own).
    void setVisible(bool visible);
    // The chart's render state: blending mode 2, faces culled.
    void initGL();
    GrafonSizeAxis* sizeAxis() const { return m_sizeAxis; }

    // ------------------------------------------------ properties
    // Keys 1 to 4 are the chart's; every other key is accepted and ignored.
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;

    // ------------------------------------------------ callbacks
    NCallback<NSmartPtr<GrafonPoint>> pointSelectedCallback;
    NCallback<NSmartPtr<GrafonPoint>, NGLEventPhase> pointHoveredCallback;
    NCallback<double> timeIndexChangedCallback;
    NCallback<NSmartPtr<NObject>, GrafonAnimationType> animationEndedCallback;
    NCallback<NGLEventPhase> zoomPhaseCallback;
    NCallback<> movedCallback;
    NCallback<NSmartPtr<GrafonPoint>> accessibilityAreaBuiltCallback;

    // ------------------------------------------------ chart settings delegate
    NSmartPtr<NGLRenderManager> chartSettingsRenderManager() override;
    NRect chartSettingsFrame() override;
    bool chartSettingsUsingRightToLeft() override;
    NSmartPtr<NString> chartSettingsNoDataText() override;
    NGLMargin chartSettingsMargin() override;
    void chartSettingsSetNeedsLayout() override;

    // ------------------------------------------------ time-axis driven delegate
    void timeAxisDrivenSetIndex(int index, bool byUser) override;
    void timeAxisDrivenSetDoubleIndex(double index, int lastIndex) override;
    // Posts the index; unless a tick jump asked to skip it, switches the
    // series to the two neighbouring whole indices (once per pair) and sets
    // the blend between them on every drawer but the bubble drawers.
    void timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(double index, int lastIndex) override;
    double timeAxisDrivenIndex() override;
    int timeAxisDrivenStartIndex() override;
    void timeAxisDrivenSetStartIndex(int index) override;
    int timeAxisDrivenEndIndex() override;
    void timeAxisDrivenSetEndIndex(int index) override;
    double timeAxisDrivenFraction() override;
    void timeAxisDrivenSetFraction(double fraction) override;
    void timeAxisDrivenPlaybackStarted() override;
    void timeAxisDrivenPlaybackStopped() override;
    NSmartPtr<NArray> timeAxisDrivenTimestampTitles() override;
    void timeAxisDrivenGoToFirstTick() override;
    void timeAxisDrivenGoToLastTick() override;
    void timeAxisDrivenGoToPreviousTick() override;
    void timeAxisDrivenGoToNextTick() override;

    // Moves every series to the state of the whole time index.
    virtual void updateSeriesAccordingToTimeIndex(int64_t index, bool animated);

    // ------------------------------------------------ settings
    bool drawIn3D() const { return m_drawIn3D; }
    void setDrawIn3D(bool drawIn3D);
    bool streamingMode() const { return m_streamingMode; }
    // Turning it on also turns point selection off.
    void setStreamingMode(bool streaming);
    bool pointSelectionEnabled() const { return m_pointSelectionEnabled; }
    void setPointSelectionEnabled(bool enabled) { m_pointSelectionEnabled = enabled; }
    // 0 selects the unlit effects.
    int32_t shadingModel() const { return m_shadingModel; }
    void setShadingModel(int32_t model) { m_shadingModel = model; }
    // Tests put their own holder in place of the chart's.
    void setTooltipHolder(GrafonTooltipHolder* holder);
    // Property 1, through pending transactions.
    float timeIndex() const;
    void setTimeIndex(float index);
    // The index the render side applied last (property 1).
    float timeIndexNonatomic() const { return m_timeIndex; }
    int64_t timestampCount() const;
    void setTimestampCount(int64_t count);
    bool shouldAutoScroll() const;
    void setShouldAutoScroll(bool autoScroll);
    float autoScrollDuration() const;
    void setAutoScrollDuration(float duration);

    bool useParallelProjection() const { return m_useParallelProjection; }
    bool shouldAntialias() const { return m_shouldAntialias; }
    bool hoverEnabled() const { return m_hoverEnabled; }
    // Points a series keeps when extended (times its smoother's multiplier).
    int64_t pointsHistoryLength() const { return m_pointsHistoryLength; }
    void setPointsHistoryLength(int64_t length) { m_pointsHistoryLength = length; }
    // Set by a series whose extension dropped its oldest points.
    bool pointsDropped() const { return m_pointsDropped; }
    void setPointsDropped(bool dropped) { m_pointsDropped = dropped; }
    int32_t colorTheme() const { return m_colorTheme; }
    float initialXAngle() const { return m_initialXAngle; }
    float initialYAngle() const { return m_initialYAngle; }
    float initialPolarAngle() const { return m_initialPolarAngle; }

    // ------------------------------------------------ the polar system
    // Made in init right after the cartesian system and attached to the
    // chart like it; it lives as long as the chart.
    GrafonPolarSystem* polarSystem() const { return m_polarSystem; }

    // ------------------------------------------------ the data road
    // (GrafonDataRoad.cpp)
    //
    // Series, their per-class settings and counters, the drawers the
    // series choose and the zoomers those hang under, and the roads that
    // turn the series' data sources into statistics, axes, drawer geometry
    // and a layout.
    //
    // Threads: the roads run on the main thread only; every build checks
    // it (one comparison of thread ids) and aborts with a message. Data
    // computed elsewhere is handed to the main thread (its queue) and
    // applied there, inside a transaction when it comes in batches.
    // Inside a transaction no road lays out at once: each asks for one
    // layout, which runs on the next main-thread tick, once for the batch.

    // The chart's one settings object of the class, made with the class's
    // defaults when absent.
    template <class T> NSmartPtr<T> seriesSettings();
    // Registers the object under its class name, replacing an earlier one
    // of the class; null is ignored.
    void addSeriesSettings(GrafonSeriesSettings* settings);
    // The counter of the series class, made when absent.
    template <class T> NSmartPtr<GrafonSeriesCounter> seriesCounterOfType();
    // Whether the last updateData counted a visible series of class T
    // (exactly; derived classes have their own counters).
    template <class T> bool hasSeriesOfType() const;
    // Series class name -> GrafonSeriesCounter.
    NMutableDictionary* seriesCounters() const { return m_counters; }

    NMutableArray* series() const { return m_series; }
    // Attaches the series to the chart and appends it; the next updateData
    // loads it and lets it choose a drawer.
    void addSeries(GrafonSeries* series);
    // Takes the series out of its drawer and the chart (null: nothing). Its
    // chart link stays. The drawer, when left empty, goes at the next
    // updateData.
    void removeSeries(GrafonSeries* series);
    void removeAllSeries();

    NMutableArray* drawers() const { return m_drawers; }
    // The drawer a series takes: with `lastOnly` the drawer added last when
    // it is a T or derives from one (a derived one only while it holds
    // series), else the first drawer of exactly class T. It is reused in 2D, and in 3D when its translucency is the one
    // asked for; a reused drawer without parent goes under the zoomer of
    // (antialiased, radial). Otherwise a new T, made through the render
    // manager, with the chart link and the translucency, goes under that
    // zoomer and is appended to the drawers. The zoomer is fetched first
    // in every case.
    template <class T> NSmartPtr<T> getDrawerOfType(bool antialiased, bool radial, bool lastOnly, bool translucent);

    // The full road: counts the visible series per class, lets each choose
    // a drawer and reload its data, drops drawers without series and empty
    // zoomers (and cloning trees left empty), reloads the time axis,
    // prepares the statistics, updates the systems and the size axis, then
    // updateSeries, posts the time stamp count and lays out (or asks for a
    // layout inside a transaction).
    void updateData();
    // Forgets the hovered point (the next hover begins anew), rebuilds
    // every drawer from the loaded data, the content box and the legend
    // (one entry per named series, its image at the shown time index).
    // Entry texts other than the legend showed (a series renamed by its
    // data source) are laid out and drawn: outside the full road, which
    // lays out anyway, the chart lays out (or asks for a layout inside a
    // transaction).
    void updateSeries();
    // Reloads every visible series, then updateSeries.
    void rebuildSeries();
    // Values changed in place: new extremes update the systems; every
    // series and drawer rebuilds; a changed system asks for a layout,
    // otherwise the crosshairs (which follow the values) and the planes
    // are laid out again.
    void streamData();
    // Points appended: the visible series take them, then as streamData
    // with the systems extended (2D) or updated (3D). Grown axes keep the
    // user's view: in 3D the layout keeps rotation, zoom and pan; in 2D
    // only the systems and the viewport's content are laid out again (the
    // pivot stays, and the minimal directional zoom becomes 1 / the
    // content's width and height, so the whole content can be shown).
    // Before the first layout the road lays out in full.
    void extendData();

    void playTransition(float duration, bool reverse);
    void resetTransition();
    void stopTransition();

    const GrafonContentBox& contentBox() const { return m_contentBox; }

    // ------------------------------------------------ layout and projection
    // (GrafonLayout.cpp) The layout pass turns the frame, the margins, the
    // widgets, the coordinate systems and the drawers into the geometry of
    // the render trees: the plot rectangle, the projections, the
    // antialiasing modes, the 3D fit and where the zoomers hang. It runs on
    // the main thread, directly or from the layout manager's tick.
    virtual void layout();
    // The notifier renderer's device screen rect, and the same inset by
    // the chart's margin.
    NRect frame() const;
    NRect boundsWithMargin() const;
    // Sets the device screen rect and the frames of the picking and
    // overlay trees, and requests a layout.
    void setFrame(const NRect& frame);
    // Both sides of the device screen rect, truncated, above 0.
    bool isFrameValid() const;
    // The call runs once, at the end of the next complete layout.
    void queueCallRequiringValidFrame(NSelector* call);
    // Shows or hides the flat, picking and overlay trees and the tooltip
    // holder; hiding also hides the legends until their next placement.
    void setChartVisibility(bool visible);
    // Restarts adaptive antialiasing on the viewport and the cloning trees.
    void switchAntialiasing();
    // The next layout rebuilds where the zoomers hang.
    void setShouldAntialias(bool antialias);
    void setUseParallelProjection(bool parallel) { m_useParallelProjection = parallel; }
    bool alwaysPreserveZoomAndPosition() const { return m_alwaysPreserveZoomAndPosition; }
    void setAlwaysPreserveZoomAndPosition(bool preserve) { m_alwaysPreserveZoomAndPosition = preserve; }
    bool shouldCalculate2DZoomBoundsAutomatically() const { return m_shouldCalculate2DZoomBoundsAutomatically; }
    void setShouldCalculate2DZoomBoundsAutomatically(bool calculate)
    {
        m_shouldCalculate2DZoomBoundsAutomatically = calculate;
    }
    void setMargin(const NGLMargin& margin) { m_margin = margin; }
    GrafonLayoutManager* layoutManager() const { return m_layoutManager; }
    // The drawer holders in drawing order, and the antialiasing trees the
    // 2D layout made for them.
    NMutableArray* zoomers() const { return m_zoomers; }
    NMutableArray* cloningTrees() const { return m_cloningTrees; }
    // What the last layout that reached its end chose.
    NRect plotRect() const { return m_plotRect; }
    NPoint initialPivot() const { return m_initialPivot; }
    float baseZoom() const { return m_baseZoom; }
    // Scene units per screen point in 3D at the content's centre as the
    // last 3D layout fitted the view (0 before one): what the axes' labels,
    // ticks, marks and captions in the 3D scene take a point as, so that
    // they show at their point sizes until the view is zoomed.
    float pixelScaleIn3D() const { return m_pixelScale3D; }
    bool hasInitialView() const { return m_hasInitialView; }
    bool lastLayoutHadPie() const { return m_lastLayoutHadPie; }

    // What a pie or radar drawer shows: its ring count (a radar: the radius
    // axis' tick count), its highest 3D sector and whether it is a radar.
    struct PolarContent {
        int64_t count = 0;
        float height = 0;
        bool radar = false;
    };
    // False for a drawer that is neither.
    virtual bool polarContentOfDrawer(GrafonDrawer* drawer, PolarContent& content);

    // ------------------------------------------------ widgets in layout
    // Each setter detaches the widget it replaces (off the overlay tree, no
    // delegate, no drag handlers) and attaches the new one.
    void setLegend(NWScrollLegend* legend);
    void setCaption(NWCaption* caption);
    void setTimeAxis(GrafonTimeAxis* timeAxis);
    void addScaleLegend(NWScaleLegend* legend);
    void removeScaleLegend(NWScaleLegend* legend);
    void removeAllScaleLegends();
    NMutableArray* scaleLegends() const { return m_scaleLegends; }
    // Dragging a legend does not pan or rotate the chart.
    void legendDragWillStart();
    void legendDragDidEnd();
    // Places the legend in the rectangle; answers the margin it takes.
    NGLMargin layoutLegend(const NRect& rect, NWScrollLegend* legend, bool hasPie);
    void autodetectLegendColumnCount(NWScrollLegend* legend);
    void updateImagesInLegend(unsigned long long timeIndex, NWScrollLegend* legend);
    NGLMargin layoutCaption(const NRect& rect);
    float layoutTimeAxis(const NRect& rect);

    // ================================================ events, viewport and holders
    // GrafonEvents.cpp: what the chart adds on the way of input from the
    // views to the render manager, and the viewport's notifications.
    // GrafonViewport.cpp: the view operations over the viewport tree, the
    // platform gestures, the zoomers drawers and crosshairs hang under, the
    // static lines and the range. Main thread.

    // Every engine event from the views. While adaptive antialiasing is on,
    // the first interaction that begins switches the viewport and cloning
    // trees to their interacting state and the last one that ends switches
    // them back. An interaction is keyed by the event's class name, with
    // "_left", "_middle" or "_right" for mouse buttons 1 to 3: a
    // multi-touch event ends when every touch has ended, else takes its
    // first touch's phase; a mouse button event begins when pressed and
    // ends when released; other mouse events are movement; high-level
    // events carry their phase; other events keep no record. The event
    // then goes to the render manager and to reportEvent. The view's own
    // leave event (NGLMouseOverWindowEvent, ended) ends the hover as a
    // mouse-over of empty chart space does (while hover is on): the
    // pointer is over no point of the chart any more.
    void dispatchEvent(NGLEvent* event);
    // A zoom event (directional ones too) reports its phase through
    // zoomPhaseCallback.
    void reportEvent(NGLEvent* event);
    // The render manager's picking events that no object took: a tap that
    // hits the viewport reports a null selected point; a mouse-over ends
    // the hover when hover is on.
    void noPointSelected(NSmartPtr<NGLHiLevelEvent> event);
    // Reports through pointHoveredCallback: the same point again (p, 1);
    // another point (previous or null, 2) then (p, 0); null after a point
    // (previous, 2); null after none nothing. Between the view's leave
    // event and the next enter or mouse-over no point becomes hovered: a
    // mouse-over picked before the pointer left, and resolved by the
    // picking pass after it, counts as one over no point.
    void setHoveredPoint(GrafonPoint* point);
    GrafonPoint* hoveredPoint() const { return m_hoveredPoint; }
    void setHoverEnabled(bool enabled) { m_hoverEnabled = enabled; }
    // The viewport's animation of zoom (35) reports type 2, of the pivot
    // (50, 51) type 3, of the wheel angle (53) type 4, of the transition
    // (62) type 0; other keys report nothing.
    void animationEnded(NSmartPtr<NGLObject> object, int key);
    void zoomChanged();
    void zoomBouncing();
    void zoomSet();
    // In 2D with toggling by pan: a pivot moved back from the newest data
    // switches auto-scroll off (label, property 3, pivot animation
    // stopped); the end of a pan at the newest data switches it on.
    void panChanged();
    void panEnded();
    void panBouncing();
    void panBouncingEnded();
    // Drawers found under the tree build their accessibility areas from
    // the cache; other objects are descended.
    void colorPickingCached(NSmartPtr<NGLRenderTree> tree, NSmartPtr<NGLColorPickingCache> cache);
    void tryBuildingAccessibilityArea(NGLSceneObject* object, NGLColorPickingCache* cache);
    // Whether the viewport animates its transition (property 62).
    bool isTransitionPlaying() const;
    // The interactions running, by key (see dispatchEvent).
    uint64_t activeInteractionCount();

    // ------------------------------------------------ viewport
    // Zoom values are relative to the fitted 3D zoom (baseZoom); in 2D
    // zoom() is the larger directional factor, minZoom() the larger
    // minimal one and maxZoom() the smaller maximal one.
    float zoom() const;
    void setZoom(float zoom);
    void setZoomAnimated(float zoom, float duration, float delay);
    float minZoom() const;
    float maxZoom() const;
    void setMinZoom(float zoom);
    void setMaxZoom(float zoom);
    void setXAngleAnimated(float angle, float duration, float delay);
    void setYAngleAnimated(float angle, float duration, float delay);
    void setPolarAngleAnimated(float angle, float duration, float delay);
    void setXAngleAnimatedWithInterpolator(float angle, float duration, float delay, const NInterpolator& interpolator);
    void setYAngleAnimatedWithInterpolator(float angle, float duration, float delay, const NInterpolator& interpolator);
    void setPolarAngleAnimatedWithInterpolator(float angle, float duration, float delay,
                                               const NInterpolator& interpolator);
    // Animated over `duration` seconds when above 0, else at once.
    void fitToScreen(float duration);
    void alignCenter(float duration);
    // Back to the view of the last layout; nothing before the first
    // layout, nor (animated) while the zoom animates.
    void resetTransformations(float duration);
    bool shouldStopAtCenter() const;
    void setShouldStopAtCenter(bool stop);
    GrafonAutoScrollLabel* autoScrollLabel() const { return m_autoScrollLabel; }
    // Moves the label (null allowed) under the overlay tree, the chart its
    // settings delegate; the previous one leaves.
    void setAutoScrollLabel(GrafonAutoScrollLabel* label);
    bool shouldToggleAutoScrollByPan() const { return m_shouldToggleAutoScrollByPan; }
    void setShouldToggleAutoScrollByPan(bool toggle) { m_shouldToggleAutoScrollByPan = toggle; }
    bool shouldConvertZoomToAllowed() const { return m_shouldConvertZoomToAllowed; }
    void setShouldConvertZoomToAllowed(bool convert) { m_shouldConvertZoomToAllowed = convert; }
    // 2D with auto-scroll on: the pivot glides so that the newest data
    // ends the visible window, then the value axis follows.
    virtual void autoScrollAxes();
    // 2D: the value axis zooms to the data inside the visible window;
    // a window without values leaves the axis as it is.
    void autoZoomAxes(float duration);
    // What the automatic zoom reads and drives (not owned; null: the
    // chart's own system, data processor and value axes).
    void setAutoZoomSource(GrafonAutoZoomSource* source) { m_autoZoomSource = source; }
    // Trackpad scrolls, magnifications and the wheel, in view points with
    // y downward, made into engine events for dispatchEvent. A scroll
    // pans in 2D or with two touches, else rotates, along the axes the
    // interaction mask allows. A pinch becomes a directional zoom of a kind
    // the mask allows (its angle adapted first unless conversion is off);
    // others, and pinches without a direction, are dropped.
    void performScroll(const NPoint& location, const NPoint& translation, const NPoint& velocity, int touchesCount,
                       NGLEventPhase phase);
    void performScale(const NPoint& location, const NPoint& direction, float scale, float velocity,
                      NGLEventPhase phase);

    // The zoomer a drawer hangs under: the last one (crosshair zoomers
    // skipped) when its flags match, else a new one, kept before a front
    // crosshair zoomer. The next layout attaches new holders.
    NSmartPtr<GrafonZoomer> getZoomer(bool antialiased, bool radial);
    // Null without drawers; the viewport in 3D; else the front (last) or
    // back (first) crosshair zoomer, made when absent.
    NSmartPtr<NGLSceneObject> crosshairHolder(bool front);
    // Null without drawers and in 2D; else as crosshairHolder with a
    // planes zoomer.
    NSmartPtr<NGLSceneObject> planesHolder(bool front);
    void addStaticLine(GrafonStaticLine* line);
    void removeAllStaticLines();
    NMutableArray* staticLines() const { return m_staticLines; }
    GrafonRange* range();
    // The end of every layout: each static line in list order, then the
    // range when it has been made.
    void layoutStaticLines();
    void layoutRange();

    // What the layout leaves for the view operations, set by hand where
    // no layout runs: the fitted 3D zoom, the view to reset to, whether a
    // pie was laid out; and whether the category axis is vertical.
    void setBaseZoom(float zoom) { m_baseZoom = zoom; }
    void setInitialView(float xAngle, float yAngle, const NPoint& pivot);
    void setLastLayoutHadPie(bool pie) { m_lastLayoutHadPie = pie; }
    bool swapAxes() const { return m_swapAxes; }
    // Sets the answer needsSwapAxes keeps until the next update.
    void setSwapAxes(bool swap)
    {
        m_swapAxes = swap;
        m_swapAxesKnown = true;
    }

    // ------------------------------------------------ overlay host
    GrafonValueAxis* overlayXAxis(bool secondary) override;
    double mainTreePivotX() override;
    float overlayTimeIndex() override;
    NGLRenderTree* overlayRenderTree() override;
    NRect overlayTreeFrame() override;
    NRect overlayPlotRect() override;
    void setMainTreeUserInteractionsEnabled(bool enabled) override;

    // ------------------------------------------------ the chart view
    // The views keep the theme in step with the desktop's appearance (0
    // dark, 1 light); nothing is redrawn here, the application re-colours
    // the chart.
    void setColorTheme(int32_t theme) { m_colorTheme = theme; }

private:
    // Connects the viewport's and render manager's notifications to the
    // handlers above; disconnect undoes it.
    void connectViewportNotifications();
    void disconnectViewportNotifications();
    void interactionBegan(NString* key);
    void interactionEnded(NString* key);
    // Follows the pointer in and out of the view (see dispatchEvent).
    void followPointer(NGLEvent* event);
    // The category coordinate of the pivot, and the pivot that shows the
    // newest data at the end of the visible window.
    double categoryPivot() const;
    NPoint autoScrollTarget() const;

    NSmartPtr<NMutableSet> m_activeInteractions;
    NSmartPtr<GrafonPoint> m_hoveredPoint;
    NSmartPtr<NMutableArray> m_staticLines;
    NSmartPtr<GrafonRange> m_range;
    NSmartPtr<GrafonAutoScrollLabel> m_autoScrollLabel;
    GrafonAutoZoomSource* m_autoZoomSource = nullptr; // not owned
    bool m_shouldToggleAutoScrollByPan = false;
    bool m_shouldConvertZoomToAllowed = true;
    bool m_scrollPans = false;

protected:
    // Construction on the render manager; grafon() calls it on a new chart.
    void init(NGLRenderManager* renderManager);

private:
    void addDrawer(GrafonDrawer* drawer);
    // The data road's helpers (GrafonDataRoad.cpp).
    void assertOnMainThread(const char* road) const;
    void countSeries(GrafonSeries* series);
    void dropEmptyDrawersAndZoomers();
    // Answers whether the entry texts differ from the ones the legend had.
    bool rebuildLegend();
    // One image per legend entry (the named series, in order; a hidden
    // one's disabled image), null entries for series without an image.
    NSmartPtr<NMutableArray> legendImages(uint64_t timeIndex) const;
    // The whole time index the legend shows: the chart's index truncated,
    // 0 below 0, the last stamp past the end.
    uint64_t legendTimeIndex() const;
    void requestLayout(bool autoScroll);
    NSmartPtr<NNumber> prop(int key) const;

    // Layout and projection (GrafonLayout.cpp).
    void layout2D(const NRect& screen, const NRect& bounds, const NGLMargin& legends, const NGLMargin& caption,
                  float timeStrip, bool cartActive, bool polarActive, bool usesCartesian, bool hasPie,
                  const PolarContent& pie, int32_t scanMode);
    void layout3D(const NRect& screen, const NGLMargin& legends, const NGLMargin& caption, float timeStrip,
                  bool cartActive, bool polarActive, bool hasPie, const PolarContent& pie);
    // 3D: how far (points) the axis captions, as the fitted view shows
    // them, reach past the room left them on each side that a legend is
    // docked to: the screen less the docked legends (and the labels' gap
    // before them), the chart's caption and the time strip. Negative where
    // they keep clear by that much, and on the sides without a legend.
    NGLMargin axisCaptionsOverreach3D(const NRect& screen, const NGLMargin& legends, const NGLMargin& caption,
                                      float timeStrip) const;
    // 3D: lays the box out again, a few times at most, until the room kept
    // for the axis captions beside it is what they need
    // (m_axisCaptionRoom3D).
    void fitAxisCaptionRoom3D(const NRect& screen, const NGLMargin& legends, const NGLMargin& caption, float timeStrip,
                              bool polarActive, const PolarContent& pie);
    void detachLegend(NWScrollLegend* legend);
    void attachLegend(NWScrollLegend* legend);
    // Empties the picking tree, the viewport's unclipped layer, the flat
    // tree and the axis caption layer (the systems fill them again).
    void clearSystemOverlays();
    // 2D, after the axes grew: the systems, the viewport's content and
    // minimal directional zoom, crosshairs, planes, static lines and range
    // are laid out again; the pivot, zoom and the rest stay.
    void layoutGrownContent();
    NSmartPtr<GrafonLayoutManager> m_layoutManager;
    NSmartPtr<NMutableArray> m_zoomers;
    NSmartPtr<NMutableArray> m_cloningTrees;
    NSmartPtr<NMutableArray> m_queuedCalls;
    NSmartPtr<NMutableArray> m_scaleLegends;
    NRect m_plotRect{{0, 0}, {0, 0}};
    NPoint m_initialPivot{0, 0};
    float m_baseZoom = 1.0f;
    float m_pixelScale3D = 0;
    // Room the 3D layout keeps beside the box, on each side, for the axis
    // captions that the fitted view turns past the margins.
    NGLMargin m_axisCaptionRoom3D{0, 0, 0, 0};
    bool m_needsModeRelayout = false;
    bool m_lastLayoutHadPie = false;
    bool m_hasInitialView = false;
    bool m_alwaysPreserveZoomAndPosition = false;
    // The next complete layout keeps the 3D view, as for
    // m_alwaysPreserveZoomAndPosition (set by extendData).
    bool m_preserveViewOnce = false;
    // Set while the full road runs (it lays out at its end).
    bool m_inFullRoad = false;
    bool m_shouldCalculate2DZoomBoundsAutomatically = false;

    NSmartPtr<GrafonRotateRenderTree> m_viewport;
    NSmartPtr<NGLRenderTree> m_flatTree;
    NSmartPtr<NGLRenderTree> m_pickingTree;
    NSmartPtr<NGLRenderTree> m_overlayTree;
    NSmartPtr<NGLSceneObject> m_axisCaptionLayer;
    NSmartPtr<GrafonTooltipHolder> m_tooltipHolder;
    NSmartPtr<GrafonCartesianSystem> m_cartesianSystem;
    NSmartPtr<GrafonPolarSystem> m_polarSystem;
    NSmartPtr<GrafonSizeAxis> m_sizeAxis;
    NSmartPtr<GrafonTimeAxis> m_timeAxis;
    NSmartPtr<NWScrollLegend> m_legend;
    NSmartPtr<NWCaption> m_caption;
    NSmartPtr<NMutableDictionary> m_settings;
    NSmartPtr<NMutableDictionary> m_counters;
    NSmartPtr<NMutableArray> m_series;
    NSmartPtr<NMutableArray> m_drawers;
    GrafonContentBox m_contentBox;
    NGLMargin m_margin = {0, 0, 0, 0};
    bool m_drawIn3D = false;
    bool m_useParallelProjection = false;
    bool m_shouldAntialias = false;
    bool m_hoverEnabled = false;
    // The view's leave event came, and no enter or mouse-over since.
    bool m_pointerLeftView = false;
    bool m_streamingMode = false;
    bool m_pointSelectionEnabled = true;
    int32_t m_shadingModel = 1;
    int32_t m_colorTheme = 1;
    int64_t m_pointsHistoryLength = 1000;
    float m_initialXAngle = -0.87265f;
    float m_initialYAngle = 3.92692f;
    float m_initialPolarAngle = 0;
    // Properties 1 to 4 as applied.
    float m_timeIndex = 0;
    int64_t m_timestampCount = 0;
    bool m_shouldAutoScroll = false;
    float m_autoScrollDuration = 0.25f;
    // Moving to a fractional time index.
    int m_timeAxisSkipCount = 0;
    float m_buildingTimeIndex = 0;
    bool m_buildingFromIndex = false;
    bool m_onWholeIndex = false;
    bool m_pointsDropped = false;

    // ------------------------------------------------ data statistics, stacking caches and time index
    // (GrafonValueCache.cpp)
    //
    // Stacked series draw each value of a cell from where the previous
    // value of the same cell ended. The running sums live per hosting
    // combination c = 4 x (on SX) + 2 x (on SY) + (on SZ): the sums of the
    // values 0 or above, of the negative values, and of the absolute
    // values that percent stacking divides by, each keyed by hashCoord of
    // the cell; the baseline of a combination is where its stacks start.
    // The cartesian system's axes type chooses the stacking: 1 additive,
    // 2 percent; 0 and any unknown type place every value on its own.
public:
    // The chart's statistics of its data.
    GrafonDataProcessor* dataProcessor() const { return m_dataProcessor; }
    // Streaming keeps the extremes collected so far, so that they only grow.
    bool incrementalMinMaxMode() const { return m_incrementalMinMaxMode; }
    void setIncrementalMinMaxMode(bool incremental) { m_incrementalMinMaxMode = incremental; }

    static int hostingCombination(bool sx, bool sy, bool sz) { return (sx ? 4 : 0) + (sy ? 2 : 0) + (sz ? 1 : 0); }
    // The key of the cell (x, z): an unsigned 64-bit number whose high 32
    // bits are the low 32 bits of x and whose low 32 bits those of z.
    static NSmartPtr<NNumber> hashCoord(int64_t x, int64_t z);
    // The dictionary's number for the key as a float, else the fallback.
    static float valueFromDict(NDictionary* dict, NObject* key, float fallback);
    // Whether bar series (values along X) were counted by the last update;
    // the answer is kept until the next update clears m_swapAxesKnown.
    bool needsSwapAxes();
    // Takes the baselines from the value axes, empties every sum and, for
    // percent stacking, fills the absolute sums at the current time index.
    void resetValueCache();
    // Places one value of the cell on its stack and answers the body's
    // bottom and top. With `absolute`, or without stacking, the body stands
    // on the baseline. Additive stacking keeps running sums of the values
    // themselves, so a stack reaches its total even when the axis starts
    // above 0 (bodies below the baseline start at the baseline); percent
    // stacking places v / (the cell's absolute sum) x 100 from the
    // baseline. `separated` stacks negative values down from 0, apart from
    // the positive ones.
    void addValueToCache(float value, int64_t x, int64_t z, bool sx, bool sy, bool sz, bool absolute, bool separated,
                         float& bottom, float& top);
    // Adds |value| to the cell's absolute sum.
    void addValueToSum(float value, int64_t x, int64_t z, bool sx, bool sy, bool sz);
    // The data processor's stacked total of the point's cell.
    double localMaxForPoint(uint64_t pointIndex, uint64_t timeIndex, GrafonValueAxisKind kind, bool negative,
                            bool absolute, bool separated) const;
    float stackBase(int combination) const { return m_stackBases[combination]; }
    NMutableDictionary* positiveSums(int combination) const { return m_positiveSums[combination]; }
    NMutableDictionary* negativeSums(int combination) const { return m_negativeSums[combination]; }
    NMutableDictionary* absoluteSums(int combination) const { return m_absoluteSums[combination]; }

    // ------------------------------------------------ for the public chart
    // (GrafonPublicSupport.cpp) The settings and initial angles that
    // the public chart writes beside the operations above.
public:
    // Empties the series-settings dictionary (the public chart copies its
    // settings in again before each refresh).
    void removeAllSeriesSettings();
    void setInitialXAngle(float angle) { m_initialXAngle = angle; }
    void setInitialYAngle(float angle) { m_initialYAngle = angle; }
    void setInitialPolarAngle(float angle) { m_initialPolarAngle = angle; }

private:
    // Where a stack on the axis starts: its minimum when above 0; with the
    // axis' baseline in zero, 0 (or the maximum when that is not above 0);
    // otherwise the minimum.
    static float stackBaseOfAxis(const GrafonValueAxis* axis);

    NSmartPtr<GrafonDataProcessor> m_dataProcessor;
    NSmartPtr<NMutableDictionary> m_positiveSums[8];
    NSmartPtr<NMutableDictionary> m_negativeSums[8];
    NSmartPtr<NMutableDictionary> m_absoluteSums[8];
    float m_stackBases[8] = {};
    bool m_swapAxes = false;
    bool m_swapAxesKnown = false;
    bool m_incrementalMinMaxMode = false;
};

template <class T> NSmartPtr<T> Grafon::seriesSettings()
{
    NSmartPtr<T> settings = m_settings->objectForKey<T>(NString::stringWithUTF8String(T::kClassName));
    if (!settings) {
        settings = NNew<T>();
        addSeriesSettings(settings);
    }
    return settings;
}

template <class T> NSmartPtr<GrafonSeriesCounter> Grafon::seriesCounterOfType()
{
    NSmartPtr<NString> key = NString::stringWithUTF8String(T::kClassName);
    NSmartPtr<GrafonSeriesCounter> counter = m_counters->objectForKey<GrafonSeriesCounter>(key);
    if (!counter) {
        counter = GrafonSeriesCounter::seriesCounter();
        m_counters->setObjectForKey(counter, key);
    }
    return counter;
}

template <class T> bool Grafon::hasSeriesOfType() const
{
    NSmartPtr<GrafonSeriesCounter> counter =
        m_counters->objectForKey<GrafonSeriesCounter>(NString::stringWithUTF8String(T::kClassName));
    return counter && counter->count != 0;
}

template <class T> NSmartPtr<T> Grafon::getDrawerOfType(bool antialiased, bool radial, bool lastOnly, bool translucent)
{
    NSmartPtr<GrafonZoomer> zoomer = getZoomer(antialiased, radial);
    NSmartPtr<T> candidate;
    if (lastOnly) {
        if (m_drawers->count() > 0)
            candidate = NQueryClass<T>(m_drawers->objectAtIndexNR(m_drawers->count() - 1));
        // A drawer of a derived class draws this series its own way (a step
        // drawer takes a line series): it is joined only while it still
        // holds series, not when all its series were taken away before this
        // update, which then drops it.
        if (candidate && std::strcmp(candidate->className(), T::kClassName) != 0 && candidate->series()->count() == 0)
            candidate = nullptr;
    } else {
        for (uint64_t i = 0; i < m_drawers->count() && !candidate; ++i) {
            NObject* drawer = m_drawers->objectAtIndexNR(i);
            if (std::strcmp(drawer->className(), T::kClassName) == 0)
                candidate = NQueryClass<T>(drawer);
        }
    }
    if (candidate && (!m_drawIn3D || (candidate->groupFlag() != 0) == translucent)) {
        if (!candidate->parent())
            zoomer->addSubObject(candidate);
        return candidate;
    }
    NSmartPtr<T> drawer = m_renderManager->createDefaultGLObject<T>();
    drawer->setChart(this);
    drawer->setGroupFlag(translucent ? 1 : 0);
    zoomer->addSubObject(drawer);
    addDrawer(drawer);
    return drawer;
}
