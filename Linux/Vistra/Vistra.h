// The public chart: the object through which an application builds, feeds
// and observes one chart.
//
// It wraps one core chart and keeps beside it the application-facing
// objects: the series in the order they were added, one series-settings
// object per settings class, the wrappers of the chart's coordinate
// systems, axes, legend and caption (made once, at creation), the scale
// legends, the static lines, the background brush and the auto-scroll
// label. It owns the data-source bridge through which the core reads the
// application's answers, and it relays the core chart's events to its
// delegate.
//
// Data reach the core only through the refresh calls: each first copies the
// series settings into the core, then asks the application's data sources
// (through the series and axes) and caches their answers, then runs the
// core's road:
//   updateData     settings, values, extremums, core updateData
//   extendData     settings, extra values, extra extremums, core extendData
//   streamData     settings, extremums, core streamData
//   rebuildSeries  settings, values, core rebuildSeries
//   updateSeries   settings, core updateSeries (no data source is asked)
//
// Threads: public objects are used on the main thread only. The exception
// is a batch of point-state changes and the streamData that follows, made
// from another thread inside a transaction (see transaction()): such a
// streamData is handed to the main thread's queue, where it runs inside a
// transaction of its own, so it never meets another thread's batch.
//
// Lifetime: made by create() (or by the chart view) and held by
// std::shared_ptr. Destroying the chart releases its core chart; the
// wrappers it made keep only a weak reference to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "VistraCoreRef.h"
#include "VistraExport.h"
#include "VistraTypes.h"

class Grafon;
class GrafonPoint;
class NGLRenderManager;
class VistraDataSourcePrivate;

namespace vistra {

namespace internal {
class CallScope;
}
class VistraAutoScrollLabel;
class VistraBrush;
class VistraCaption;
class VistraCartesianSystem;
class VistraDelegate;
class VistraInterpolator;
class VistraLegend;
class VistraPoint;
class VistraPolarSystem;
class VistraScaleLegend;
class VistraSeries;
class VistraSeriesSettings;
class VistraSizeAxis;
class VistraStaticLine;
class VistraTimeAxis;
class VistraTransactionGate;
struct ChartAccess;

class VISTRA_EXPORT Vistra : public std::enable_shared_from_this<Vistra> {
public:
    // A chart on a render manager of its own without a drawing context: it
    // takes and processes data, but has no screen, so it neither lays out
    // nor draws (the chart view makes charts that do).
    static std::shared_ptr<Vistra> create();
    ~Vistra();
    Vistra(const Vistra&) = delete;
    // Runs what waits for the main thread: the engine's ticks and the
    // delegate events posted there. An event loop does this for the chart
    // view; a program without one (charts made by create()) calls it on
    // the main thread, where alone it may run. Runs what is due when it
    // starts (work posted meanwhile waits for the next call) and gives the
    // number of items run.
    static int runPendingEvents();
    Vistra& operator=(const Vistra&) = delete;

    // ------------------------------------------------ series and settings
    // A null series does nothing. A series belongs to one chart and is
    // listed once: one added again stays where it is, and one of another
    // chart leaves that chart (as by its removeSeries) and joins this one.
    void addSeries(const std::shared_ptr<VistraSeries>& series);
    // Also clears the chart of a series that was never added.
    void removeSeries(const std::shared_ptr<VistraSeries>& series);
    void removeAllSeries();
    const std::vector<std::shared_ptr<VistraSeries>>& series() const { return m_series; }

    // One settings object per settings class, replacing the one stored for
    // the class. Settings reach the core only at the next refresh call.
    void addSeriesSettings(const std::shared_ptr<VistraSeriesSettings>& settings);
    // The settings stored for the class, made with T::create() and stored
    // when there is none.
    template <class T> std::shared_ptr<T> seriesSettings();
    template <class T> void removeSeriesSettings() { m_seriesSettings.erase(typeid(T).name()); }
    void removeAllSeriesSettings() { m_seriesSettings.clear(); }

