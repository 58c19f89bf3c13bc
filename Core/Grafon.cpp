/*
 * Creates a chart, takes in its series and drawers, and passes updates and transitions on to the
 * drawers. Adding a series lets it choose a drawer, but the series counts and the merged content
 * box take it in only at the next updateData. The chart holds references to its series, drawers
 * and axes while they point back with plain pointers, so the destructor clears those links for
 * objects that outlive it.
 */
#include "Grafon.h"

#include "GrafonTooltipHolder.h"
#include "GrafonVertexRepo.h"

N_DEFINE_CLASSNAME(Grafon);

NSmartPtr<Grafon> Grafon::grafon(NGLRenderManager* renderManager)
{
    NSmartPtr<Grafon> chart = NNew<Grafon>();
    chart->m_renderManager = renderManager;
    chart->m_settings = NMutableDictionary::mutableDictionary();
    chart->m_counters = NMutableDictionary::mutableDictionary();
    chart->m_series = NMutableArray::mutableArray();
    chart->m_drawers = NMutableArray::mutableArray();
    chart->m_cartesianSystem = GrafonCartesianSystem::cartesianSystem(chart);
    // A null render manager is accepted here; getDrawerOfType needs one as soon as it has to make
    // a drawer.
    if (renderManager && renderManager->vertexRepo())
        GrafonVertexRepo::addModelToVertexRepo(renderManager->vertexRepo());
    return chart;
}

Grafon::~Grafon()
{
    // The objects keep plain back pointers to the chart.
    if (m_cartesianSystem)
        m_cartesianSystem->setChart(nullptr);
    for (uint64_t i = 0, n = m_drawers ? m_drawers->count() : 0; i < n; ++i)
        if (GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i)))
            drawer->setChart(nullptr);
    for (uint64_t i = 0, n = m_series ? m_series->count() : 0; i < n; ++i)
        if (GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i)))
            series->setChart(nullptr);
}

void Grafon::setStreamingMode(bool streaming)
{
    m_streamingMode = streaming;
    // Turning streaming off again does not bring point selection back; the caller has to enable
    // it.
    if (streaming)
        m_pointSelectionEnabled = false;
}

void Grafon::addSeriesSettings(GrafonSeriesSettings* settings)
{
    m_settings->setObjectForKey(settings, NString::stringWithUTF8String(settings->className()));
}

void Grafon::addSeries(GrafonSeries* series)
{
    // The link comes first because chooseDrawer asks the chart for a drawer.
    series->setChart(this);
    m_series->addObject(series);
    series->chooseDrawer();
}

void Grafon::addDrawer(GrafonDrawer* drawer) { m_drawers->addObject(drawer); }

void Grafon::updateData()
{
    // Counting finishes before the first drawer updates, so drawers can read complete totals. Two
    // visible series and one hidden series of a class give a count of 2.
    m_counters->removeAllObjects();
    for (uint64_t i = 0; i < m_series->count(); ++i) {
        GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i));
        if (!series || !series->visible())
            continue;
        NSmartPtr<NString> key = NString::stringWithUTF8String(series->className());
        NSmartPtr<GrafonSeriesCounter> counter = m_counters->objectForKey<GrafonSeriesCounter>(key);
        if (!counter) {
            counter = GrafonSeriesCounter::seriesCounter();
            m_counters->setObjectForKey(counter, key);
        }
        ++counter->count;
    }
    // Starting from a fresh box keeps the bounds of the last update out of the merge.
    m_contentBox = GrafonContentBox();
    for (uint64_t i = 0; i < m_drawers->count(); ++i) {
        GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i));
        // The scope lasts until the end of the loop body, so it covers the update and the reading
        // of the box.
        GrafonDrawerUpdateScope scope(drawer);
        drawer->updateData();
        m_contentBox += drawer->contentBox();
    }
}

void Grafon::playTransition(float duration, bool reverse)
{
    for (uint64_t i = 0; i < m_drawers->count(); ++i)
        NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i))->playTransition(duration, 0, reverse);
}

void Grafon::resetTransition()
{
    for (uint64_t i = 0; i < m_drawers->count(); ++i)
        NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i))->resetTransition();
}

void Grafon::stopTransition()
{
    for (uint64_t i = 0; i < m_drawers->count(); ++i)
        NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i))->stopTransition();
}

void Grafon::setTooltipHolder(GrafonTooltipHolder* holder) { m_tooltipHolder = holder; }
