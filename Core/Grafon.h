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
#pragma once

#include <cstdint>

#include "GrafonCartesianSystem.h"
#include "GrafonContentBox.h"
#include "GrafonDrawer.h"
#include "GrafonSeries.h"
#include "GrafonSeriesSettings.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NString.h"

N_DECLARE_CLASSNAME(Grafon);

class Grafon : public NInherits<Grafon, NObject, Grafon_className> {
public:
    static NSmartPtr<Grafon> grafon(NGLRenderManager* renderManager);
    ~Grafon() override;

    NGLRenderManager* renderManager() const { return m_renderManager; }
    GrafonCartesianSystem* cartesianSystem() const { return m_cartesianSystem; }

    // ------------------------------------------------ settings
    bool drawIn3D() const { return m_drawIn3D; }
    void setDrawIn3D(bool drawIn3D) { m_drawIn3D = drawIn3D; }
    bool streamingMode() const { return m_streamingMode; }
    // Turning it on also turns point selection off.
    void setStreamingMode(bool streaming);
    bool pointSelectionEnabled() const { return m_pointSelectionEnabled; }
    void setPointSelectionEnabled(bool enabled) { m_pointSelectionEnabled = enabled; }
    // 0 selects the unlit effects.
    int32_t shadingModel() const { return m_shadingModel; }
    void setShadingModel(int32_t model) { m_shadingModel = model; }
    float timeIndex() const { return m_timeIndex; }
    void setTimeIndex(float index) { m_timeIndex = index; }
    // Points a series keeps when extended (times its smoother's multiplier).
    int64_t pointsHistoryLength() const { return m_pointsHistoryLength; }
    void setPointsHistoryLength(int64_t length) { m_pointsHistoryLength = length; }
    // Set by a series whose extension dropped its oldest points.
    bool pointsDropped() const { return m_pointsDropped; }
    void setPointsDropped(bool dropped) { m_pointsDropped = dropped; }

    // The chart's one settings object of the class, made with the class's
    // defaults when absent.
    template <class T> NSmartPtr<T> seriesSettings();
    void addSeriesSettings(GrafonSeriesSettings* settings);
    // The counter of the series class, made when absent.
    template <class T> NSmartPtr<GrafonSeriesCounter> seriesCounterOfType();

    // ------------------------------------------------ series and drawers
    NMutableArray* series() const { return m_series; }
    // Attaches the series to the chart and lets it choose its drawer.
    void addSeries(GrafonSeries* series);
    NMutableArray* drawers() const { return m_drawers; }
    // The drawer a series takes: with `lastOnly` the most recently added
    // drawer when it is a T, else the first T; it is reused in 2D, or in
    // 3D when its group flag is `group`. Otherwise a new T, made through
    // the render manager, with the chart link and the group flag. The
    // hosting flags will choose the zoomer the drawer hangs under; the
    // chart has no zoomers yet, so drawers stay without parent.
    template <class T> NSmartPtr<T> getDrawerOfType(bool hostsOnSX, bool hostsOnSY, bool lastOnly, uint8_t group);

    // Resets the series counters (visible series per class, index 0) and
    // the content box, updates every drawer and merges their boxes.
    void updateData();
    void playTransition(float duration, bool reverse);
    void resetTransition();
    void stopTransition();

    const GrafonContentBox& contentBox() const { return m_contentBox; }

private:
    void addDrawer(GrafonDrawer* drawer);

    NSmartPtr<NGLRenderManager> m_renderManager;
    NSmartPtr<GrafonCartesianSystem> m_cartesianSystem;
    NSmartPtr<NMutableDictionary> m_settings;
    NSmartPtr<NMutableDictionary> m_counters;
    NSmartPtr<NMutableArray> m_series;
    NSmartPtr<NMutableArray> m_drawers;
    GrafonContentBox m_contentBox;
    bool m_drawIn3D = false;
    bool m_streamingMode = false;
    bool m_pointSelectionEnabled = true;
    int32_t m_shadingModel = 1;
    float m_timeIndex = 0;
    int64_t m_pointsHistoryLength = 1000;
    bool m_pointsDropped = false;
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

template <class T> NSmartPtr<T> Grafon::getDrawerOfType(bool, bool, bool lastOnly, uint8_t group)
{
    NSmartPtr<T> candidate;
    if (lastOnly) {
        if (m_drawers->count() > 0)
            candidate = NQueryClass<T>(m_drawers->objectAtIndexNR(m_drawers->count() - 1));
    } else {
        for (uint64_t i = 0; i < m_drawers->count() && !candidate; ++i)
            candidate = NQueryClass<T>(m_drawers->objectAtIndexNR(i));
    }
    if (candidate && (!m_drawIn3D || candidate->groupFlag() == group))
        return candidate;
    NSmartPtr<T> drawer = m_renderManager->createDefaultGLObject<T>();
    drawer->setChart(this);
    drawer->setGroupFlag(group);
    addDrawer(drawer);
    return drawer;
}
