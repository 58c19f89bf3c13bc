// A small fake chart for the tests of tooltips and callouts: a render
// manager without context, text measured with the widgets' fixed metrics,
// the chart's settings answered by a recording double (its frame set by
// the test), and prepare information as the chart's trees hand it over:
// a projection that maps scene units to viewport pixels one to one, the
// viewport, the clip rectangle and a per-frame record.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "GrafonUserInfo.h"
#include "NGLProjection.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

namespace tooltiptest {

constexpr double kViewWidth = 512;
constexpr double kViewHeight = 256;

// Scene units to viewport pixels: (x, y) lands on pixel (x, y), exactly
// in floats for whole x and y (the sizes are powers of two).
inline NTransform pixelProjection()
{
    return NTransform::makeOrtho(0, float(kViewWidth), 0, float(kViewHeight), -1, 1);
}

inline NSmartPtr<NGLPrepareInfo> prepareInfo(const NRect& clip, NObject* record, bool picking = false)
{
    NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
        NTransform::makeIdentity(), pixelProjection(), NTransform::makeIdentity(),
        NRect{NPoint{0, 0}, NSize{kViewWidth, kViewHeight}}, clip, 0, false, picking, 1, NPoint{0, 0});
    info->userInfo = record;
    return info;
}

class FakeChartFixture : public ::testing::Test {
protected:
    FakeChartFixture() : manager(NGLRenderManager::renderManager()), chart(NNew<nwtest::RecordingChartSettings>())
    {
        chart->renderManager = manager;
        chart->frame = NRect{NPoint{0, 0}, NSize{kViewWidth, kViewHeight}};
    }
    ~FakeChartFixture() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }

    // Runs the queued main-thread ticks and one commit.
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }

    // An attached object of the chart's render manager with the chart as
    // its settings delegate, its text set and committed.
    template <class T> NSmartPtr<T> make(const char* text)
    {
        NSmartPtr<T> object = manager->createDefaultGLObject<T>();
        object->setChartSettingsDelegate(chart.get());
        object->setText(testsupport::str(text).get());
        commit();
        return object;
    }

    nwtest::FixedTextMetrics metrics;
    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<nwtest::RecordingChartSettings> chart;
};

// Every point an origin reports.
struct Reports {
    explicit Reports(NGLProjectionOrigin* origin) : origin(origin)
    {
        origin->projected.connect(this,
                                  [this](NSmartPtr<NGLProjectionOrigin>, const NVector& v) { points.push_back(v); });
    }
    ~Reports() { origin->projected.disconnect(this); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    NGLProjectionOrigin* origin;
    std::vector<NVector> points;
};

} // namespace tooltiptest
