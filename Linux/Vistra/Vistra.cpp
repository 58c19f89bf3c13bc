/*
 * Wraps a core chart, m_grafon, in the public chart: settings and navigation go straight down to
 * it, while series, legends and static lines are also listed here as wrappers. The core's
 * questions about data come to the bridge, m_dataSource, and its events come back through
 * callbacks that hold the chart weakly and end in delegate messages. attach ties all this together
 * after construction and the destructor unties it. A refresh first brings the settings, and where
 * needed the bridge's values and extremums, up to date and then runs the core. Transactions pass a
 * gate that lets one thread in at a time.
 */
#include "Vistra.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "Grafon.h"
#include "GrafonRange.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "NSelector.h"
#include "NString.h"
#include "VistraAccess.h"
#include "VistraAnswers.h"
#include "VistraBrushAccess.h"
#include "VistraCore.h"
#include "VistraDataSource.h"
#include "VistraDataSourcePrivate.h"
#include "VistraSettingCheck.h"
#include "VistraTransactionGate.h"
#include "VistraTypesConverter.h"

namespace vistra {

using internal::acceptedParts;
using internal::acceptedPositiveSetting;
using internal::acceptedSetting;

namespace {

// Turns the public phase number into the engine's: 1 is changed, 2 is ended, and other numbers, 0
// or 7 alike, read as began.
NGLEventPhase eventPhase(uint64_t phase)
{
    if (phase == 1)
        return NGLEventPhaseChanged;
    if (phase == 2)
        return NGLEventPhaseEnded;
    return NGLEventPhaseBegan;
}

} // namespace

// ---------------------------------------------------------------- creation

Vistra::Vistra() = default;

std::shared_ptr<Vistra> Vistra::create()
{
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(nullptr);
    NSmartPtr<Grafon> grafon = Grafon::grafon(manager);
    // The chart is made in two steps because attach calls shared_from_this, which works only once
    // a shared_ptr owns the object. The deleter is release, so that the last reference may go on
    // another thread.
    std::shared_ptr<Vistra> chart(new Vistra(), &Vistra::release);
    chart->attach(grafon, true);
    return chart;
}

// Builds a chart over a core chart made elsewhere. Passing false to attach leaves the render
// manager alone when this chart goes, since the core chart's maker may still be using it.
std::shared_ptr<Vistra> ChartAccess::createWithGrafon(Grafon* grafon)
{
    NAssert(grafon, "Vistra: a chart needs its core chart");
    std::shared_ptr<Vistra> chart(new Vistra(), &Vistra::release);
    chart->attach(grafon, false);
    return chart;
}

void Vistra::attach(Grafon* grafon, bool ownsRenderManager)
{
    assignCore(m_grafon, grafon);
    m_ownsRenderManager = ownsRenderManager;
    // The gate is asked for by render manager and not by chart, because the bracket a transaction
    // opens is the manager's.
    m_gate = VistraTransactionGate::forRenderManager(grafon->renderManager());
    // The flag is an object of its own, shared with the run that postStreamData posts: that run
    // clears it even when the chart has gone in the meantime.
    m_streamPosted = std::make_shared<std::atomic<bool>>(false);
    NSmartPtr<VistraDataSourcePrivate> bridge = VistraDataSourcePrivate::dataSource(shared_from_this());
    assignCore(m_dataSource, bridge.get());

    // The bridge answers the core's parts through the interface each expects.
    grafon->sizeAxis()->setDataSource(bridge);
    // The cartesian system may have no axis for a kind; such a kind is skipped, here and in the
    // destructor. An axis kind added to the system is covered as long as it lies below kAxisCount.
    for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind)
        if (GrafonValueAxis* axis = grafon->cartesianSystem()->valueAxisForKind(kind))
            axis->m_dataSource = bridge;
    grafon->timeAxis()->setDataSource(bridge);

    connectCallbacks();

    // The wrappers are made after the callbacks are connected, so for a short time m_legend is
    // still null; legendEntryClicked tests for that.
    std::shared_ptr<Vistra> self = shared_from_this();
    m_cartesianSystem = std::make_shared<VistraCartesianSystem>(self, grafon->cartesianSystem());
    m_polarSystem = std::make_shared<VistraPolarSystem>(self, grafon->polarSystem());
    // The polar system's axes get the bridge like the cartesian ones.
    for (const std::shared_ptr<VistraValueAxis>& axis : {m_polarSystem->azimuthAxis(), m_polarSystem->radiusAxis()})
        if (axis)
            ValueAxisAccess::axis3D(*axis)->m_dataSource = bridge;
    m_sizeAxis = std::make_shared<VistraSizeAxis>(self, grafon->sizeAxis());
    m_timeAxis = std::make_shared<VistraTimeAxis>(self, grafon->timeAxis());
    m_legend = std::make_shared<VistraLegend>(self, grafon->legend());
    m_scaleLegends.clear();
    m_caption = std::make_shared<VistraCaption>(self, grafon->caption());
}

// The deleter of the chart's shared_ptr, run on whichever thread dropped the last reference. On
// the main thread the chart is deleted at once; elsewhere the deletion is posted there.
void Vistra::release(Vistra* chart)
{
    if (NMainThreadDispatcher::isMainThread()) {
        delete chart;
        return;
    }
    // The last hold went on another thread (a transaction guard that ended
    // there just as the main thread let the chart go): the chart goes on
    // the main thread, with everything it made.
    static const int token = 0;
    // The closure carries a plain pointer, since the reference count is already zero and no
    // shared_ptr can be made from the chart again. From here on the posted selector alone is
    // responsible for the deletion.
    NSmartPtr<NSelector> destroy(new NObjCSelector<>(&token, [chart]() { delete chart; }));
    NObject::performSelectorOnMainThread(destroy, false);
}

