/*
 * Builds and tears down the chart: its render trees, coordinate systems, widgets and the drawers'
 * and series' ties to it. It also turns the time axis' movements into series data. Time settings
 * are posted to the render manager's transaction and arrive in setValueForProp, while the getters
 * read them back through prop. A time-axis update posts the index, lets the axes zoom, has the
 * series built for the stamps on either side and hands the drawers the fraction between them. The
 * destructor undoes the wiring made by init before it releases anything, since other owners may
 * keep those objects alive.
 */
#include "Grafon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GrafonAutoScrollLabel.h"
#include "GrafonPoint.h"
#include "GrafonRange.h"
#include "GrafonStaticLine.h"
#include "GrafonTooltipHolder.h"
#include "GrafonVertexRepo.h"
#include "NColor.h"
#include "NDate.h"
#include "NDebug.h"
#include "NGLSceneObject.h"
#include "NGLStateManager.h"
#include "NMutableSet.h"
#include "NNumber.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(Grafon);

namespace {

// The instant this build reports, in seconds after 1970-01-01 00:00:00 UTC.
constexpr double kBuildDate = 1745517675;

} // namespace

Grafon::Grafon() = default;

NSmartPtr<Grafon> Grafon::grafon(NGLRenderManager* renderManager)
{
    NSmartPtr<Grafon> chart = NNew<Grafon>();
    chart->init(renderManager);
    return chart;
}

// Sets up the render trees first, then what hangs in them, then the data side and the widgets.
// Many of these objects get the chart as a plain pointer or callback target, so whatever is wired
// up here needs its counterpart in the destructor.
void Grafon::init(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    if (renderManager && renderManager->vertexRepo())
        GrafonVertexRepo::addModelToVertexRepo(renderManager->vertexRepo());

    m_viewport = renderManager->createDefaultGLObject<GrafonRotateRenderTree>();
    m_viewport->setBackgroundColor(NColor::colorWithRGBA(255, 255, 255, 255));
    m_viewport->setUseZBuffer(true);
    m_viewport->setClearMask(3);
    m_viewport->setFrustumCulling(false);
    m_viewport->setMinZoom(0.5f);
    m_viewport->setMaxZoom(2.0f);
    m_viewport->setAngleX(m_initialXAngle);
    m_viewport->setAngleY(m_initialYAngle);
    // Taps marked for colour picking find the drawers' points in the
    // viewport's picking image.
    m_viewport->setUseColorPicking(true);
    renderManager->addRenderer(m_viewport);

    m_flatTree = renderManager->createDefaultGLObject<NGLRenderTree>();
    m_flatTree->setOrthoFromFrame(false);
    m_flatTree->setUseZBuffer(false);
    // The trees added after the viewport have a clear mask of 0, so they leave standing what was
    // drawn before them.
    m_flatTree->setClearMask(0);
    renderManager->addRenderer(m_flatTree);
    m_pickingTree = renderManager->createDefaultGLObject<NGLRenderTree>();
    m_pickingTree->setUseZBuffer(false);
    m_pickingTree->setClearMask(0);
    m_pickingTree->setUseColorPicking(true);
    renderManager->addRenderer(m_pickingTree);
    m_overlayTree = renderManager->createDefaultGLObject<NGLRenderTree>();
    m_overlayTree->setUseZBuffer(false);
    m_overlayTree->setClearMask(0);
    renderManager->addRenderer(m_overlayTree);

    m_axisCaptionLayer = renderManager->createDefaultGLObject<NGLSceneObject>();
    m_overlayTree->addSubObject(m_axisCaptionLayer);
    m_tooltipHolder = renderManager->createDefaultGLObject<GrafonTooltipHolder>();
    m_tooltipHolder->setChartSettingsDelegate(this);
    m_overlayTree->addSubObject(m_tooltipHolder);
    m_layoutManager = renderManager->createDefaultGLObject<GrafonLayoutManager>();
    // The layout manager calls back into the chart and hangs under the viewport, which can outlive
    // the chart; the destructor has to disconnect both callbacks.
    m_layoutManager->layoutCallback.connect(this, &Grafon::layout);
    m_layoutManager->autoScrollCallback.connect(this, &Grafon::autoScrollAxes);
    m_viewport->addSubObject(m_layoutManager);

    m_series = NMutableArray::mutableArray();
    m_settings = NMutableDictionary::mutableDictionary();
    m_drawers = NMutableArray::mutableArray();
    m_cartesianSystem = GrafonCartesianSystem::cartesianSystem(this);
    m_polarSystem = GrafonPolarSystem::polarSystem(this);
    m_sizeAxis = GrafonSizeAxis::sizeAxis(this);
    m_zoomers = NMutableArray::mutableArray();
    m_cloningTrees = NMutableArray::mutableArray();

    setTimeAxis(renderManager->createDefaultGLObject<GrafonTimeAxis>());
    setLegend(renderManager->createDefaultGLObject<NWScrollLegend>());
    setCaption(renderManager->createDefaultGLObject<NWCaption>());
    m_viewport->setBackground(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 255, 255, 255)));

    m_counters = NMutableDictionary::mutableDictionary();
    m_dataProcessor = GrafonDataProcessor::dataProcessor(this);
    // Each of the eight slots gets its own positive, negative and absolute sums, so no two of them
    // share a dictionary.
    for (int combination = 0; combination < 8; ++combination) {
        m_positiveSums[combination] = NMutableDictionary::mutableDictionary();
        m_negativeSums[combination] = NMutableDictionary::mutableDictionary();
        m_absoluteSums[combination] = NMutableDictionary::mutableDictionary();
    }

    m_activeInteractions = NMutableSet::mutableSet();
    connectViewportNotifications();
}