    // ------------------------------------------------ scale legends, static lines, overlays
    void addScaleLegend(const std::shared_ptr<VistraScaleLegend>& legend);
    void removeScaleLegend(const std::shared_ptr<VistraScaleLegend>& legend);
    void removeAllScaleLegends();
    const std::vector<std::shared_ptr<VistraScaleLegend>>& scaleLegends() const { return m_scaleLegends; }
    void addStaticLine(const std::shared_ptr<VistraStaticLine>& line);
    void removeAllStaticLines();
    // Null before the first static line.
    const std::optional<std::vector<std::shared_ptr<VistraStaticLine>>>& staticLines() const { return m_staticLines; }
    std::shared_ptr<VistraAutoScrollLabel> autoScrollLabel() const { return m_autoScrollLabel; }
    void setAutoScrollLabel(const std::shared_ptr<VistraAutoScrollLabel>& label);
    std::shared_ptr<VistraBrush> background() const { return m_background; }
    void setBackground(const std::shared_ptr<VistraBrush>& brush);

    // ------------------------------------------------ data refresh
    void updateData();
    void extendData();
    void streamData();
    void rebuildSeries();
    void updateSeries();
    // Moves pending property changes on at once (one main-thread tick).
    void flushChanges();
    void relayout();

    // Suspends the render manager's ticks until endTransaction. One thread
    // at a time holds the transactions of the charts on one render manager:
    // a begin from another thread waits until the holder's outermost end;
    // begins on the holding thread nest (counted), and the bracket closes
    // at the outermost end. An end on a thread without a begin of its own
    // is a caller error (asserts).
    void beginTransaction();
    void endTransaction();
    // beginTransaction now, endTransaction when the guard goes, so that an
    // exception cannot leave the ticks suspended. The guard holds the chart
    // it ends: a chart let go (its view closed) while a guard is open lives
    // until the guard goes. A guard of another thread that holds the chart
    // last leaves its release to the main thread; one whose chart is held
    // elsewhere too just lets its hold go, so guards cost nothing that
    // waits for the main thread. A chart's last release, wherever it
    // happens, takes the chart apart on the main thread.
    class VISTRA_EXPORT Transaction {
    public:
        ~Transaction();
        Transaction(Transaction&& other) noexcept;
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        Transaction& operator=(Transaction&&) = delete;

    private:
        friend class Vistra;
        explicit Transaction(std::shared_ptr<Vistra> chart);
        std::shared_ptr<Vistra> m_chart;
    };
    [[nodiscard]] Transaction transaction();

    // ------------------------------------------------ navigation and animation
    // Durations and delays in seconds, angles in radians.
    void alignCenter(float duration);
    void fitToScreen(float duration);
    void resetTransformations(float duration);
    void zoomTo(float zoom, float duration, float delay);
    void rotateAroundXToAngle(float angle, float duration, float delay);
    void rotateAroundXToAngle(float angle, float duration, float delay, const VistraInterpolator* interpolator);
    void rotateAroundYToAngle(float angle, float duration, float delay);
    void rotateAroundYToAngle(float angle, float duration, float delay, const VistraInterpolator* interpolator);
    void rotatePolarToAngle(float angle, float duration, float delay);
    void rotatePolarToAngle(float angle, float duration, float delay, const VistraInterpolator* interpolator);
    void playTransition(float duration, bool reverse);
    void resetTransition();
    void stopTransition();
    bool isTransitionPlaying() const;
    // Phase 1 changed, 2 ended, anything else began. Locations in view
    // points, y downward. Both keep the chart until they return: the
    // delegate may let it go from the zoom-phase or move message they fire.
    void performScrollAt(Point2D location, Point2D translation, Point2D velocity, int touchesCount, uint64_t phase);
    void performScaleAt(Point2D location, Point2D direction, float scale, float velocity, uint64_t phase);