Vistra::~Vistra()
{
    Grafon* grafon = m_grafon.get();
    // A chart that was never attached has no core, so nothing was connected and nothing needs
    // undoing.
    if (!grafon)
        return;
    disconnectCallbacks();
    // The core's parts may outlive this chart (a view holding the core
    // chart): none keeps the bridge, which goes with the chart.
    VistraDataSourcePrivate* bridge = m_dataSource.get();
    // A part is cleared only if it still has this chart's bridge; a source that someone else has
    // set since then stays. The cast matters because the bridge implements several interfaces, and
    // the pointer to each of them may have a different address within the one object.
    if (grafon->sizeAxis() && grafon->sizeAxis()->dataSource() == static_cast<GrafonSizeAxisDataSource*>(bridge))
        grafon->sizeAxis()->setDataSource(nullptr);
    if (grafon->timeAxis() && grafon->timeAxis()->dataSource() == static_cast<GrafonTimeAxisDataSource*>(bridge))
        grafon->timeAxis()->setDataSource(nullptr);
    for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind)
        if (GrafonValueAxis* axis = grafon->cartesianSystem()->valueAxisForKind(kind))
            if (axis->m_dataSource == static_cast<GrafonValueAxisDataSource*>(bridge))
                axis->m_dataSource = nullptr;
    if (m_polarSystem)
        for (const std::shared_ptr<VistraValueAxis>& axis : {m_polarSystem->azimuthAxis(), m_polarSystem->radiusAxis()})
            if (axis && ValueAxisAccess::axis3D(*axis)->m_dataSource == static_cast<GrafonValueAxisDataSource*>(bridge))
                ValueAxisAccess::axis3D(*axis)->m_dataSource = nullptr;
    // The same test for the series still listed: one with a data source of its own keeps it, and
    // one that asks the bridge is left without a source.
    for (const std::shared_ptr<VistraSeries>& series : m_series)
        if (GrafonSeries* series3D = SeriesAccess::series3D(*series))
            if (series3D->dataSource() == static_cast<GrafonSeriesDataSource*>(bridge))
                series3D->setDataSource(nullptr);
    for (const std::shared_ptr<VistraScaleLegend>& legend : m_scaleLegends)
        if (NWScaleLegend* legend3D = ScaleLegendAccess::scaleLegend3D(*legend))
            if (legend3D->scaleDelegate == static_cast<NWScaleLegendDelegate*>(bridge))
                legend3D->scaleDelegate = nullptr;
    // True only for charts from create, which made the manager themselves. A manager that came
    // with a given core chart is neither cleaned up nor has its posted work cancelled.
    if (m_ownsRenderManager)
        if (NGLRenderManager* manager = renderManager()) {
            manager->cleanup();
            // A tick it posted would hold it until the main thread's queue
            // runs, which a program without an event loop never does.
            NMainThreadDispatcher::shared().cancel(manager);
        }
}

// Runs the work waiting in the main thread's queue, such as selection and hover messages or a
// streamData from another thread. A program without an event loop calls it to have these
// delivered.
int Vistra::runPendingEvents()
{
    NAssert(NMainThreadDispatcher::isMainThread(), "Vistra: runPendingEvents runs on the main thread only");
    return NMainThreadDispatcher::shared().runPending();
}

void Vistra::connectCallbacks()
{
    Grafon* grafon = m_grafon.get();
    // Each callback reaches the chart while someone holds it, and holds it
    // for the call: an application may let the chart go from the delegate
    // message it fires. A chart no one holds any more (its last release
    // waits for the main thread) tells nothing.
    auto held = [weak = weak_from_this()](auto relay) {
        // The inner function takes whatever arguments the callback has, so one helper serves
        // relays with none, such as didMove, and with two, such as pointHovered. A strong pointer
        // here would make a ring, the chart holding the core and the core's callback the chart,
        // and neither would ever be released.
        return [weak, relay](auto... args) {
            if (std::shared_ptr<Vistra> chart = weak.lock())
                (chart.get()->*relay)(args...);
        };
    };
    // Posted to the main thread: delivered on a later turn of its queue.
    grafon->pointSelectedCallback.connectMT(this, held(&Vistra::pointSelected));
    grafon->pointHoveredCallback.connectMT(this, held(&Vistra::pointHovered));
    grafon->timeIndexChangedCallback.connectMT(this, held(&Vistra::timeIndexChanged));
    grafon->animationEndedCallback.connectMT(this, held(&Vistra::didEndAnimating));
    // At once, on the firing thread.
    grafon->zoomPhaseCallback.connect(this, held(&Vistra::didChangeZoomPhase));
    grafon->movedCallback.connect(this, held(&Vistra::didMove));
    // The range and the legend are optional parts of the core; without them their messages are
    // simply not connected.
    if (GrafonRange* range = grafon->range())
        range->rangeChanged.connect(this, held(&Vistra::rangeChange));
    if (NWScrollLegend* legend = grafon->legend())
        legend->entryClicked.connect(this, held(&Vistra::legendEntryClicked));
}

// Takes back the connections made in connectCallbacks, with the same `this` as key. The two lists
// must stay in step: a callback added there and not here would stay behind in a core that outlives
// the chart.
void Vistra::disconnectCallbacks()
{
    Grafon* grafon = m_grafon.get();
    grafon->pointSelectedCallback.disconnect(this);
    grafon->pointHoveredCallback.disconnect(this);
    grafon->timeIndexChangedCallback.disconnect(this);
    grafon->animationEndedCallback.disconnect(this);
    grafon->zoomPhaseCallback.disconnect(this);
    grafon->movedCallback.disconnect(this);
    if (GrafonRange* range = grafon->range())
        range->rangeChanged.disconnect(this);
    if (NWScrollLegend* legend = grafon->legend())
        legend->entryClicked.disconnect(this);
}