void Grafon::initGL()
{
    m_renderManager->stateManager()->setBlend(NGLBlendingMode(2));
    m_renderManager->stateManager()->setCullFace(true);
}

void Grafon::setVisible(bool visible)
{
    m_viewport->setVisible(visible);
    // The antialiasing trees draw the viewport's content again.
    for (uint64_t i = 0; i < m_cloningTrees->count(); ++i)
        if (NGLSceneObject* tree = NQueryClass<NGLSceneObject>(m_cloningTrees->objectAtIndexNR(i)))
            tree->setVisible(visible);
}

NSmartPtr<NString> Grafon::versionInfo()
{
    // The text is made from the fixed constant above, not from the clock, so it is the same on
    // every call.
    NSmartPtr<NString> date = NDate::dateWithTimeIntervalSince1970(kBuildDate)->rfcString();
    return NString::stringWithFormat("Vistrane v%s; date of building: %s", "3.3",
                                     date->cStringUsingEncoding(NUTF8StringEncoding));
}

// ---------------------------------------------------------------- properties

bool Grafon::setValueForProp(NObject* value, int key)
{
    // A value that is no number, null included, resets the property to 0 or false. Unknown keys
    // are ignored, and the result is true even then.
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case GrafonTimeIndexPropKey:
        m_timeIndex = number ? number->floatValue() : 0;
        break;
    case GrafonTimestampCountPropKey:
        m_timestampCount = number ? number->int64Value() : 0;
        break;
    case GrafonShouldAutoScrollPropKey:
        m_shouldAutoScroll = number ? number->boolValue() : false;
        break;
    case GrafonAutoScrollDurationPropKey:
        m_autoScrollDuration = number ? number->floatValue() : 0;
        break;
    default:
        break;
    }
    return true;
}

// The keys here must match those of setValueForProp, since prop reads through this method when
// there is no render manager. A key that is not listed trips the assertion and gives null.
NSmartPtr<NObject> Grafon::getValueForProp(int key) const
{
    switch (key) {
    case GrafonTimeIndexPropKey:
        return NNumber::numberWithFloat(m_timeIndex);
    case GrafonTimestampCountPropKey:
        return NNumber::numberWithInt64(m_timestampCount);
    case GrafonShouldAutoScrollPropKey:
        return NNumber::numberWithBool(m_shouldAutoScroll);
    case GrafonAutoScrollDurationPropKey:
        return NNumber::numberWithFloat(m_autoScrollDuration);
    default:
        break;
    }
    NAssert(false, "Grafon fatal error: prop requested that is not in getValueForProp.");
    return nullptr;
}

// With a render manager the value comes through its atomic lookup, and without one straight from
// the field. The getters below use the result without a test of their own, so each key they ask
// for has to yield a number.
NSmartPtr<NNumber> Grafon::prop(int key) const
{
    NSmartPtr<NNumber> value = m_renderManager ? m_renderManager->getAtomicValueFromObject<NNumber>(this, key)
                                               : NSmartPtr<NNumber>(NQueryClass<NNumber>(getValueForProp(key)));
    NAssert(value, NGL_NO_PROP_MESSAGE);
    return value;
}