    // ------------------------------------------------ properties of the core chart
    float zoom() const;
    void setZoom(float zoom);
    // A minimum above the maximum raises the maximum with it, a maximum
    // below the minimum lowers the minimum: either order of the two calls
    // ends with both limits as given.
    float minZoom() const;
    void setMinZoom(float zoom);
    float maxZoom() const;
    void setMaxZoom(float zoom);
    // Turning it on also turns point selection off.
    bool streamingMode() const;
    void setStreamingMode(bool streaming);
    bool shouldAutoScroll() const;
    void setShouldAutoScroll(bool autoScroll);
    float autoScrollDuration() const;
    void setAutoScrollDuration(float duration);
    bool shouldStopAtCenter() const;
    void setShouldStopAtCenter(bool stop);
    std::string versionInfo() const;
    // 0 light, 1 dark.
    uint64_t colorTheme() const;

    // Plain fields, picked up at the chart's next update or layout.
    bool drawIn3D() const;
    void setDrawIn3D(bool drawIn3D);
    bool shouldAntialias() const;
    void setShouldAntialias(bool antialias);
    bool useParallelProjection() const;
    void setUseParallelProjection(bool parallel);
    bool pointSelectionEnabled() const;
    void setPointSelectionEnabled(bool enabled);
    bool hoverEnabled() const;
    void setHoverEnabled(bool enabled);
    bool incrementalMinMaxMode() const;
    void setIncrementalMinMaxMode(bool incremental);
    uint64_t pointsHistoryLength() const;
    void setPointsHistoryLength(uint64_t length);
    float initialXAngle() const;
    void setInitialXAngle(float angle);
    float initialYAngle() const;
    void setInitialYAngle(float angle);
    float initialPolarAngle() const;
    void setInitialPolarAngle(float angle);
    VistraMargin margin() const;
    void setMargin(const VistraMargin& margin);
    int64_t shadingModel() const;
    void setShadingModel(int64_t model);
    bool alwaysPreserveZoomAndPosition() const;
    void setAlwaysPreserveZoomAndPosition(bool preserve);
    bool shouldConvertZoomToAllowed() const;
    void setShouldConvertZoomToAllowed(bool convert);
    bool shouldToggleAutoScrollByPan() const;
    void setShouldToggleAutoScrollByPan(bool toggle);
    bool shouldCalculate2DZoomBoundsAutomatically() const;
    void setShouldCalculate2DZoomBoundsAutomatically(bool calculate);

    // The main render tree's.
    Point2D pivot() const;
    void setPivot(Point2D pivot);
    float xAngle() const;
    void setXAngle(float angle);
    float yAngle() const;
    void setYAngle(float angle);
    float polarAngle() const;
    void setPolarAngle(float angle);
    bool permanentRotationX() const;
    void setPermanentRotationX(bool rotate);
    bool permanentRotationY() const;
    void setPermanentRotationY(bool rotate);
    float permanentRotationXSpeed() const;
    void setPermanentRotationXSpeed(float speed);
    float permanentRotationYSpeed() const;
    void setPermanentRotationYSpeed(float speed);
    bool zoomToPointMode() const;
    void setZoomToPointMode(bool mode);
    bool shouldBounceZoom() const;
    void setShouldBounceZoom(bool bounce);
    bool shouldBouncePan() const;
    void setShouldBouncePan(bool bounce);
    bool shouldLimitRotationX() const;
    void setShouldLimitRotationX(bool limit);
    int64_t zoomMode() const;
    void setZoomMode(int64_t mode);
    uint64_t userInteractionMode() const;
    void setUserInteractionMode(uint64_t mode);
    bool adaptiveAntialiasing() const;
    void setAdaptiveAntialiasing(bool adaptive);

    // The frame-rate label; on also renders every frame, off stops that.
    bool showFPS() const;
    void setShowFPS(bool show);