NGLRenderManager* Vistra::renderManager() const { return m_grafon.get()->renderManager(); }

// ---------------------------------------------------------------- series and settings

void Vistra::addSeries(const std::shared_ptr<VistraSeries>& series)
{
    if (!series)
        return;
    // A series belongs to one chart and is listed there once: added again
    // it stays where it is; added to another chart it leaves the first.
    if (std::find(m_series.begin(), m_series.end(), series) != m_series.end())
        return;
    // The other chart lets go first, through its own removeSeries, which takes the series out of
    // its core and its list and ends its use of that chart's bridge. Only then does the series
    // join this one, so it is never drawn by two charts.
    if (std::shared_ptr<Vistra> previous = series->chart(); previous && previous.get() != this)
        previous->removeSeries(series);
    m_grafon.get()->addSeries(SeriesAccess::series3D(*series));
    SeriesAccess::joinChart(*series, shared_from_this());
    m_series.push_back(series);
}

void Vistra::removeSeries(const std::shared_ptr<VistraSeries>& series)
{
    if (!series)
        return;
    GrafonSeries* series3D = SeriesAccess::series3D(*series);
    m_grafon.get()->removeSeries(series3D);
    // A source that the series got from elsewhere is kept; only this chart's bridge is taken away,
    // since the bridge lives no longer than the chart and the series may go on.
    if (series3D->dataSource() == static_cast<GrafonSeriesDataSource*>(m_dataSource.get()))
        series3D->setDataSource(nullptr);
    SeriesAccess::joinChart(*series, nullptr);
    m_series.erase(std::remove(m_series.begin(), m_series.end(), series), m_series.end());
}

void Vistra::removeAllSeries()
{
    m_grafon.get()->removeAllSeries();
    // The links are cut before the list is cleared, because the list is what tells which series
    // had joined.
    for (const std::shared_ptr<VistraSeries>& series : m_series)
        SeriesAccess::joinChart(*series, nullptr);
    m_series.clear();
}

void Vistra::addSeriesSettings(const std::shared_ptr<VistraSeriesSettings>& settings)
{
    if (!settings)
        return;
    const VistraSeriesSettings& object = *settings;
    // The key is the type name that typeid gives for the object, so there is one entry for each
    // name: adding a second settings object with the same type name replaces the first.
    storeSettings(typeid(object).name(), settings);
}

// Answers null for a key under which nothing has been stored yet.
std::shared_ptr<VistraSeriesSettings> Vistra::storedSettings(const char* key) const
{
    auto found = m_seriesSettings.find(key);
    return found == m_seriesSettings.end() ? nullptr : found->second;
}

void Vistra::storeSettings(const char* key, const std::shared_ptr<VistraSeriesSettings>& settings)
{
    m_seriesSettings[key] = settings;
}

// Replaces the core's series settings with the stored ones, clearing first so that an object
// replaced in the map does not linger in the core. The data and series refresh calls start with
// it; storing a settings object by itself does not touch the core, so a new one takes effect at
// the next refresh.
void Vistra::synchronizeSettings()
{
    Grafon* grafon = m_grafon.get();
    grafon->removeAllSeriesSettings();
    for (const auto& [key, settings] : m_seriesSettings)
        grafon->addSeriesSettings(SeriesSettingsAccess::seriesSettings3D(*settings));
}

// ---------------------------------------------------------------- scale legends, static lines, overlays

void Vistra::addScaleLegend(const std::shared_ptr<VistraScaleLegend>& legend)
{
    if (!legend)
        return;
    m_scaleLegends.push_back(legend);
    NWScaleLegend* legend3D = ScaleLegendAccess::scaleLegend3D(*legend);
    // The bridge is in place before the core receives the legend, so the core never has a listed
    // legend without its delegate.
    legend3D->scaleDelegate = m_dataSource.get();
    m_grafon.get()->addScaleLegend(legend3D);
    // Once the core legend has the chart's render manager, so that the
    // legend can make the pictures that were due.
    legend->setChart(shared_from_this());
}

void Vistra::removeScaleLegend(const std::shared_ptr<VistraScaleLegend>& legend)
{
    if (!legend)
        return;
    // Goes backwards through addScaleLegend: the wrapper leaves the chart while its core legend is
    // still in the core chart, and the core legend is removed last, its delegate already cleared.
    legend->setChart(nullptr);
    m_scaleLegends.erase(std::remove(m_scaleLegends.begin(), m_scaleLegends.end(), legend), m_scaleLegends.end());
    NWScaleLegend* legend3D = ScaleLegendAccess::scaleLegend3D(*legend);
    legend3D->scaleDelegate = nullptr;
    m_grafon.get()->removeScaleLegend(legend3D);
}

void Vistra::removeAllScaleLegends()
{
    for (const std::shared_ptr<VistraScaleLegend>& legend : m_scaleLegends) {
        ScaleLegendAccess::scaleLegend3D(*legend)->scaleDelegate = nullptr;
        legend->setChart(nullptr);
    }
    m_scaleLegends.clear();
    m_grafon.get()->removeAllScaleLegends();
}

void Vistra::addStaticLine(const std::shared_ptr<VistraStaticLine>& line)
{
    if (!line)
        return;
    // The list itself is optional: it is missing until the first line is added, and afterwards
    // stays, empty or not, since removeAllStaticLines clears it without removing it.
    if (!m_staticLines)
        m_staticLines.emplace();
    line->setChart(shared_from_this());
    m_staticLines->push_back(line);
    m_grafon.get()->addStaticLine(StaticLineAccess::staticLine3D(*line));
}