float Grafon::timeIndex() const
{
    // While the series switch to an index, they read that index, within
    // the stamps.
    if (m_buildingFromIndex) {
        // With 5 stamps a building index of 7 reads as 4, the last one. With no stamps the index
        // is 0.
        const int64_t count = timestampCount();
        if (count == 0)
            return 0;
        return int64_t(m_buildingTimeIndex) < count ? m_buildingTimeIndex : float(count - 1);
    }
    return prop(GrafonTimeIndexPropKey)->floatValue();
}

void Grafon::setTimeIndex(float index)
{
    // Only posts the value: m_timeIndex itself changes when setValueForProp receives it. The other
    // setters of this group work the same way and, like this one, need the render manager.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(index), GrafonTimeIndexPropKey);
}

int64_t Grafon::timestampCount() const { return prop(GrafonTimestampCountPropKey)->int64Value(); }

void Grafon::setTimestampCount(int64_t count)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt64(count), GrafonTimestampCountPropKey);
}

bool Grafon::shouldAutoScroll() const { return prop(GrafonShouldAutoScrollPropKey)->boolValue(); }

void Grafon::setShouldAutoScroll(bool autoScroll)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(autoScroll), GrafonShouldAutoScrollPropKey);
}

float Grafon::autoScrollDuration() const { return prop(GrafonAutoScrollDurationPropKey)->floatValue(); }

void Grafon::setAutoScrollDuration(float duration)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(duration), GrafonAutoScrollDurationPropKey);
}

// ---------------------------------------------------------------- chart settings delegate

NSmartPtr<NGLRenderManager> Grafon::chartSettingsRenderManager() { return m_renderManager; }

NRect Grafon::chartSettingsFrame() { return m_viewport->frame(); }

bool Grafon::chartSettingsUsingRightToLeft() { return false; }

NSmartPtr<NString> Grafon::chartSettingsNoDataText() { return nullptr; }

NGLMargin Grafon::chartSettingsMargin() { return m_margin; }

void Grafon::chartSettingsSetNeedsLayout() { m_layoutManager->setNeedsLayout(); }

// ---------------------------------------------------------------- time-axis driven delegate

void Grafon::timeAxisDrivenSetIndex(int index, bool) { timeIndexChangedCallback.perform(double(index)); }

// Whole and fractional moves end in the same callback, which takes the index as a double; the
// second argument is not used.
void Grafon::timeAxisDrivenSetDoubleIndex(double index, int) { timeIndexChangedCallback.perform(index); }

// Splits the index into the stamp before it, the stamp after it and a fraction. Index 2.25 gives
// next 3 and a transition of 0.25, so the series are built for 2 and then 3, and the drawers stand
// a quarter of the way between them. Further updates within the same pair change only the
// transition.
void Grafon::timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(double index, int lastIndex)
{
    setTimeIndex(float(index));
    // Each move to a tick has added one to the count, and each update that follows uses one up.
    // Such an update leaves out the axis zoom, the series and the transition.
    if (m_timeAxisSkipCount > 0) {
        --m_timeAxisSkipCount;
        // A move to a tick ends with the index alone; the legend takes the
        // images of that index (the playback's stop came before it).
        const double whole = std::round(index);
        // Rounds to the nearest stamp, so 2.6 shows the images of 3; a negative index shows those
        // of 0.
        updateImagesInLegend(whole > 0 ? (unsigned long long)(whole) : 0, m_legend);
        return;
    }
    m_cartesianSystem->autoZoomAxesByTimeAxis(index, lastIndex);
    // A negative index (the slider before its first stamp) keeps its value
    // and fraction, but the series never switch below the first index: the
    // drawers read the index as unsigned.
    int64_t next = int64_t(std::trunc(index + 1));
    // Adding 1 before the cut keeps this fraction positive just below zero: -0.5 gives next 0 and
    // a transition of 0.5, where cutting -0.5 itself would leave -0.5.
    float transition = float((index + 1) - double(next));
    if (std::fabs(transition) < 0.00001f) {
        // While this flag is set, timeIndex() answers with m_buildingTimeIndex in place of the
        // posted index. It must be cleared once the series are built, or later readers would keep
        // getting the building index.
        m_buildingFromIndex = true;
        updateSeriesAccordingToTimeIndex(std::max<int64_t>(next - 1, 0), false);
        m_buildingFromIndex = false;
        // Remembers that only one stamp was built, so that the next fractional index builds its
        // pair even if m_buildingTimeIndex already matches.
        m_onWholeIndex = true;
        // One stamp was built, so there is nothing to blend: the drawers go straight to the end of
        // the transition.
        transition = 1;
    } else if (int64_t(std::trunc(m_buildingTimeIndex)) != next || m_onWholeIndex) {
        m_buildingFromIndex = true;
        m_onWholeIndex = false;
        // The earlier stamp comes first and the later one second, because the transition grows
        // towards the later one. For an index below 0 both are held at 0.
        updateSeriesAccordingToTimeIndex(std::max<int64_t>(next - 1, 0), false);
        updateSeriesAccordingToTimeIndex(std::max<int64_t>(next, 0), false);
        m_buildingFromIndex = false;
    }
    for (uint64_t i = 0; i < m_drawers->count(); ++i) {
        GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i));
        // Bubble sizes do not blend between time indices.
        if (drawer && std::strcmp(drawer->className(), "GrafonBubbleDrawer") != 0)
            drawer->setTransition(transition);
    }
}