    // ------------------------------------------------ parts made at creation
    std::shared_ptr<VistraCartesianSystem> cartesianSystem() const { return m_cartesianSystem; }
    std::shared_ptr<VistraPolarSystem> polarSystem() const { return m_polarSystem; }
    std::shared_ptr<VistraSizeAxis> sizeAxis() const { return m_sizeAxis; }
    std::shared_ptr<VistraTimeAxis> timeAxis() const { return m_timeAxis; }
    std::shared_ptr<VistraLegend> legend() const { return m_legend; }
    std::shared_ptr<VistraCaption> caption() const { return m_caption; }

    // Held weakly: the application keeps its delegate alive.
    std::shared_ptr<VistraDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<VistraDelegate>& delegate) { m_delegate = delegate; }

private:
    friend struct ChartAccess;
    Vistra();
    // The deleter of every chart: at once on the main thread; from another
    // thread the chart is handed to the main thread's queue.
    static void release(Vistra* chart);
    // Creation around the core chart, once the chart is held by a shared_ptr.
    void attach(Grafon* grafon, bool ownsRenderManager);
    void connectCallbacks();
    void disconnectCallbacks();
    void synchronizeSettings();
    std::shared_ptr<VistraPoint> findPoint(GrafonPoint* point) const;
    // Relays of the core chart's events.
    void pointSelected(GrafonPoint* point);
    void pointHovered(GrafonPoint* point, uint64_t phase);
    void timeIndexChanged(double index);
    void didEndAnimating(NObject* object, int32_t type);
    void didChangeZoomPhase(uint64_t phase);
    void didMove();
    void rangeChange();
    void legendEntryClicked(uint64_t index);
    std::shared_ptr<VistraSeriesSettings> storedSettings(const char* key) const;
    void storeSettings(const char* key, const std::shared_ptr<VistraSeriesSettings>& settings);
    NGLRenderManager* renderManager() const;
    // The core's road of streamData; `call` is the application's call
    // under way (none for a run handed to the main thread's queue).
    void streamDataNow(internal::CallScope* call);
    void postStreamData();

    CoreRef<Grafon> m_grafon;
    CoreRef<VistraDataSourcePrivate> m_dataSource;
    bool m_ownsRenderManager = false;
    std::vector<std::shared_ptr<VistraSeries>> m_series;
    std::map<std::string, std::shared_ptr<VistraSeriesSettings>> m_seriesSettings;
    std::shared_ptr<VistraBrush> m_background;
    std::shared_ptr<VistraCartesianSystem> m_cartesianSystem;
    std::shared_ptr<VistraPolarSystem> m_polarSystem;
    std::shared_ptr<VistraSizeAxis> m_sizeAxis;
    std::shared_ptr<VistraTimeAxis> m_timeAxis;
    std::shared_ptr<VistraLegend> m_legend;
    std::vector<std::shared_ptr<VistraScaleLegend>> m_scaleLegends;
    std::shared_ptr<VistraCaption> m_caption;
    std::shared_ptr<VistraAutoScrollLabel> m_autoScrollLabel;
    std::optional<std::vector<std::shared_ptr<VistraStaticLine>>> m_staticLines;
    std::weak_ptr<VistraDelegate> m_delegate;
    std::shared_ptr<VistraTransactionGate> m_gate;
    // Set while a streamData from another thread waits in the main
    // thread's queue: later ones join it (it reads the states as they are
    // when it runs).
    std::shared_ptr<std::atomic<bool>> m_streamPosted;
    // Whether updateData or rebuildSeries ever asked the data sources for
    // their points.
    bool m_dataAsked = false;
};

template <class T> std::shared_ptr<T> Vistra::seriesSettings()
{
    const char* key = typeid(T).name();
    if (std::shared_ptr<VistraSeriesSettings> stored = storedSettings(key))
        return std::static_pointer_cast<T>(stored);
    std::shared_ptr<T> made = T::create();
    storeSettings(key, made);
    return made;
}

} // namespace vistra