void Vistra::removeAllStaticLines()
{
    if (m_staticLines) {
        for (const std::shared_ptr<VistraStaticLine>& line : *m_staticLines)
            line->setChart(nullptr);
        m_staticLines->clear();
    }
    // Outside the test on purpose of completeness: the core is cleared even when no line was ever
    // listed here.
    m_grafon.get()->removeAllStaticLines();
}

// The wrapper is kept in m_autoScrollLabel and its core label goes to the core chart; a null label
// takes the current one away from both.
void Vistra::setAutoScrollLabel(const std::shared_ptr<VistraAutoScrollLabel>& label)
{
    m_autoScrollLabel = label;
    m_grafon.get()->setAutoScrollLabel(label ? AutoScrollLabelAccess::autoScrollLabel3D(*label) : nullptr);
}

void Vistra::setBackground(const std::shared_ptr<VistraBrush>& brush)
{
    m_background = brush;
    m_grafon.get()->viewport()->setBackground(BrushAccess::brush3D(brush.get()));
}

// ---------------------------------------------------------------- data refresh

void Vistra::updateData()
{
    // The application may release the chart from one of its answers: the
    // chart and its core stay until the call returns.
    std::shared_ptr<Vistra> keep = shared_from_this();
    NSmartPtr<Grafon> keepCore = m_grafon.get();
    internal::CallScope call;
    // Set here and in rebuildSeries, the two calls that have the bridge assemble the values from
    // the start. extendData, streamData and updateSeries leave it as it is.
    m_dataAsked = true;
    // The settings, values and extremums are all renewed before the core runs, because the core's
    // update works from them; run earlier, it would draw the state of the previous refresh.
    synchronizeSettings();
    m_dataSource.get()->assembleValues();
    m_dataSource.get()->assembleExtremums();
    call.runCore([&] { keepCore->updateData(); });
}

// Follows the steps of updateData, but has the bridge extend the values and extremums it already
// has where updateData assembles them again.
void Vistra::extendData()
{
    std::shared_ptr<Vistra> keep = shared_from_this();
    NSmartPtr<Grafon> keepCore = m_grafon.get();
    internal::CallScope call;
    synchronizeSettings();
    m_dataSource.get()->extendValues();
    m_dataSource.get()->extendExtremums();
    call.runCore([&] { keepCore->extendData(); });
}

void Vistra::streamData()
{
    // On the main thread the core has taken up the data when the call returns. On another thread
    // the call only posts a run, so the core may still show the old state for a while.
    if (!NMainThreadDispatcher::isMainThread()) {
        NAssert(m_gate->heldByCurrentThread(),
                "Vistra: streamData from another thread belongs inside a transaction of that thread");
        postStreamData();
        return;
    }
    internal::CallScope call;
    streamDataNow(&call);
}

// Posts a run unless one is already waiting. If three batches end before the main thread gets to
// its queue, the first finds the flag false and posts, and the other two find it true and return;
// the one run then covers all three.
void Vistra::postStreamData()
{
    // One waiting run serves every batch before it: the core reads the
    // states as they are when it runs. The flag is cleared before the run,
    // so a batch that ends after that posts a run of its own.
    if (m_streamPosted->exchange(true))
        return;
    // The weak pointer lets the chart go while a run is waiting; the run then clears the flag and
    // does nothing more.
    std::weak_ptr<Vistra> weak = weak_from_this();
    std::shared_ptr<std::atomic<bool>> posted = m_streamPosted;
    static const int token = 0;
    NSmartPtr<NSelector> run(new NObjCSelector<>(&token, [weak, posted]() {
        posted->store(false);
        if (std::shared_ptr<Vistra> chart = weak.lock()) {
            // A transaction of the main thread's own: it waits for a batch
            // that another thread is writing.
            Transaction transaction = chart->transaction();
            // The null argument makes streamDataNow call the core directly, outside a CallScope.
            chart->streamDataNow(nullptr);
        }
    }));
    NObject::performSelectorOnMainThread(run, false);
}

// The common part of both streaming paths. It renews the settings and the extremums but does not
// have the values assembled again, which sets it apart from updateData. The caller decides with
// `call` whether the core runs inside a CallScope.
void Vistra::streamDataNow(internal::CallScope* call)
{
    std::shared_ptr<Vistra> keep = shared_from_this();
    NSmartPtr<Grafon> keepCore = m_grafon.get();
    synchronizeSettings();
    m_dataSource.get()->assembleExtremums();
    if (call)
        call->runCore([&] { keepCore->streamData(); });
    else
        keepCore->streamData();
}

void Vistra::rebuildSeries()
{
    std::shared_ptr<Vistra> keep = shared_from_this();
    NSmartPtr<Grafon> keepCore = m_grafon.get();
    internal::CallScope call;
    m_dataAsked = true;
    synchronizeSettings();
    // The values are assembled again, but not the extremums; a change that needs new extremums
    // calls for updateData.
    m_dataSource.get()->assembleValues();
    call.runCore([&] { keepCore->rebuildSeries(); });
}

// The lightest of the series refreshes: it passes on the settings and runs the core without asking
// the bridge to assemble or extend anything.
void Vistra::updateSeries()
{
    std::shared_ptr<Vistra> keep = shared_from_this();
    NSmartPtr<Grafon> keepCore = m_grafon.get();
    internal::CallScope call;
    synchronizeSettings();
    call.runCore([&] { keepCore->updateSeries(); });
}

// Runs a tick of the render manager now, without waiting for its next one. It does not pass on
// series settings, so those still need one of the refresh calls, and without a manager it does
// nothing.
void Vistra::flushChanges()
{
    std::shared_ptr<Vistra> keep = shared_from_this();
    internal::CallScope call;
    if (NSmartPtr<NGLRenderManager> manager = m_grafon.get()->chartSettingsRenderManager())
        call.runCore([&] { manager->mainThreadTick(); });
}