double Grafon::timeAxisDrivenIndex() { return timeIndex(); }

int Grafon::timeAxisDrivenStartIndex() { return int(std::trunc(timeIndex())); }

// Moves the whole index and so drops any fraction; setting the end index does the same.
void Grafon::timeAxisDrivenSetStartIndex(int index) { setTimeIndex(float(index)); }

int Grafon::timeAxisDrivenEndIndex() { return int(std::ceil(timeIndex())); }

void Grafon::timeAxisDrivenSetEndIndex(int index) { setTimeIndex(float(index)); }

double Grafon::timeAxisDrivenFraction()
{
    double index = timeIndex();
    // The fraction has the sign of the index, so -0.5 gives -0.5 and start plus fraction is again
    // the index.
    return index - std::trunc(index);
}

// Keeps the whole part and replaces the rest: at index 3.7 a fraction of 0.2 gives 3.2.
void Grafon::timeAxisDrivenSetFraction(double fraction) { setTimeIndex(float(fraction + timeAxisDrivenStartIndex())); }

void Grafon::timeAxisDrivenPlaybackStarted() {}

void Grafon::timeAxisDrivenPlaybackStopped()
{
    // The legend shows the images of the index playback stopped at.
    const float index = std::round(timeIndex());
    updateImagesInLegend(index > 0 ? (unsigned long long)(index) : 0, m_legend);
}

NSmartPtr<NArray> Grafon::timeAxisDrivenTimestampTitles() { return m_timeAxis->timestampsFromDataSource(); }

// Marks the coming index update as a move to a tick, for
// timeAxisDrivenUpdateDataInMainThreadByDoubleIndex to handle in its short way. The counter lets
// several moves be made before their updates arrive.
void Grafon::timeAxisDrivenGoToFirstTick() { ++m_timeAxisSkipCount; }

void Grafon::timeAxisDrivenGoToLastTick() { ++m_timeAxisSkipCount; }

void Grafon::timeAxisDrivenGoToPreviousTick() { ++m_timeAxisSkipCount; }

void Grafon::timeAxisDrivenGoToNextTick() { ++m_timeAxisSkipCount; }

