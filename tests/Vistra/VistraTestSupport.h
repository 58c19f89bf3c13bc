// Shared ground of the public interface's tests: a core chart on the
// recording back end wrapped by a public chart, and data sources that
// record what they are asked, in order.
#pragma once

#include <gtest/gtest.h>

#include "SanitizerBuild.h"
#if defined(VISTRANE_TEST_ADDRESS_SANITIZER) || defined(VISTRANE_TEST_THREAD_SANITIZER)
// The sanitizer runtime's allocator count (declared here: GCC ships no
// header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "Grafon.h"
#include "GrafonColumnSeries.h"
#include "NGLContext.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "Vistra.h"
#include "VistraAccess.h"
#include "VistraDataSource.h"
#include "VistraPoint.h"
#include "VistraSeries.h"

namespace vistratest {

// A public series over a core column series (the concrete classes come
// with their own library files).
class TestSeries : public vistra::VistraSeries {
public:
    static std::shared_ptr<TestSeries> create()
    {
        std::shared_ptr<TestSeries> series(new TestSeries());
        series->attachSeries3D(GrafonColumnSeries::columnSeries());
        return series;
    }
};

// A render manager on the recording back end and a core chart on it.
struct RecordingChart {
    RecordingChart()
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        grafon = Grafon::grafon(manager);
    }
    ~RecordingChart()
    {
        grafon = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    RecordingChart(const RecordingChart&) = delete;
    RecordingChart& operator=(const RecordingChart&) = delete;

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Grafon> grafon;
};

inline std::shared_ptr<vistra::VistraPoint> point(double x, double y)
{
    std::shared_ptr<vistra::VistraPoint> made = vistra::VistraPoint::create();
    GrafonPoint* point3D = vistra::PointAccess::point3D(*made);
    point3D->setState(GrafonPointState::pointState(x, y));
    return made;
}

// The y values of an array of core points (-1 for an element that is none).
inline std::vector<double> ysOf(NArray* points)
{
    std::vector<double> ys;
    for (uint64_t i = 0; points && i < points->count(); ++i) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(i));
        ys.push_back(point && point->state(0) ? point->state(0)->y() : -1);
    }
    return ys;
}

// The core chart's series' points' y values.
inline std::vector<double> coreYs(GrafonSeries* series) { return ysOf(series->points()); }

// The bytes the program holds allocated now: the sanitizer's allocator
// count in sanitizer builds, the C library's otherwise.
inline size_t allocatedBytes()
{
#if defined(VISTRANE_TEST_ADDRESS_SANITIZER) || defined(VISTRANE_TEST_THREAD_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace vistratest