// Has the core lay itself out again; neither the settings nor the bridge's data are renewed for
// it.
void Vistra::relayout()
{
    std::shared_ptr<Vistra> keep = shared_from_this();
    NSmartPtr<Grafon> keepCore = m_grafon.get();
    internal::CallScope call;
    call.runCore([&] { keepCore->layout(); });
}

// Transactions nest on one thread: enter answers whether this is the outermost one, and only that
// one opens the manager's bracket. Two begins followed by two ends thus give a single bracket.
// Each begin needs its own end, on the same thread, or the gate stays closed to the others.
void Vistra::beginTransaction()
{
    if (m_gate->enter())
        renderManager()->beginTransaction(true);
}

void Vistra::endTransaction()
{
    // The bracket closes before the gate lets the next thread in.
    if (m_gate->outermost())
        renderManager()->endTransaction(true);
    // Called for inner transactions too, since each one entered the gate. outermost has to be
    // asked before this, while the level being closed still counts.
    m_gate->leave();
}

// The guard holds the chart for as long as the transaction is open, so the chart cannot go between
// begin and end.
Vistra::Transaction::Transaction(std::shared_ptr<Vistra> chart) : m_chart(std::move(chart))
{
    m_chart->beginTransaction();
}

// Moving leaves the other guard's pointer null, which its destructor takes as nothing to do, so
// the transaction is ended once, by the guard that received it.
Vistra::Transaction::Transaction(Transaction&& other) noexcept : m_chart(std::move(other.m_chart)) {}

Vistra::Transaction::~Transaction()
{
    if (!m_chart)
        return;
    // Ended while the guard still holds the chart and on the thread that opened it; only the
    // release of the chart may have to move to the main thread.
    m_chart->endTransaction();
    if (NMainThreadDispatcher::isMainThread() || m_chart.use_count() > 1) {
        // Another hold remains (or this is the main thread). Should the
        // main thread let its hold go between the count and this release,
        // the chart's own release still sends the chart to the main thread.
        m_chart.reset();
        return;
    }
    // This guard is the chart's last hold (its view closed meanwhile): the
    // chart goes on the main thread, with everything it made, and is held
    // until then.
    static const int token = 0;
    // The hold is moved into the closure, not copied, so that this thread keeps none. The closure
    // is mutable because it resets the pointer when it runs, which lets the chart go right there
    // and not when the selector itself is destroyed.
    NSmartPtr<NSelector> release(
        new NObjCSelector<>(&token, [chart = std::move(m_chart)]() mutable { chart.reset(); }));
    NObject::performSelectorOnMainThread(release, false);
}

// The transaction lasts as long as the returned guard, so the caller has to keep it in a variable;
// a result that is not kept ends the transaction in the same statement.
Vistra::Transaction Vistra::transaction() { return Transaction(shared_from_this()); }

// ---------------------------------------------------------------- point lookup and relays

std::shared_ptr<VistraPoint> Vistra::findPoint(GrafonPoint* point) const
{
    if (!point)
        return nullptr;
    // The point's core series picks the wrapper series first, so only that series' own points are
    // compared.
    for (const std::shared_ptr<VistraSeries>& series : m_series) {
        if (SeriesAccess::series3D(*series) != point->series())
            continue;
        if (series->points())
            for (const std::shared_ptr<VistraPoint>& candidate : *series->points())
                if (candidate && PointAccess::point3D(*candidate) == point)
                    return candidate;
        return series->fakePoint(point);
    }
    // The point's series is not, or no longer, in this chart; the delegate gets a null point.
    return nullptr;
}

void Vistra::pointSelected(GrafonPoint* point)
{
    // Locking the weak reference keeps the delegate alive during its message, and without a
    // delegate the event is dropped. A null core point is still reported, as a null point. The
    // other relays lock their delegate in the same way.
    if (std::shared_ptr<VistraDelegate> delegate = m_delegate.lock())
        delegate->chartDelegatePointOfChartSelected(*this, findPoint(point));
}

void Vistra::pointHovered(GrafonPoint* point, uint64_t phase)
{
    if (std::shared_ptr<VistraDelegate> delegate = m_delegate.lock())
        delegate->chartDelegatePointOfChartHoveredPhase(*this, findPoint(point), phase);
}

void Vistra::timeIndexChanged(double index)
{
    if (std::shared_ptr<VistraDelegate> delegate = m_delegate.lock())
        delegate->chartDelegateTimeIndexOfChartChangedTo(*this, index);
}

void Vistra::didEndAnimating(NObject* object, int32_t type)
{
    // Types outside 0 to 4 have no public counterpart and are not reported.
    if (type < 0 || type > 4)
        return;
    std::shared_ptr<VistraDelegate> delegate = m_delegate.lock();
    if (!delegate)
        return;
    VistraDelegate::AnimatedObject animated;
    // For a point highlight the message names the point. For the other accepted types it names the
    // chart, and `point` stays unset.
    if (type == GrafonAnimationTypePointHighlight)
        animated.point = findPoint(NQueryClass<GrafonPoint>(object));
    else
        animated.chart = this;
    delegate->chartDelegateChartObjectDidEndAnimating(*this, animated, uint64_t(type));
}

void Vistra::didChangeZoomPhase(uint64_t phase)
{
    // The phase is narrowed to 0, 1 or 2 as in eventPhase: 1 and 2 pass unchanged, and a 5, for
    // example, is told as 0.
    if (std::shared_ptr<VistraDelegate> delegate = m_delegate.lock())
        delegate->chartDelegateChartDidChangeZoomEventPhase(*this, phase == 1 || phase == 2 ? phase : 0);
}