// Runs in two stages: first each object that could still reach the chart is cut off from it, then
// the members are released. The stages must not be mixed, because releasing a member does not end
// an object that someone else still holds.
Grafon::~Grafon()
{
    // Comes first, while the viewport and the other members are still in place.
    disconnectViewportNotifications();
    removeAllStaticLines();
    if (m_range) {
        // The range may live on with another owner, so it has to forget both its host and the
        // chart.
        m_range->setHost(nullptr);
        m_range->setChart(nullptr);
    }
    if (m_autoScrollLabel)
        m_autoScrollLabel->setChartSettingsDelegate(nullptr);
    // The objects keep plain back pointers to the chart.
    if (m_cartesianSystem)
        m_cartesianSystem->setChart(nullptr);
    if (m_polarSystem)
        m_polarSystem->setChart(nullptr);
    if (m_sizeAxis)
        m_sizeAxis->setChart(nullptr);
    if (m_dataProcessor)
        m_dataProcessor->setChart(nullptr);
    // The drawers may outlive the chart in the render manager's trees: they
    // let their series go, so that a series the program still holds has no
    // drawer until its next chart gives it one.
    for (uint64_t i = 0, n = m_drawers ? m_drawers->count() : 0; i < n; ++i)
        if (GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i))) {
            drawer->removeAllSeries();
            drawer->setChart(nullptr);
        }
    for (uint64_t i = 0, n = m_series ? m_series->count() : 0; i < n; ++i)
        if (GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i)))
            series->setChart(nullptr);

    // The widgets hold the chart as a plain delegate and may be kept alive
    // by others (the renderer list keeps the trees and what hangs in them,
    // the public layer may keep a widget): none may reach the chart after
    // this point, and no callback of theirs or of the layout manager (which
    // stays under the viewport) may call it.
    if (m_timeAxis)
        m_timeAxis->setDelegates(nullptr, nullptr);
    if (m_legend) {
        m_legend->setChartSettingsDelegate(nullptr);
        m_legend->dragWillStart.disconnect(this);
        m_legend->dragDidEnd.disconnect(this);
    }
    for (uint64_t i = 0, n = m_scaleLegends ? m_scaleLegends->count() : 0; i < n; ++i)
        if (NWScrollLegend* legend = NQueryClass<NWScrollLegend>(m_scaleLegends->objectAtIndexNR(i))) {
            legend->setChartSettingsDelegate(nullptr);
            legend->dragWillStart.disconnect(this);
            legend->dragDidEnd.disconnect(this);
        }
    if (m_caption)
        m_caption->setChartSettingsDelegate(nullptr);
    if (m_tooltipHolder)
        m_tooltipHolder->setChartSettingsDelegate(nullptr);
    if (m_layoutManager) {
        m_layoutManager->layoutCallback.disconnect(this);
        m_layoutManager->autoScrollCallback.disconnect(this);
    }

    // Released in this order; the render trees stay in the render
    // manager's renderer list.
    m_counters = nullptr;
    m_queuedCalls = nullptr;
    m_dataProcessor = nullptr;
    m_caption = nullptr;
    m_scaleLegends = nullptr;
    m_legend = nullptr;
    m_timeAxis = nullptr;
    m_cloningTrees = nullptr;
    m_zoomers = nullptr;
    m_sizeAxis = nullptr;
    m_polarSystem = nullptr;
    m_cartesianSystem = nullptr;
    // Goes from the last slot to the first, the order in which C++ destroys the elements of an
    // array.
    for (int combination = 7; combination >= 0; --combination)
        m_absoluteSums[combination] = nullptr;
    for (int combination = 7; combination >= 0; --combination)
        m_negativeSums[combination] = nullptr;
    for (int combination = 7; combination >= 0; --combination)
        m_positiveSums[combination] = nullptr;
    m_drawers = nullptr;
    m_settings = nullptr;
    m_series = nullptr;
    m_layoutManager = nullptr;
    m_tooltipHolder = nullptr;
    m_axisCaptionLayer = nullptr;
    m_overlayTree = nullptr;
    m_pickingTree = nullptr;
    m_flatTree = nullptr;
    m_viewport = nullptr;
}

void Grafon::setStreamingMode(bool streaming)
{
    m_streamingMode = streaming;
    // Streaming switches point selection off. Leaving the mode does not switch it on again, so a
    // caller who wants it back has to set it.
    if (streaming)
        m_pointSelectionEnabled = false;
}

// Starts the drawers and the viewport with the same duration and direction, so that data and view
// move together. Antialiasing is switched last, once all of them have been started.
void Grafon::playTransition(float duration, bool reverse)
{
    for (uint64_t i = 0; i < m_drawers->count(); ++i)
        NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i))->playTransition(duration, 0, reverse);
    m_viewport->playTransition(duration, 0, reverse);
    switchAntialiasing();
}

// Covers the same objects as playTransition, drawers and viewport alike; resetting only one side
// would leave the other partway through. Antialiasing is not touched here.
void Grafon::resetTransition()
{
    for (uint64_t i = 0; i < m_drawers->count(); ++i)
        NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i))->resetTransition();
    m_viewport->resetTransition();
}

// Has to reach everything playTransition started, so an object added to one of these three methods
// belongs in the other two as well.
void Grafon::stopTransition()
{
    for (uint64_t i = 0; i < m_drawers->count(); ++i)
        NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i))->stopTransition();
    m_viewport->stopTransition();
}

void Grafon::setTooltipHolder(GrafonTooltipHolder* holder) { m_tooltipHolder = holder; }