void Vistra::didMove()
{
    if (std::shared_ptr<VistraDelegate> delegate = m_delegate.lock())
        delegate->chartDelegateChartDidMove(*this);
}

void Vistra::rangeChange()
{
    if (std::shared_ptr<VistraDelegate> delegate = m_delegate.lock())
        delegate->chartDelegateChartRangeChanged(*this);
}

// The index counts only the series that have a name. With the series A, one without a name, and C
// in the list, index 1 means C, because the unnamed one is passed over without being counted. An
// index beyond the last named series sends nothing.
void Vistra::legendEntryClicked(uint64_t index)
{
    std::shared_ptr<VistraLegendDelegate> delegate = m_legend ? m_legend->delegate() : nullptr;
    if (!delegate)
        return;
    uint64_t named = 0;
    for (const std::shared_ptr<VistraSeries>& series : m_series) {
        GrafonSeries* series3D = SeriesAccess::series3D(*series);
        if (!series3D || !series3D->name())
            continue;
        if (named++ == index) {
            delegate->legendDelegateSeriesClickedInLegend(series, *m_legend);
            return;
        }
    }
}

// ---------------------------------------------------------------- navigation and animation

void Vistra::alignCenter(float duration) { m_grafon.get()->alignCenter(duration); }
void Vistra::fitToScreen(float duration) { m_grafon.get()->fitToScreen(duration); }
void Vistra::resetTransformations(float duration) { m_grafon.get()->resetTransformations(duration); }
void Vistra::zoomTo(float zoom, float duration, float delay)
{
    // All three values must be accepted or the whole call is dropped; a usable zoom with a refused
    // delay does not start an animation.
    if (acceptedPositiveSetting(zoom) && acceptedSetting(duration) && acceptedSetting(delay))
        m_grafon.get()->setZoomAnimated(zoom, duration, delay);
}
void Vistra::rotateAroundXToAngle(float angle, float duration, float delay)
{
    m_grafon.get()->setXAngleAnimated(angle, duration, delay);
}
void Vistra::rotateAroundXToAngle(float angle, float duration, float delay, const VistraInterpolator* interpolator)
{
    m_grafon.get()->setXAngleAnimatedWithInterpolator(angle, duration, delay,
                                                      VistraTypesConverter::convertInterpolator(interpolator));
}
void Vistra::rotateAroundYToAngle(float angle, float duration, float delay)
{
    m_grafon.get()->setYAngleAnimated(angle, duration, delay);
}
void Vistra::rotateAroundYToAngle(float angle, float duration, float delay, const VistraInterpolator* interpolator)
{
    m_grafon.get()->setYAngleAnimatedWithInterpolator(angle, duration, delay,
                                                      VistraTypesConverter::convertInterpolator(interpolator));
}
void Vistra::rotatePolarToAngle(float angle, float duration, float delay)
{
    m_grafon.get()->setPolarAngleAnimated(angle, duration, delay);
}
void Vistra::rotatePolarToAngle(float angle, float duration, float delay, const VistraInterpolator* interpolator)
{
    m_grafon.get()->setPolarAngleAnimatedWithInterpolator(angle, duration, delay,
                                                          VistraTypesConverter::convertInterpolator(interpolator));
}
void Vistra::playTransition(float duration, bool reverse) { m_grafon.get()->playTransition(duration, reverse); }
void Vistra::resetTransition() { m_grafon.get()->resetTransition(); }
void Vistra::stopTransition() { m_grafon.get()->stopTransition(); }
bool Vistra::isTransitionPlaying() const { return m_grafon.get()->isTransitionPlaying(); }

// The entry points that may fire the immediate delegate messages keep the
// chart and its core until they return, like the refresh calls: the
// application may let the chart go from a message.
void Vistra::performScrollAt(Point2D location, Point2D translation, Point2D velocity, int touchesCount, uint64_t phase)
{
    std::shared_ptr<Vistra> keep = shared_from_this();
    NSmartPtr<Grafon> keepCore = m_grafon.get();
    keepCore->performScroll(VistraTypesConverter::convertPoint(location),
                            VistraTypesConverter::convertPoint(translation),
                            VistraTypesConverter::convertPoint(velocity), touchesCount, eventPhase(phase));
}

void Vistra::performScaleAt(Point2D location, Point2D direction, float scale, float velocity, uint64_t phase)
{
    std::shared_ptr<Vistra> keep = shared_from_this();
    NSmartPtr<Grafon> keepCore = m_grafon.get();
    keepCore->performScale(VistraTypesConverter::convertPoint(location), VistraTypesConverter::convertPoint(direction),
                           scale, velocity, eventPhase(phase));
}

// ---------------------------------------------------------------- properties of the core chart

float Vistra::zoom() const { return m_grafon.get()->zoom(); }
void Vistra::setZoom(float zoom)
{
    // A refused zoom is not replaced by a nearby value: the core is not called and its present
    // zoom stays. The two zoom limits are treated in the same way.
    if (acceptedPositiveSetting(zoom))
        m_grafon.get()->setZoom(zoom);
}
float Vistra::minZoom() const { return m_grafon.get()->minZoom(); }
// A minimum above the maximum raises the maximum with it, and a maximum
// below the minimum lowers the minimum, as the render tree does: the two
// limits may be set in either order.
void Vistra::setMinZoom(float zoom)
{
    if (acceptedPositiveSetting(zoom))
        m_grafon.get()->setMinZoom(zoom);
}
float Vistra::maxZoom() const { return m_grafon.get()->maxZoom(); }
void Vistra::setMaxZoom(float zoom)
{
    if (acceptedPositiveSetting(zoom))
        m_grafon.get()->setMaxZoom(zoom);
}
// These properties keep no copy here. The getters ask the core or its viewport each time, so they
// also show what the core has changed by itself.
bool Vistra::streamingMode() const { return m_grafon.get()->streamingMode(); }
void Vistra::setStreamingMode(bool streaming) { m_grafon.get()->setStreamingMode(streaming); }
bool Vistra::shouldAutoScroll() const { return m_grafon.get()->shouldAutoScroll(); }
void Vistra::setShouldAutoScroll(bool autoScroll) { m_grafon.get()->setShouldAutoScroll(autoScroll); }
float Vistra::autoScrollDuration() const { return m_grafon.get()->autoScrollDuration(); }
void Vistra::setAutoScrollDuration(float duration)
{
    if (acceptedSetting(duration))
        m_grafon.get()->setAutoScrollDuration(duration);
}
bool Vistra::shouldStopAtCenter() const { return m_grafon.get()->shouldStopAtCenter(); }
void Vistra::setShouldStopAtCenter(bool stop) { m_grafon.get()->setShouldStopAtCenter(stop); }
std::string Vistra::versionInfo() const
{
    // A version that converts to no string is answered as an empty one.
    return VistraTypesConverter::convertString(Grafon::versionInfo()).value_or(std::string());
}
// The public codes run opposite to the core's: the core's 1, light, is answered as 0, and its 0,
// dark, as 1.
uint64_t Vistra::colorTheme() const { return m_grafon.get()->colorTheme() == 1 ? 0 : 1; }

bool Vistra::drawIn3D() const { return m_grafon.get()->drawIn3D(); }
void Vistra::setDrawIn3D(bool drawIn3D) { m_grafon.get()->setDrawIn3D(drawIn3D); }
bool Vistra::shouldAntialias() const { return m_grafon.get()->shouldAntialias(); }
void Vistra::setShouldAntialias(bool antialias) { m_grafon.get()->setShouldAntialias(antialias); }
bool Vistra::useParallelProjection() const { return m_grafon.get()->useParallelProjection(); }
void Vistra::setUseParallelProjection(bool parallel) { m_grafon.get()->setUseParallelProjection(parallel); }
bool Vistra::pointSelectionEnabled() const { return m_grafon.get()->pointSelectionEnabled(); }
void Vistra::setPointSelectionEnabled(bool enabled) { m_grafon.get()->setPointSelectionEnabled(enabled); }
bool Vistra::hoverEnabled() const { return m_grafon.get()->hoverEnabled(); }
void Vistra::setHoverEnabled(bool enabled) { m_grafon.get()->setHoverEnabled(enabled); }
bool Vistra::incrementalMinMaxMode() const { return m_grafon.get()->incrementalMinMaxMode(); }
void Vistra::setIncrementalMinMaxMode(bool incremental) { m_grafon.get()->setIncrementalMinMaxMode(incremental); }
uint64_t Vistra::pointsHistoryLength() const { return uint64_t(m_grafon.get()->pointsHistoryLength()); }
void Vistra::setPointsHistoryLength(uint64_t length) { m_grafon.get()->setPointsHistoryLength(int64_t(length)); }
float Vistra::initialXAngle() const { return m_grafon.get()->initialXAngle(); }
void Vistra::setInitialXAngle(float angle)
{
    if (acceptedSetting(angle))
        m_grafon.get()->setInitialXAngle(angle);
}
float Vistra::initialYAngle() const { return m_grafon.get()->initialYAngle(); }
void Vistra::setInitialYAngle(float angle)
{
    if (acceptedSetting(angle))
        m_grafon.get()->setInitialYAngle(angle);
}
float Vistra::initialPolarAngle() const { return m_grafon.get()->initialPolarAngle(); }
void Vistra::setInitialPolarAngle(float angle)
{
    if (acceptedSetting(angle))
        m_grafon.get()->setInitialPolarAngle(angle);
}
VistraMargin Vistra::margin() const
{
    NGLMargin margin = m_grafon.get()->chartSettingsMargin();
    // The arguments go in the order left, right, bottom, top. The core's doubles are narrowed to
    // float on the way out.
    return VistraMarginMake(float(margin.left), float(margin.right), float(margin.bottom), float(margin.top));
}
void Vistra::setMargin(const VistraMargin& margin)
{
    // A side that is not a finite number keeps its last valid width.
    NGLMargin wide = m_grafon.get()->chartSettingsMargin();
    // Starts from the core's present margin and replaces the sides one by one. With a left of 12.5
    // in the core, setting a left that is not a number and a right of 20 gives 12.5 and 20. A side
    // that is kept stays the core's own double and does not pass through float.
    if (acceptedSetting(margin.left))
        wide.left = double(margin.left);
    if (acceptedSetting(margin.right))
        wide.right = double(margin.right);
    if (acceptedSetting(margin.bottom))
        wide.bottom = double(margin.bottom);
    if (acceptedSetting(margin.top))
        wide.top = double(margin.top);
    m_grafon.get()->setMargin(wide);
}
int64_t Vistra::shadingModel() const { return m_grafon.get()->shadingModel(); }
void Vistra::setShadingModel(int64_t model) { m_grafon.get()->setShadingModel(int32_t(model)); }
bool Vistra::alwaysPreserveZoomAndPosition() const { return m_grafon.get()->alwaysPreserveZoomAndPosition(); }
void Vistra::setAlwaysPreserveZoomAndPosition(bool preserve)
{
    m_grafon.get()->setAlwaysPreserveZoomAndPosition(preserve);
}
bool Vistra::shouldConvertZoomToAllowed() const { return m_grafon.get()->shouldConvertZoomToAllowed(); }
void Vistra::setShouldConvertZoomToAllowed(bool convert) { m_grafon.get()->setShouldConvertZoomToAllowed(convert); }
bool Vistra::shouldToggleAutoScrollByPan() const { return m_grafon.get()->shouldToggleAutoScrollByPan(); }
void Vistra::setShouldToggleAutoScrollByPan(bool toggle) { m_grafon.get()->setShouldToggleAutoScrollByPan(toggle); }
bool Vistra::shouldCalculate2DZoomBoundsAutomatically() const
{
    return m_grafon.get()->shouldCalculate2DZoomBoundsAutomatically();
}
void Vistra::setShouldCalculate2DZoomBoundsAutomatically(bool calculate)
{
    m_grafon.get()->setShouldCalculate2DZoomBoundsAutomatically(calculate);
}

Point2D Vistra::pivot() const { return VistraTypesConverter::convertPoint(m_grafon.get()->viewport()->pivot()); }
void Vistra::setPivot(Point2D pivot)
{
    // Each coordinate is checked by itself, and a refused one is filled from the present pivot:
    // with the pivot at (0.5, 0.5), setting (NaN, 0.3) gives (0.5, 0.3). The method needs `this->`
    // because the parameter hides its name.
    m_grafon.get()->viewport()->setPivot(VistraTypesConverter::convertPoint(acceptedParts(pivot, this->pivot())));
}
float Vistra::xAngle() const { return m_grafon.get()->viewport()->angleX(); }
// Sets the viewport's angle directly, without a duration or delay; rotateAroundXToAngle is the
// animated way. setYAngle and setPolarAngle relate to their rotate calls in the same way.
void Vistra::setXAngle(float angle)
{
    if (acceptedSetting(angle))
        m_grafon.get()->viewport()->setAngleX(angle);
}
float Vistra::yAngle() const { return m_grafon.get()->viewport()->angleY(); }
void Vistra::setYAngle(float angle)
{
    if (acceptedSetting(angle))
        m_grafon.get()->viewport()->setAngleY(angle);
}
// The public polar angle is what the viewport calls the wheel angle.
float Vistra::polarAngle() const { return m_grafon.get()->viewport()->wheelAngle(); }
void Vistra::setPolarAngle(float angle)
{
    if (acceptedSetting(angle))
        m_grafon.get()->viewport()->setWheelAngle(angle);
}
bool Vistra::permanentRotationX() const { return m_grafon.get()->viewport()->permanentRotationX(); }
void Vistra::setPermanentRotationX(bool rotate) { m_grafon.get()->viewport()->setPermanentRotationX(rotate); }
bool Vistra::permanentRotationY() const { return m_grafon.get()->viewport()->permanentRotationY(); }
void Vistra::setPermanentRotationY(bool rotate) { m_grafon.get()->viewport()->setPermanentRotationY(rotate); }
float Vistra::permanentRotationXSpeed() const { return m_grafon.get()->viewport()->permanentRotationXSpeed(); }
void Vistra::setPermanentRotationXSpeed(float speed)
{
    if (acceptedSetting(speed))
        m_grafon.get()->viewport()->setPermanentRotationXSpeed(speed);
}
float Vistra::permanentRotationYSpeed() const { return m_grafon.get()->viewport()->permanentRotationYSpeed(); }
void Vistra::setPermanentRotationYSpeed(float speed)
{
    if (acceptedSetting(speed))
        m_grafon.get()->viewport()->setPermanentRotationYSpeed(speed);
}
bool Vistra::zoomToPointMode() const { return m_grafon.get()->viewport()->zoomToPointMode(); }
void Vistra::setZoomToPointMode(bool mode) { m_grafon.get()->viewport()->setZoomToPointMode(mode); }
bool Vistra::shouldBounceZoom() const { return m_grafon.get()->viewport()->zoomBouncingEnabled(); }
void Vistra::setShouldBounceZoom(bool bounce) { m_grafon.get()->viewport()->setZoomBouncingEnabled(bounce); }
bool Vistra::shouldBouncePan() const { return m_grafon.get()->viewport()->panBouncingEnabled(); }
void Vistra::setShouldBouncePan(bool bounce) { m_grafon.get()->viewport()->setPanBouncingEnabled(bounce); }
bool Vistra::shouldLimitRotationX() const { return m_grafon.get()->viewport()->limitRotationX(); }
void Vistra::setShouldLimitRotationX(bool limit) { m_grafon.get()->viewport()->setLimitRotationX(limit); }
int64_t Vistra::zoomMode() const { return m_grafon.get()->viewport()->zoomMode(); }
void Vistra::setZoomMode(int64_t mode) { m_grafon.get()->viewport()->setZoomMode(int32_t(mode)); }
uint64_t Vistra::userInteractionMode() const { return m_grafon.get()->viewport()->interactionMask(); }
void Vistra::setUserInteractionMode(uint64_t mode) { m_grafon.get()->viewport()->setInteractionMask(mode); }
// The viewport stores the opposite, whether the feature is off, so both the getter and the setter
// turn the value round. Changing just one of them would make a value read back wrong.
bool Vistra::adaptiveAntialiasing() const { return !m_grafon.get()->viewport()->adaptiveAntialiasingOff(); }
void Vistra::setAdaptiveAntialiasing(bool adaptive)
{
    m_grafon.get()->viewport()->setAdaptiveAntialiasingOff(!adaptive);
}

bool Vistra::showFPS() const { return renderManager()->showFPS(); }
void Vistra::setShowFPS(bool show)
{
    NGLRenderManager* manager = renderManager();
    manager->setShowFPS(show);
    // The frame counter and continuous rendering are switched together, so that frames keep coming
    // while the rate is shown. Hiding the counter therefore also ends continuous rendering that
    // was turned on in another way.
    manager->setIsContinuousRendering(show);
}

} // namespace vistra
